/*
 * Drives StationsContainer from both sides: station documents are published at a test peer and
 * pumped through the fleet connection, then the container's contents, signals and outgoing command
 * are compared. Accepting sends the whole edited list as one ReplaceStations command, while
 * rejecting goes back to the last station document. The containers are made anew for each test,
 * but the peer and its connection last for the whole run, so commands are counted from a number
 * taken just before the action.
 */
#include "layouttest_fleet.h"

#include <QSignalSpy>
#include <QtTest>

using namespace layouttest;

namespace {

// The ids leave 1 and 3 free, and the two stations differ in every field, so a value read into the
// wrong station or member shows up in the comparison.
const QByteArray twoStations = R"({"DATA":[
    {"id":2,"x":5,"y":3.5,"phi":-90,"numBelts":3,"stationType":"CS-BXS","dockingType":"LASER-IR","approachLocation":7},
    {"id":4,"x":1,"y":1,"phi":0,"numBelts":1,"stationType":"MANUAL-STATION","dockingType":"VISION","approachLocation":1}]})";

const QByteArray goalPoses = R"({"DATA":[{"id":1,"x":0,"y":0},{"id":7,"x":5,"y":2}]})";

// Writes the stations in container order as id:x,y,phi, belts, station type, docking type and
// docking pose id. The first station of twoStations becomes "2:5,3.5,-90 3 CS-BXS LASER-IR 7".
// Comparing two such lines compares every field at once.
QString describe(const StationsContainer& container)
{
    QStringList entries;
    for (const QVariant& entry : container.stations()) {
        const auto* station = entry.value<Station*>();
        entries << QStringLiteral("%1:%2,%3,%4 %5 %6 %7 %8")
                       .arg(station->id())
                       .arg(station->pose()->x())
                       .arg(station->pose()->y())
                       .arg(station->pose()->phi())
                       .arg(station->numBelts())
                       .arg(Station::wordOfStationType(station->stationType()))
                       .arg(Station::wordOfDockingType(station->dockingType()))
                       .arg(station->dockingPoseId());
    }
    return entries.join(QLatin1Char(' '));
}

} // namespace

// Stations from the fleet-server peer's documents, edited, accepted to and rejected against it.
class TestStationsContainer : public LayoutTestCase
{
    Q_OBJECT

private slots:
    void documentFillsTheContainer_data();
    void documentFillsTheContainer();
    void editsThenAcceptSendTheReplaceCommand();
    void rejectRestoresEveryField();
    void removingAGoalPoseClearsTheDockingPose();
    void rejectAppliesAnEmptyDocumentInAnySpelling();
    void identicalBytesOrSameModelChangeNothing();
    void malformedDocumentKeepsTheEdits();
    void beltRules();
    void dockingPoseIdLogsEveryWrite();
    void firstFreeIdAndSearchRadius();
    void poseWrites();
    void documentRaisesOneCountChange();

};

void TestStationsContainer::documentFillsTheContainer_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two stations") << twoStations
                                  << QStringLiteral("2:5,3.5,-90 3 CS-BXS LASER-IR 7 4:1,1,0 1 MANUAL-STATION VISION 1");
    // The type's limit wins over the document: the 3 belts given here are read as 1.
    QTest::newRow("small station has one belt")
        << QByteArray(R"({"DATA":[{"id":1,"numBelts":3,"stationType":"SMALL-BXS","dockingType":"LASER"}]})")
        << QStringLiteral("1:0,0,0 1 SMALL-BXS LASER 0");
    // Absent numbers read as 0, and so does an absent approachLocation, whereas a station added by
    // hand starts with docking pose -1.
    QTest::newRow("missing members")
        << QByteArray(R"({"DATA":[{"id":1,"stationType":"CS-BXS"}]})")
        << QStringLiteral("1:0,0,0 0 CS-BXS unkown 0");
    // A value of the wrong JSON type is not converted: the strings "1" and "2" give 0, and so does
    // 1.5 where a whole number is needed. Station type words are case sensitive, and the negative
    // belt count passes through unchanged.
    QTest::newRow("unknown words and wrong types")
        << QByteArray(R"({"DATA":[{"id":"1","x":"2","numBelts":-2,"stationType":"cs-bxs","dockingType":3,"approachLocation":1.5}]})")
        << QStringLiteral("0:0,0,0 -2 unkown unkown 0");
    QTest::newRow("no DATA") << QByteArray("{}") << QString();
}

void TestStationsContainer::documentFillsTheContainer()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, expected);
    QVERIFY(m_fleet->deliver(Document::Stations, document));
    QCOMPARE(describe(*m_layout->stations), expected);
}

void TestStationsContainer::editsThenAcceptSendTheReplaceCommand()
{
    QVERIFY(m_fleet->deliver(Document::Stations, twoStations));
    StationsContainer& container = *m_layout->stations;
    // The y value has more than six significant digits, so the command below carries it rounded,
    // as 1.23457e+06.
    container.addNewStation(0.5, 1234567); // id 1, defaults
    container.findStation(2)->setPose(5.25, 3.5, -90);
    container.findStation(2)->setDockingType(Station::DockingType_Vision);
    container.findStation(4)->setStationType(Station::StationType_Unknown);
    container.findStation(4)->setDockingType(Station::DockingType_Unkown);
    // Taken before accepting, since the peer still holds the commands of earlier tests and this
    // number is the index of the next one.
    const int before = m_fleet->peer->commands().size();
    container.acceptChanges();
    // Station 1 was added last yet comes first, so the command is ordered by id. It lists
    // unchanged stations and fields too, and unknown types go out as the word "unkown".
    QCOMPARE(m_fleet->commandAfter(before),
             QStringLiteral("ReplaceStations Station 1 0.5 1.23457e+06 0 1 CS-BXS LASER -1 "
                            "Station 2 5.25 3.5 -90 3 CS-BXS VISION 7 Station 4 1 1 0 1 unkown unkown 1"));
}

void TestStationsContainer::rejectRestoresEveryField()
{
    QVERIFY(m_fleet->deliver(Document::Stations, twoStations));
    StationsContainer& container = *m_layout->stations;
    const QString original = describe(container);
    Station* second = container.findStation(2);
    second->setPose(9, 9, 9);
    // This also changes the belt count, from 3 to 1, so the reject has to restore a field that was
    // never set directly.
    second->setStationType(Station::StationType_SMALL_BXS);
    second->setDockingType(Station::DockingType_Laser);
    second->setDockingPoseId(3);
    // With station 4 removed and a station 1 added, the reject has to bring one station back and
    // drop another, besides restoring the fields of station 2.
    container.removeStation(4);
    container.addNewStation(1, 1);
    container.rejectChanges();
    QCOMPARE(describe(container), original);
    // The reject writes into the existing object, so pointers held to the station stay valid.
    QCOMPARE(container.findStation(2), second);
}

void TestStationsContainer::removingAGoalPoseClearsTheDockingPose()
{
    QVERIFY(m_fleet->deliver(Document::GoalPoses, goalPoses));
    QVERIFY(m_fleet->deliver(Document::Stations, R"({"DATA":[
        {"id":1,"approachLocation":7},{"id":2,"approachLocation":1},{"id":3,"approachLocation":7}]})"));
    QStringList cleared;
    for (const QVariant& entry : m_layout->stations->stations()) {
        auto* station = entry.value<Station*>();
        // Recording the signals, not just the final values, shows that station 2, which docks at
        // goal pose 1, is not touched when goal pose 7 goes.
        connect(station, &Station::dockingPoseIdChanged, this, [&cleared, station] {
            cleared << QString::number(station->id());
        });
    }
    m_layout->goalPoses->removeGoalPose(7);
    QCOMPARE(cleared, (QStringList{"1", "3"}));
    QCOMPARE(m_layout->stations->findStation(1)->dockingPoseId(), -1);
    QCOMPARE(m_layout->stations->findStation(2)->dockingPoseId(), 1);

    // A goal-pose document without goal pose 1 clears it too; the stations' reject brings both back.
    QVERIFY(m_fleet->deliver(Document::GoalPoses, R"({"DATA":[{"id":7,"x":5,"y":2}]})"));
    QCOMPARE(m_layout->stations->findStation(2)->dockingPoseId(), -1);
    // The ids come straight from the last station document: station 2 gets 1 back although no goal
    // pose 1 exists at this point.
    m_layout->stations->rejectChanges();
    QCOMPARE(m_layout->stations->findStation(1)->dockingPoseId(), 7);
    QCOMPARE(m_layout->stations->findStation(2)->dockingPoseId(), 1);

    // A docking goal pose written after an earlier removal counts at the next one.
    m_layout->goalPoses->removeGoalPose(99);
    m_layout->stations->findStation(2)->setDockingPoseId(7);
    // The reject and the write above have raised the signal too, so the list must be emptied
    // before the removal is judged.
    cleared.clear();
    m_layout->goalPoses->removeGoalPose(7);
    QCOMPARE(cleared, (QStringList{"1", "2", "3"}));
}

void TestStationsContainer::rejectAppliesAnEmptyDocumentInAnySpelling()
{
    // The spaces make this differ from a compact empty document, so a reject that compared the
    // text with one fixed spelling would keep the added station.
    QVERIFY(m_fleet->deliver(Document::Stations, "{ \"DATA\": [] }"));
    m_layout->stations->addNewStation(1, 1);
    m_layout->stations->rejectChanges();
    QCOMPARE(m_layout->stations->count(), 0);
}

void TestStationsContainer::identicalBytesOrSameModelChangeNothing()
{
    QVERIFY(m_fleet->deliver(Document::Stations, twoStations));
    Station* second = m_layout->stations->findStation(2);
    QSignalSpy counts(m_layout->stations.get(), &StationsContainer::countChanged);
    QSignalSpy moved(second, &Station::poseChanged);
    QSignalSpy belts(second, &Station::numBeltsChanged);
    // A document of another kind in between must not make the repeated station bytes count as new.
    QVERIFY(m_fleet->deliver(Document::GoalPoses, "{}"));
    QVERIFY(m_fleet->deliver(Document::Stations, twoStations));
    // The leading newline changes the bytes but not the content, so this one gets past a
    // comparison of bytes and has to be found equal station by station.
    QVERIFY(m_fleet->deliver(Document::Stations, "\n" + twoStations));
    QCOMPARE(counts.count(), 0);
    QCOMPARE(moved.count(), 0);
    QCOMPARE(belts.count(), 0);
    QCOMPARE(m_layout->stations->findStation(2), second);
}

void TestStationsContainer::malformedDocumentKeepsTheEdits()
{
    QVERIFY(m_fleet->deliver(Document::Stations, twoStations));
    m_layout->stations->findStation(2)->setNumBelts(2);
    // A true result only means that the document was delivered; the container then fails to parse
    // it and keeps its two stations and the edited belt count.
    QVERIFY(m_fleet->deliver(Document::Stations, "{\"DATA\":"));
    QCOMPARE(m_layout->stations->findStation(2)->numBelts(), 2);
    QCOMPARE(m_layout->stations->count(), 2);
}

void TestStationsContainer::beltRules()
{
    StationsContainer& container = *m_layout->stations;
    container.addNewStation(0, 0);
    Station* station = container.findStation(1);
    station->setNumBelts(3);
    QStringList seen;
    connect(station, &Station::numBeltsChanged, this, [&] { seen << "belts"; });
    connect(station, &Station::stationTypeChanged, this, [&] { seen << "type"; });
    station->setStationType(Station::StationType_SMALL_BXS);
    // The belt count is corrected before the type change is announced, so a listener to the type
    // never sees a small station with 3 belts.
    QCOMPARE(seen, (QStringList{"belts", "type"}));
    QCOMPARE(station->numBelts(), 1);
    // On a small station the write is dropped without a signal, which is why the list still has
    // two entries.
    station->setNumBelts(2);
    QCOMPARE(station->numBelts(), 1);
    QCOMPARE(seen.size(), 2);
}

void TestStationsContainer::dockingPoseIdLogsEveryWrite()
{
    m_layout->stations->addNewStation(0, 0);
    Station* station = m_layout->stations->findStation(1);
    QSignalSpy spy(station, &Station::dockingPoseIdChanged);
    // The new station already holds -1, so nothing changes and no signal comes, but the write is
    // still logged. An expected message that never appears fails the test.
    QTest::ignoreMessage(QtDebugMsg, "Station 1 setDockingPoseId -1");
    station->setDockingPoseId(-1);
    QCOMPARE(spy.count(), 0);
}

void TestStationsContainer::firstFreeIdAndSearchRadius()
{
    QVERIFY(m_fleet->deliver(Document::Stations, R"({"DATA":[{"id":1,"x":0},{"id":3,"x":2}]})"));
    m_layout->stations->addNewStation(7, 7);
    QVERIFY(m_layout->stations->findStation(2));
    // Station 3 lies at x = 2: a point 0.49 away finds it and one exactly 0.5 away does not, so
    // the radius excludes its own edge.
    QCOMPARE(m_layout->stations->findStationAt(2.49, 0).value<Station*>()->id(), 3);
    QVERIFY(!m_layout->stations->findStationAt(2.5, 0).isValid());
    QSignalSpy counts(m_layout->stations.get(), &StationsContainer::countChanged);
    // Removing an unknown id leaves the three stations alone but still raises countChanged with
    // the current count.
    m_layout->stations->removeStation(99);
    QCOMPARE(counts.takeFirst().at(0).toInt(), 3);
}

void TestStationsContainer::poseWrites()
{
    m_layout->stations->addNewStation(0, 0);
    Station* station = m_layout->stations->findStation(1);
    QSignalSpy moved(station, &Station::poseChanged);
    Pose target(1, 2, 3);
    // Writes by property name, as QML does, and the three coordinates together raise a single
    // poseChanged.
    QVERIFY(station->setProperty("pose", QVariant::fromValue(&target)));
    QCOMPARE(moved.count(), 1);
    QCOMPARE(station->pose()->phi(), 3.0);
    // The cast selects the overload that takes a pointer; a null pose is ignored without a signal.
    station->setPose(static_cast<Pose*>(nullptr));
    QCOMPARE(moved.count(), 1);
}

QTEST_GUILESS_MAIN(TestStationsContainer)
#include "tst_stationscontainer.moc"
#include "moc_layouttest_fleet.cpp"

// The map walks the whole container on every count change: a document of n stations must not raise n of them.
void TestStationsContainer::documentRaisesOneCountChange()
{
    QVERIFY(m_fleet->deliver(Document::Stations, twoStations));
    QSignalSpy countChanges(m_layout->stations.get(), &StationsContainer::countChanged);
    // Station 4 goes, station 2 stays and 1, 3 and 5 are new. Four stations differ from before,
    // yet one signal follows, carrying the final count of 4.
    QVERIFY(m_fleet->deliver(Document::Stations, R"({"DATA":[{"id":1},{"id":2},{"id":3},{"id":5}]})"));
    QCOMPARE(countChanges.count(), 1);
    QCOMPARE(countChanges.first().at(0).toInt(), 4);
}
