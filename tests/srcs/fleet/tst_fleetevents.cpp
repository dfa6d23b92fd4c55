/*
 * Sends fleet documents and maps from a test peer over a real connection and checks what the plant
 * and the robot container make of them. The connection is opened once, before the first test, and
 * shared by the whole class, so robots, localization mode and own id left by one test are still
 * there in the next. Most tests therefore start by publishing a table or mode of their own.
 * Documents go out through publish, which waits on a barrier, and robot tables through applyTable,
 * which also gives the event loop the extra turn a table needs. Where a test waits for a signal
 * itself, it sends through the peer directly.
 */
#include "apptest_fleet.h"
#include "apptest_images.h"

#include "MyCom.h"
#include "Robot.h"

#include <QtTest>

using apptest::FleetFixture;
using Document = tivtest::FleetServerPeer::Document;
using MapLayer = tivtest::FleetServerPeer::MapLayer;

namespace {

// Both accessors dereference the global instance unchecked, so it has to exist before the first
// call; the tests use them only after initTestCase has built the fixture.
MyPlant4& plant() { return *MyPlant4::_impl; }
RobotContainer& robots() { return *RobotContainer::_impl; }

// The ids come in the container's own order and are not sorted here. A test that publishes robot 2
// before robot 1 and expects {1, 2} therefore checks the container's ordering too.
QList<int> robotIds()
{
    QList<int> ids;
    for (const QVariant& robot : robots().robots())
        ids << robot.value<Robot*>()->id();
    return ids;
}

// An empty list gives a well-formed table with an empty DATA array, which means "no robots" and
// not "no table".
QByteArray table(const QStringList& entries)
{
    return "{\"DATA\": [" + entries.join(QLatin1Char(',')).toLatin1() + "]}";
}

QString entry(int id, const QString& extra = QString())
{
    // The comma is added only when there are extra fields, since a trailing comma would make the
    // JSON invalid. The extra text is filled in last, so a percent marker inside it would not be
    // replaced by a later argument.
    return QStringLiteral("{\"id\": %1, \"ipaddress\": \"127.0.0.1:%2\"%3}")
        .arg(id)
        .arg(30000 + id)
        .arg(extra.isEmpty() ? QString() : QStringLiteral(", ") + extra);
}

} // namespace

// Qt Test runs the slots in the order of their declaration on this one object. Each test has to
// set up the starting state it compares against, because the link is not reopened in between.
class TestFleetEvents : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void robotTableCreatesUpdatesAndRemoves();
    void robotTableFields_data();
    void robotTableFields();
    void masterRobotIsTakenOnce();
    void sameIdTwiceTheLaterWins();
    void atMost1000RobotsApplied();
    void unparsableTableRemovesNothingAndEmptyTableRemovesAll();
    void tableHandedOverAfterTheCloseOpensNoLink();

    void slamWaitsForItsRobot();
    void amclWhileAmclChangesNothing();
    void otherModeIsUnknown();
    void ownRobotIdIsText();

    void commandResponseSetsJobTexts_data();
    void commandResponseSetsJobTexts();
    void commandResponsesThatAreIgnored_data();
    void commandResponsesThatAreIgnored();

    void mapsReachTheirDecoders_data();
    void mapsReachTheirDecoders();
    void emptyMapIsNotDecoded();

    void documentsWithoutReceiverAreDropped();
    void badInputChangesNothingItShouldNot_data();
    void badInputChangesNothingItShouldNot();
    void previewsWithBadOffsetsAreSkipped();

private:
    bool publish(Document document, const QByteArray& json);
    /// Publishes a robot table and waits until it was applied.
    bool applyTable(const QByteArray& json);
    // Lives from initTestCase to cleanupTestCase; its peer is the server side on which the tests
    // publish.
    std::unique_ptr<FleetFixture> m_fleet;
};

void TestFleetEvents::initTestCase()
{
    apptest::useTestSettings("tst_fleetevents");
    m_fleet = std::make_unique<FleetFixture>();
    // If this fails, Qt Test runs none of the test functions, so they need not check for the
    // connection themselves.
    QVERIFY(m_fleet->connectToNewPeer());
}

void TestFleetEvents::cleanupTestCase()
{
    m_fleet.reset();
}

bool TestFleetEvents::publish(Document document, const QByteArray& json)
{
    // The barrier is reached only if publishing succeeded. Callers read the plant's state right
    // after this returns, without any further wait.
    return m_fleet->peer->publishDocument(document, json) && apptest::fleetBarrier(*m_fleet->peer);
}

bool TestFleetEvents::applyTable(const QByteArray& json)
{
    // The spy has to exist before the table is sent, because the signal can already arrive while
    // publish waits on the barrier. Without a signal no table is waiting to be applied, and the
    // result is still true: the test with a truncated table relies on that. A true result thus
    // says that the table was handled, not that the robots changed.
    QSignalSpy decoded(&plant(), &MyPlant4::smartRobotInfoChanged);
    if (!publish(Document::RobotTable, json))
        return false;
    // The table is applied one event-loop turn after the pump that decoded it.
    if (decoded.isEmpty())
        return true;
    QCoreApplication::processEvents();
    return true;
}

void TestFleetEvents::robotTableCreatesUpdatesAndRemoves()
{
    // The table is the complete list: robots left over from before that it does not name are
    // removed, which is why exactly 1 and 2 remain.
    QVERIFY(applyTable(table({entry(2, "\"state\": \"IDLE\""), entry(1)})));
    QCOMPARE(robotIds(), (QList<int>{1, 2}));
    QCOMPARE(robots().findRobot(2)->smartRobotState(), Robot::SmartRobotState_Idle);
    QCOMPARE(robots().findRobot(1)->address(), QStringLiteral("127.0.0.1:30001"));

    // The pointer is kept to show that a robot which stays in the table is updated in place. Robot
    // 2 must be the same object after the second table, while 1 goes and 3 comes.
    Robot* kept = robots().findRobot(2);
    QVERIFY(applyTable(table({entry(2, "\"state\": \"error\""), entry(3)})));
    QCOMPARE(robotIds(), (QList<int>{2, 3}));
    QCOMPARE(robots().findRobot(2), kept);
    QCOMPARE(robots().findRobot(2)->smartRobotState(), Robot::SmartRobotState_Error);
}

// Each row gives the fields of one entry and the enum values expected from them as plain numbers.
// The texts are matched without regard to case. A busy state counts only together with a known
// sub-state: "path-nav" gives 10, "free-nav" gives 6, and "charging" falls back to 0, as do
// unknown texts and values of the wrong JSON type.
void TestFleetEvents::robotTableFields_data()
{
    QTest::addColumn<QString>("fields");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("timeliness");
    QTest::addColumn<int>("fleetType");
    QTest::newRow("init") << "\"state\": \"init\"" << 0 << 0 << 0;
    QTest::newRow("idle") << "\"state\": \"Idle\"" << 1 << 0 << 0;
    QTest::newRow("busy path-nav") << "\"state\": \"BUSY\", \"sub-state\": \"Path-Nav\"" << 10 << 0 << 0;
    QTest::newRow("busy free-nav") << "\"state\": \"busy\", \"sub-state\": \"free-nav\"" << 6 << 0 << 0;
    QTest::newRow("busy other") << "\"state\": \"busy\", \"sub-state\": \"charging\"" << 0 << 0 << 0;
    QTest::newRow("error") << "\"state\": \"error\"" << 32 << 0 << 0;
    QTest::newRow("docking") << "\"state\": \"docking\"" << 64 << 0 << 0;
    QTest::newRow("undocking") << "\"state\": \"undocking\"" << 128 << 0 << 0;
    QTest::newRow("out of service") << "\"state\": \"OutOfService\"" << 256 << 0 << 0;
    QTest::newRow("unknown state") << "\"state\": \"dreaming\"" << 0 << 0 << 0;
    QTest::newRow("in time") << "\"timeliness\": \"InTime\"" << 0 << 1 << 0;
    QTest::newRow("delayed") << "\"timeliness\": \"delayed\"" << 0 << 2 << 0;
    QTest::newRow("other timeliness") << "\"timeliness\": \"late\"" << 0 << 0 << 0;
    QTest::newRow("slave") << "\"fleet-type\": \"slave\", \"mode\": \"auto\"" << 0 << 0 << 0;
    QTest::newRow("wrong types") << "\"state\": 1, \"timeliness\": [], \"fleet-type\": {}" << 0 << 0 << 0;
}

void TestFleetEvents::robotTableFields()
{
    QFETCH(QString, fields);
    QFETCH(int, state);
    QFETCH(int, timeliness);
    QFETCH(int, fleetType);
    // A state of its own first, so that every row shows a change.
    QVERIFY(applyTable(table({entry(9, "\"state\": \"docking\", \"timeliness\": \"delayed\"")})));
    // Fields that the second table leaves out go back to 0 and do not keep their old value. The
    // row "docking" keeps state 64 while timeliness falls from 2 to 0; the row "delayed" keeps
    // timeliness 2 while the state falls from 64 to 0.
    QVERIFY(applyTable(table({entry(9, fields)})));
    Robot* robot = robots().findRobot(9);
    QVERIFY(robot);
    QCOMPARE(int(robot->smartRobotState()), state);
    QCOMPARE(int(robot->smartRobotTimeliness()), timeliness);
    QCOMPARE(int(robot->smartFleetType()), fleetType);
}

void TestFleetEvents::masterRobotIsTakenOnce()
{
    // The count of 1 below needs a plant whose master is not yet 5, since a repeated id is not
    // signalled again. No earlier test publishes a master.
    QSignalSpy master(&plant(), &MyPlant4::masterRobotIdChanged);
    const QByteArray withMaster = table({entry(4), entry(5, "\"fleet-type\": \"MASTER\"")});
    QVERIFY(applyTable(withMaster));
    QCOMPARE(plant().masterRobotId(), 5);
    QCOMPARE(robots().findRobot(5)->smartFleetType(), Robot::SmartFleetType_Master);
    QCOMPARE(master.count(), 1);
    // Robot 4 now has a state, so this is not a byte-for-byte repeat of the first table, and still
    // master 5 is not reported a second time.
    QVERIFY(applyTable(table({entry(4, "\"state\": \"idle\""), entry(5, "\"fleet-type\": \"master\"")})));
    QCOMPARE(master.count(), 1);
    // A master that leaves the table stays the link's master robot.
    QVERIFY(applyTable(table({entry(4)})));
    QCOMPARE(plant().masterRobotId(), 5);
    QCOMPARE(master.count(), 1);
}

void TestFleetEvents::sameIdTwiceTheLaterWins()
{
    // Both entries carry id 4 and end up in one robot, whose state is that of the second entry.
    QVERIFY(applyTable(table({entry(4, "\"state\": \"idle\""), entry(4, "\"state\": \"error\"")})));
    QCOMPARE(robotIds(), QList<int>{4});
    QCOMPARE(robots().findRobot(4)->smartRobotState(), Robot::SmartRobotState_Error);
}

void TestFleetEvents::atMost1000RobotsApplied()
{
    QStringList entries;
    // The entries carry an id alone, without an address. Of the 1001 entries the last one, id
    // 1001, is over the limit and is dropped.
    for (int id = 1; id <= 1001; ++id)
        entries << QStringLiteral("{\"id\": %1}").arg(id);
    QVERIFY(applyTable(table(entries)));
    QCOMPARE(robotIds().size(), 1000);
    QCOMPARE(robotIds().first(), 1);
    QCOMPARE(robotIds().last(), 1000);
}

void TestFleetEvents::unparsableTableRemovesNothingAndEmptyTableRemovesAll()
{
    QVERIFY(applyTable(table({entry(1), entry(2)})));
    // The closing brackets are missing, so the text cannot be parsed although it names robot 1.
    // Were the readable part applied, robot 2 would be removed.
    QVERIFY(applyTable("{\"DATA\": [ {\"id\": 1}"));
    QCOMPARE(robotIds(), (QList<int>{1, 2}));
    QVERIFY(applyTable("{\"DATA\": []}"));
    QCOMPARE(robotIds(), QList<int>());
}

void TestFleetEvents::tableHandedOverAfterTheCloseOpensNoLink()
{
    QVERIFY(applyTable(table({entry(1)})));
    QCOMPARE(robots().findRobot(1)->address(), QStringLiteral("127.0.0.1:30001"));

    // One pump that holds both the closing of the fleet connection and a table that came before it: the pump
    // hands over the close first.
    MyCom::_impl->connectionClosedEvent();
    // The closed link must already have taken the address away from robot 1. The test does not fix
    // what the address becomes, only that it differs from the one in the table.
    QCOMPARE(MyCom::_impl->connectionStatus(), 0);
    const QString closedAddress = robots().findRobot(1)->address();
    QVERIFY(closedAddress != QStringLiteral("127.0.0.1:30001"));
    const QByteArray late = table({entry(1), entry(2)});
    // Calls the handler directly, as the pump would, because the order of close and table cannot
    // be forced through the peer. The turn of the event loop after it is the one in which a table
    // would be applied.
    plant().smartrobotinfoEvent(late.constData(), late.size());
    QCoreApplication::processEvents();
    // The results are only stored here and compared after connectedEvent. A failing QCOMPARE
    // leaves the function at once, and the shared link would then stay marked as closed for the
    // tests that follow.
    const QList<int> idsAfterLateTable = robotIds();
    const QString addressAfterLateTable = robots().findRobot(1)->address();
    MyCom::_impl->connectedEvent();
    QCOMPARE(idsAfterLateTable, QList<int>{1});
    QCOMPARE(addressAfterLateTable, closedAddress);

    // The connection itself still stood: once it counts as up again, tables apply.
    QVERIFY(applyTable(late));
    // These are the same bytes that had no effect before; having been dropped once must not keep
    // them from being applied now.
    QCOMPARE(robotIds(), (QList<int>{1, 2}));
    QCOMPARE(robots().findRobot(1)->address(), QStringLiteral("127.0.0.1:30001"));
}

void TestFleetEvents::slamWaitsForItsRobot()
{
    // Leaves only robot 1 in the list, so that robot 7, which the mode document names, is surely
    // missing.
    QVERIFY(applyTable(table({entry(1)})));
    QStringList signalOrder;
    connect(&plant(), &MyPlant4::localizationModeChanged, this,
            [&](int mode) { signalOrder << QStringLiteral("mode %1").arg(mode); });
    connect(&plant(), &MyPlant4::slamRobotIdChanged, this, [&] { signalOrder << QStringLiteral("slam robot"); });

    // The plant's values change at once, but both signals are held back until robot 7 appears in a
    // table. Whoever reacts to them can then already find the robot.
    QVERIFY(publish(Document::LocalizationMode, "{\"localization\": \"SLAM\", \"korvellaID\": 7}"));
    QCOMPARE(plant().localizationMode(), int(MyPlant4::LocalizationMode_Slam));
    QCOMPARE(plant().slamRobotId(), 7);
    QCOMPARE(signalOrder, QStringList());

    // Robot 3 is new but not the awaited one, so the signals stay held back. Only the table with
    // robot 7 releases them, the mode first and then the robot; repeating that table releases
    // nothing more.
    QVERIFY(applyTable(table({entry(1), entry(3)})));
    QCOMPARE(signalOrder, QStringList());
    QVERIFY(applyTable(table({entry(1), entry(7)})));
    QCOMPARE(signalOrder, (QStringList{"mode 2", "slam robot"}));
    QVERIFY(applyTable(table({entry(1), entry(7)})));
    QCOMPARE(signalOrder.size(), 2);

    // Leaving SLAM sets the robot id to 0 even though the document still names 7, so the second
    // signal reports the cleared id.
    QVERIFY(publish(Document::LocalizationMode, "{\"localization\": \"amcl\", \"korvellaID\": 7}"));
    QCOMPARE(signalOrder, (QStringList{"mode 2", "slam robot", "mode 1", "slam robot"}));
    QCOMPARE(plant().slamRobotId(), 0);
    // The lambdas refer to the local signalOrder. The plant outlives this function, so a later
    // signal would write to a list that no longer exists.
    disconnect(&plant(), nullptr, this, nullptr);
}

void TestFleetEvents::amclWhileAmclChangesNothing()
{
    // Brings the plant into AMCL whatever the previous test left; the spies come afterwards, so
    // this change is not counted. The second document then changes neither mode nor id, and its id
    // 3 is not taken over.
    QVERIFY(publish(Document::LocalizationMode, "{\"localization\": \"amcl\"}"));
    QCOMPARE(plant().localizationMode(), int(MyPlant4::LocalizationMode_Amcl));
    QSignalSpy mode(&plant(), &MyPlant4::localizationModeChanged);
    QSignalSpy slam(&plant(), &MyPlant4::slamRobotIdChanged);
    QVERIFY(publish(Document::LocalizationMode, "{\"localization\": \"AMCL\", \"korvellaID\": 3}"));
    QCOMPARE(mode.count(), 0);
    QCOMPARE(slam.count(), 0);
    QCOMPARE(plant().slamRobotId(), 0);
}

void TestFleetEvents::otherModeIsUnknown()
{
    QVERIFY(applyTable(table({entry(0), entry(1)})));
    // Starting from AMCL makes the step to the unknown mode a real change, which gives the one
    // signal with value 0.
    QVERIFY(publish(Document::LocalizationMode, "{\"localization\": \"amcl\"}"));
    QSignalSpy mode(&plant(), &MyPlant4::localizationModeChanged);
    // Robot 0 is in the list, so the signals are not held back.
    QVERIFY(publish(Document::LocalizationMode, "{\"localization\": \"gps\", \"korvellaID\": 4}"));
    QCOMPARE(plant().localizationMode(), int(MyPlant4::LocalizationMode_Unkown));
    QCOMPARE(plant().slamRobotId(), 0);
    QCOMPARE(mode.count(), 1);
    QCOMPARE(mode.at(0).at(0).toInt(), 0);
}

void TestFleetEvents::ownRobotIdIsText()
{
    QSignalSpy changed(&plant(), &MyPlant4::myKorvellaIdChanged);
    // Sent without the barrier on purpose: wait() sees only signals that arrive while it runs, and
    // the barrier could already have used up this one.
    QVERIFY(m_fleet->peer->publishDocument(Document::OwnRobotId, "{\"myrobotid\": \"17\"}"));
    QVERIFY(changed.wait(10000));
    QCOMPARE(plant().myKorvellaId(), 17);
    // The id counts only as text. The number 5 is not taken over and gives 0, so the former 17
    // does not stay either.
    QVERIFY(m_fleet->peer->publishDocument(Document::OwnRobotId, "{\"myrobotid\": 5}"));
    QTRY_COMPARE_WITH_TIMEOUT(plant().myKorvellaId(), 0, 10000);
}

// The error message is what remains of the state once each "Error-" is taken out:
// "Error-A-Error-B" gives "A-B". The match depends on case, so "error-Blocked" leaves the message
// empty.
void TestFleetEvents::commandResponseSetsJobTexts_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("errorMessage");
    QTest::newRow("error") << "JobInfo" << "Error-Blocked" << "Blocked";
    QTest::newRow("two errors") << "CommandInfo" << "Error-A-Error-B" << "A-B";
    QTest::newRow("running") << "JobInfo" << "Running" << "";
    QTest::newRow("lower-case error is no error") << "JobInfo" << "error-Blocked" << "";
}

void TestFleetEvents::commandResponseSetsJobTexts()
{
    QFETCH(QString, command);
    QFETCH(QString, state);
    QFETCH(QString, errorMessage);
    QVERIFY(applyTable(table({entry(6)})));
    Robot* robot = robots().findRobot(6);
    // Both texts start with a marker. An expected empty error message then proves that it was
    // written, since an ignored response would leave "before".
    robot->setJobErrorMessage(QStringLiteral("before"));
    robot->setJobStateMessage(QStringLiteral("before"));
    const QByteArray response = QStringLiteral("{\"TYPE\": \"fleetcom-response\", \"korvellaid\": \"6\", "
                                               "\"COMMAND\": \"%1\", \"state\": \"%2\"}")
                                    .arg(command, state)
                                    .toLatin1();
    QVERIFY(publish(Document::CommandResponse, response));
    QCOMPARE(robot->jobStateMessage(), state);
    QCOMPARE(robot->jobErrorMessage(), errorMessage);
}

// Each row spoils one thing in a response that would otherwise apply: the type, the command, the
// id as a number instead of text, an id without a robot, or the closing brace.
void TestFleetEvents::commandResponsesThatAreIgnored_data()
{
    QTest::addColumn<QByteArray>("response");
    QTest::newRow("other type") << QByteArray("{\"TYPE\": \"fleetcom\", \"korvellaid\": \"6\", \"COMMAND\": "
                                              "\"JobInfo\", \"state\": \"Error-X\"}");
    QTest::newRow("other command") << QByteArray("{\"TYPE\": \"fleetcom-response\", \"korvellaid\": \"6\", "
                                                 "\"COMMAND\": \"Hello\", \"state\": \"Error-X\"}");
    QTest::newRow("id as a number") << QByteArray("{\"TYPE\": \"fleetcom-response\", \"korvellaid\": 6, "
                                                  "\"COMMAND\": \"JobInfo\", \"state\": \"Error-X\"}");
    QTest::newRow("unknown robot") << QByteArray("{\"TYPE\": \"fleetcom-response\", \"korvellaid\": \"66\", "
                                                 "\"COMMAND\": \"JobInfo\", \"state\": \"Error-X\"}");
    QTest::newRow("unparsable") << QByteArray("{\"TYPE\": \"fleetcom-response\", \"korvellaid\": \"6\"");
}

void TestFleetEvents::commandResponsesThatAreIgnored()
{
    QFETCH(QByteArray, response);
    QVERIFY(applyTable(table({entry(6)})));
    Robot* robot = robots().findRobot(6);
    // The robot object survives from row to row, so the markers have to be set again each time.
    robot->setJobErrorMessage(QStringLiteral("before"));
    robot->setJobStateMessage(QStringLiteral("before"));
    QVERIFY(publish(Document::CommandResponse, response));
    QCOMPARE(robot->jobStateMessage(), QStringLiteral("before"));
    QCOMPARE(robot->jobErrorMessage(), QStringLiteral("before"));
}

void TestFleetEvents::mapsReachTheirDecoders_data()
{
    QTest::addColumn<MapLayer>("layer");
    QTest::newRow("localisation") << MapLayer::Localisation;
    QTest::newRow("navigation") << MapLayer::Navigation;
}

void TestFleetEvents::mapsReachTheirDecoders()
{
    QFETCH(MapLayer, layer);
    // One pixel has the value 0xFFCDCDCD on a black image. In the decoded map it must be fully
    // transparent, value 0, while black stays opaque.
    QImage wire(5, 4, QImage::Format_RGB32);
    wire.fill(0xFF000000);
    wire.setPixel(2, 1, 0xFFCDCDCD);
    tivtest::FleetServerPeer::Map map;
    map.data = apptest::png(wire);
    // Width and height contradict the 5 x 4 image on purpose: the size of the result must come
    // from the PNG itself.
    map.width = 99;
    map.height = 98;
    map.resolution = 0.05;
    map.offsetx = -12.5;
    map.offsety = 3.25;
    QSignalSpy localisation(&plant(), &MyPlant4::localisationMapChanged);
    QSignalSpy navigation(&plant(), &MyPlant4::navigationMapChanged);
    QSignalSpy& expected = layer == MapLayer::Localisation ? localisation : navigation;
    QVERIFY(m_fleet->peer->publishMap(layer, map));
    QVERIFY(expected.wait(10000));
    const QImage image = expected.at(0).at(0).value<QImage>();
    QCOMPARE(image.size(), QSize(5, 4));
    QCOMPARE(image.pixel(2, 1), 0u);
    QCOMPARE(image.pixel(0, 0), 0xFF000000u);
    const QVariantMap parameters = expected.at(0).at(1).toMap();
    // Exactly three values travel with the image, as floats and not as doubles, so 0.05 has to be
    // compared with 0.05f. Width and height are not passed on.
    QCOMPARE(parameters.keys(), (QStringList{"offsetx", "offsety", "resolution"}));
    QCOMPARE(int(parameters.value("offsetx").userType()), int(QMetaType::Float));
    QCOMPARE(parameters.value("offsetx").toFloat(), -12.5f);
    QCOMPARE(parameters.value("offsety").toFloat(), 3.25f);
    QCOMPARE(parameters.value("resolution").toFloat(), 0.05f);
    // The sum covers both layers, so a signal from the other layer would show up here.
    QCOMPARE(localisation.count() + navigation.count(), 1);
}

void TestFleetEvents::emptyMapIsNotDecoded()
{
    QSignalSpy localisation(&plant(), &MyPlant4::localisationMapChanged);
    tivtest::FleetServerPeer::Map map;
    map.resolution = 0.05;
    QVERIFY(m_fleet->peer->publishMap(MapLayer::Localisation, map));
    QVERIFY(apptest::fleetBarrier(*m_fleet->peer));
    // A map handed to the decoder afterwards comes out first: the empty one never went in.
    map.data = apptest::png(QImage(3, 3, QImage::Format_RGB32));
    QVERIFY(m_fleet->peer->publishMap(MapLayer::Localisation, map));
    QVERIFY(localisation.wait(10000));
    // Index 0 is the first signal since before the empty map was sent. Only the size is compared,
    // because the pixels of the test image are not initialised.
    QCOMPARE(localisation.at(0).at(0).value<QImage>().size(), QSize(3, 3));
}

void TestFleetEvents::documentsWithoutReceiverAreDropped()
{
    // None of the layout, job or status models exists in this process: each document is dropped, the link
    // goes on.
    for (Document document : {Document::JobList, Document::GoalPoses, Document::Stations, Document::PathLayout,
                              Document::PathStatus, Document::PathNetwork, Document::NavigationPlan,
                              Document::FleetLog}) {
        QVERIFY(publish(document, "{\"DATA\": []}"));
    }
    // Robot 12 is not in the list before this, so its appearance proves that a new table still
    // gets through.
    QVERIFY(applyTable(table({entry(12)})));
    QCOMPARE(robotIds(), QList<int>{12});
}

// Three rows are not valid JSON. The fourth is valid but an array of 200001 zeros where an object
// is expected. In the first row the escape \x02 ends before the letter g, which is not a hex
// digit.
void TestFleetEvents::badInputChangesNothingItShouldNot_data()
{
    QTest::addColumn<Document>("document");
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("table not json") << Document::RobotTable << QByteArray("\x01\x02garbage");
    QTest::newRow("mode not json") << Document::LocalizationMode << QByteArray("{\"localization\": ");
    QTest::newRow("own id not json") << Document::OwnRobotId << QByteArray("}{");
    QTest::newRow("response giant array") << Document::CommandResponse
                                          << "[" + QByteArray("0,").repeated(200000) + "0]";
}

void TestFleetEvents::badInputChangesNothingItShouldNot()
{
    QFETCH(Document, document);
    QFETCH(QByteArray, json);
    QVERIFY(applyTable(table({entry(8, "\"state\": \"idle\"")})));
    QVERIFY(publish(Document::LocalizationMode, "{\"localization\": \"amcl\"}"));
    const int ownId = plant().myKorvellaId();
    QSignalSpy mode(&plant(), &MyPlant4::localizationModeChanged);
    QVERIFY(m_fleet->peer->publishDocument(document, json));
    // Repeats the table from the start. It is sent after the bad document on the same link, so its
    // barrier also shows that the link survived.
    QVERIFY(applyTable(table({entry(8, "\"state\": \"idle\"")})));
    QCOMPARE(robotIds(), QList<int>{8});
    QCOMPARE(plant().localizationMode(), int(MyPlant4::LocalizationMode_Amcl));
    QCOMPARE(mode.count(), 0);
    // Asks something only of the own-id row: there the broken document must move the id away from
    // its former value. For the other documents the right-hand side is true and the id is not
    // checked.
    QVERIFY(plant().myKorvellaId() != ownId || document != Document::OwnRobotId);
}

void TestFleetEvents::previewsWithBadOffsetsAreSkipped()
{
    const QByteArray preview = apptest::png(QImage(2, 2, QImage::Format_RGB32));
    // Offset and size select a part of the preview bytes sent along. In 32 bits 4294967295 + 2
    // would wrap to 1 and look valid, and 9223372036854775807 plus a size leaves the signed 64-bit
    // range. Fractions and numbers given as text are refused as well. A single arg() call fills
    // all the %1 markers.
    const QByteArray json = QStringLiteral("{\"DATA\": ["
                                           "{\"name\": \"wraps\", \"previewOffset\": 4294967295, \"previewSize\": 2},"
                                           "{\"name\": \"wraps64\", \"previewOffset\": 9223372036854775807, \"previewSize\": %1},"
                                           "{\"name\": \"negative\", \"previewOffset\": -1, \"previewSize\": %1},"
                                           "{\"name\": \"negative size\", \"previewOffset\": 0, \"previewSize\": -5},"
                                           "{\"name\": \"huge\", \"previewOffset\": 1e300, \"previewSize\": 1e300},"
                                           "{\"name\": \"fraction\", \"previewOffset\": 0.5, \"previewSize\": %1},"
                                           "{\"name\": \"text\", \"previewOffset\": \"0\", \"previewSize\": \"%1\"},"
                                           "{\"name\": \"fine\", \"previewOffset\": 0, \"previewSize\": %1},"
                                           "7, \"x\", {\"name\": 5}]}")
                                .arg(preview.size())
                                .toLatin1();
    QSignalSpy changed(&plant(), &MyPlant4::mapListChanged);
    QVERIFY(m_fleet->peer->publishMapDirectoryWithPreviews(json, preview));
    QVERIFY(changed.wait(10000));
    // A bad preview costs an entry only its preview, not its place in the list. The three last
    // elements have no usable name and appear as empty texts, which makes 8 + 3 = 11 entries.
    QCOMPARE(plant().mapList().toStringList(),
             (QStringList{"wraps", "wraps64", "negative", "negative size", "huge", "fraction", "text", "fine", "", "", ""}));
    QCOMPARE(plant().mapPreviews().keys(), QStringList{"fine"});
}

QTEST_MAIN(TestFleetEvents)
#include "tst_fleetevents.moc"
