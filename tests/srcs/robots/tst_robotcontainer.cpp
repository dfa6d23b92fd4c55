// The robot list model: rows in ascending id, roles, pose text, the fleet table applied through the
// container's interface, and the view rules that span robots.

#include "apptest_support.h"

#include "RobotInfo.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Brings the container in line with one decoded robot table, as the fleet-server link does after its pump.
void applyRobotTable(RobotContainer& container, const QMap<int, RobotInfo>& table)
{
    // Shared by robots already stored and by new ones, so both take the same four fields from a
    // record. The id isn't among them, as it is fixed when the Robot is constructed.
    const auto update = [](Robot* robot, const RobotInfo& info) {
        robot->setAddress(info.address);
        robot->setSmartRobotState(info.smartRobotState);
        robot->setSmartRobotTimeliness(info.timeliness);
        robot->setSmartFleetType(info.fleetType);
    };
    // Ids missing from the table are only noted here and removed at the end, after updates and
    // additions. With robots 1 and 3 stored and a table of 2 and 3, robot 3 is updated, 2 is
    // added, and then 1 goes.
    QList<int> gone;
    const QVariantList robots = container.robots();
    for (const QVariant& value : robots) {
        auto* robot = value.value<Robot*>();
        if (table.contains(robot->id()))
            update(robot, table.value(robot->id()));
        else
            gone.append(robot->id());
    }
    // Robots updated by the first pass are found and skipped here. The lookup uses the record's
    // own id while the first pass uses the map key, so the two must agree in every table passed
    // in.
    for (const RobotInfo& info : table) {
        if (container.findRobot(info.id))
            continue;
        auto* robot = new Robot(info.id);
        // The fields are set before the robot joins the container, so its row is complete when the
        // insertion is announced.
        update(robot, info);
        container.addRobot(robot);
    }
    for (int id : gone)
        container.removeRobot(id);
}

// Timeliness and fleet type keep the defaults of RobotInfo. Leaving out the address gives a record
// with an empty one.
RobotInfo info(int id, int state, const QString& address = QString())
{
    RobotInfo record;
    record.id = id;
    record.smartRobotState = state;
    record.address = address;
    return record;
}

} // namespace

class tst_RobotContainer : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void insertionRows();
    void roles();
    void poseText_data();
    void poseText();
    void dataOutOfRange();
    void removeUnknownIdStillCountsChanged();
    void addingAStoredIdReplacesTheRobot();
    void robotTableAppliedThroughTheInterface();
    void rowsFollowIdsThroughALargeTable();
    void robotTableConnectsTheRobot();
    void changesReachTheirRow();
    void centringIsExclusive();
    void kioskModeForOneRobot();
    void lookupsOfUnknownIds();

private:
    // Held by pointer so that each case, and each data row of poseText(), starts with a newly
    // built, empty container.
    std::unique_ptr<apptest::RobotSide> m_app;
};

void tst_RobotContainer::init()
{
    m_app.reset(new apptest::RobotSide);
}

void tst_RobotContainer::cleanup()
{
    // Dropped here rather than left to the next init(): reset(new ...) builds the new object
    // before it deletes the old one, so two would exist for a moment.
    m_app.reset();
}

void tst_RobotContainer::insertionRows()
{
    RobotContainer& robots = m_app->robots;
    QSignalSpy inserted(&robots, &QAbstractItemModel::rowsInserted);
    QSignalSpy countChanged(&robots, &RobotContainer::countChanged);
    for (int id : {5, 2, 9})
        robots.addRobot(new Robot(id));
    QCOMPARE(inserted.count(), 3);
    // Argument 1 of rowsInserted is the first new row. Id 5 enters an empty list at row 0, id 2
    // goes in front of it at row 0, and id 9 lands behind both at row 2.
    QCOMPARE(inserted.at(0).at(1).toInt(), 0);
    QCOMPARE(inserted.at(1).at(1).toInt(), 0);
    QCOMPARE(inserted.at(2).at(1).toInt(), 2);
    QCOMPARE(robots.count(), 3);
    // Once for the three: a large robot table must not make every follower of the count look once per robot.
    QTRY_COMPARE(countChanged.count(), 1);
    // One more round of events, so that a second queued countChanged would show up before the
    // count is checked again.
    QCoreApplication::processEvents();
    QCOMPARE(countChanged.count(), 1);
    for (int row = 0; row < 3; ++row)
        QCOMPARE(robots.data(robots.index(row), RobotContainer::IdRole).toInt(), QList<int>({2, 5, 9}).at(row));
    // The container becomes the QObject parent of an added robot, which is why the cases never
    // delete the robots they add.
    QCOMPARE(robots.findRobot(5)->parent(), &robots);
}

void tst_RobotContainer::roles()
{
    RobotContainer& robots = m_app->robots;
    // The role numbers are written out instead of using the enum, so renumbering a role fails
    // here. They start right after Qt::UserRole (256), and 261 is not in use.
    const QHash<int, QByteArray> expected{{257, "id"}, {258, "address"}, {259, "pose"}, {260, "state"}, {262, "jobState"}};
    QCOMPARE(robots.roleNames(), expected);

    auto* robot = new Robot(3);
    robots.addRobot(robot);
    robot->setSmartRobotState(34);
    robot->setJobStateMessage(QStringLiteral("driving"));
    const QModelIndex row = robots.index(0);
    QCOMPARE(robots.data(row, 257).toInt(), 3);
    QCOMPARE(robots.data(row, 258).toString(), QStringLiteral("na"));
    // State values combine: 34 is 32 + 2 and reads Busy|Error, while 33, used in a later case, is
    // 32 + 1 and reads Idle|Error. Zero gives an empty text, not "na".
    QCOMPARE(robots.data(row, 260).toString(), QStringLiteral("Busy|Error"));
    QCOMPARE(robots.data(row, 262).toString(), QStringLiteral("driving"));
    // An unknown role answers with the same "na" as an address that was never set, not with an
    // invalid QVariant.
    QCOMPARE(robots.data(row, 300).toString(), QStringLiteral("na"));
    robot->setSmartRobotState(0);
    QCOMPARE(robots.data(row, 260).toString(), QString());
}

void tst_RobotContainer::poseText_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("phi");
    QTest::addColumn<QString>("text");
    QTest::newRow("two digits") << 1.234 << -0.5 << 90.0 << "( 1.2 , -0.5 , 90 )";
    // The precision counts significant digits, not decimals. 123.4 needs three digits before the
    // point, more than the two allowed, so it turns scientific, while 90 fits and stays plain.
    QTest::newRow("scientific when shorter") << 123.4 << 0.0 << 0.0 << "( 1.2e+02 , 0 , 0 )";
}

void tst_RobotContainer::poseText()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, phi);
    QFETCH(QString, text);
    auto* robot = new Robot(1);
    m_app->robots.addRobot(robot);
    robot->setPose(x, y, phi);
    QCOMPARE(m_app->robots.data(m_app->robots.index(0), RobotContainer::PoseRole).toString(), text);
}

void tst_RobotContainer::dataOutOfRange()
{
    RobotContainer& robots = m_app->robots;
    for (int id : {1, 2, 3})
        robots.addRobot(new Robot(id));
    // Row 3 is one past the last of three rows. Callers get a text here, so checking the QVariant
    // for validity would not reveal the bad index.
    QCOMPARE(robots.data(robots.index(3), 257).toString(), QStringLiteral("index out of range"));
    QCOMPARE(robots.data(QModelIndex(), 257).toString(), QStringLiteral("index out of range"));
}

void tst_RobotContainer::removeUnknownIdStillCountsChanged()
{
    RobotContainer& robots = m_app->robots;
    robots.addRobot(new Robot(1));
    QSignalSpy removed(&robots, &QAbstractItemModel::rowsRemoved);
    QSignalSpy countChanged(&robots, &RobotContainer::countChanged);
    // Must be registered before the call that warns. The case also fails if this exact text never
    // arrives.
    QTest::ignoreMessage(QtWarningMsg, "Can not find row for id 42");
    robots.removeRobot(42);
    QCOMPARE(removed.count(), 0);
    QTRY_COMPARE(countChanged.count(), 1);
    QCOMPARE(robots.count(), 1);
}

void tst_RobotContainer::addingAStoredIdReplacesTheRobot()
{
    RobotContainer& robots = m_app->robots;
    auto* first = new Robot(4);
    robots.addRobot(first);
    QSignalSpy firstRemoved(first, &Robot::removed);
    auto* second = new Robot(4);
    QTest::ignoreMessage(QtWarningMsg, "Robot 4 already exists");
    robots.addRobot(second);
    // Checked without waiting: the stored robot emits removed() during addRobot(). Lookups then
    // return the newcomer, so the older pointer must not be used any more.
    QCOMPARE(firstRemoved.count(), 1);
    QCOMPARE(robots.count(), 1);
    QCOMPARE(robots.findRobot(4), second);
}

void tst_RobotContainer::robotTableAppliedThroughTheInterface()
{
    RobotContainer& robots = m_app->robots;
    applyRobotTable(robots, {{1, info(1, 1)}, {3, info(3, 2)}});
    QCOMPARE(robots.count(), 2);
    // Kept to show that a robot present in both tables is updated in place: the same object must
    // be found again afterwards.
    Robot* kept = robots.findRobot(3);
    QSignalSpy stateChanged(kept, &Robot::smartRobotStateChanged);
    QSignalSpy rowChanged(&robots, &QAbstractItemModel::dataChanged);
    QSignalSpy removed(robots.findRobot(1), &Robot::removed);

    applyRobotTable(robots, {{3, info(3, 33)}, {2, info(2, 1)}});
    QCOMPARE(removed.count(), 1);
    QCOMPARE(robots.count(), 2);
    QCOMPARE(robots.findRobot(3), kept);
    QCOMPARE(stateChanged.count(), 1);
    // Row 1, because the ids are now 2 and 3.
    QCOMPARE(robots.data(robots.index(1), RobotContainer::StateRole).toString(), QStringLiteral("Idle|Error"));
    QVERIFY(!rowChanged.isEmpty());
    QCOMPARE(rowChanged.first().at(2).value<QVector<int>>(), QVector<int>{RobotContainer::StateRole});
    QCOMPARE(robots.data(robots.index(0), RobotContainer::IdRole).toInt(), 2);

    applyRobotTable(robots, {});
    QCOMPARE(robots.count(), 0);
}

void tst_RobotContainer::rowsFollowIdsThroughALargeTable()
{
    RobotContainer& robots = m_app->robots;
    // Ids in a scrambled order, as a table's robots may come; every third one leaves again.
    QList<int> ids;
    // 389 and 1000 share no factor, so every id from 1 to 1000 comes up exactly once: 1, 390, 779,
    // 168 and so on.
    for (int i = 0; i < 1000; ++i)
        ids.append((i * 389) % 1000 + 1);
    QSignalSpy inserted(&robots, &QAbstractItemModel::rowsInserted);
    for (int id : qAsConst(ids))
        robots.addRobot(new Robot(id));
    for (int i = 0; i < inserted.count(); ++i) {
        const int id = ids.at(i);
        // The expected row is the number of smaller ids inserted earlier. Id 168 comes fourth,
        // after 1, 390 and 779, so it belongs at row 1.
        int below = 0;
        for (int j = 0; j < i; ++j)
            below += ids.at(j) < id ? 1 : 0;
        QCOMPARE(inserted.at(i).at(1).toInt(), below);
    }
    QSignalSpy removed(&robots, &QAbstractItemModel::rowsRemoved);
    for (int id = 3; id <= 1000; id += 3)
        robots.removeRobot(id);
    QCOMPARE(removed.count(), 333);
    QCOMPARE(removed.first().at(1).toInt(), 2);
    // Id 999 would sit at row 998, but the 332 smaller multiples of 3 have already left, which
    // gives 666.
    QCOMPARE(removed.last().at(1).toInt(), 666);
    QCOMPARE(robots.count(), 667);
    // Advances only for ids that stayed, so id 4 is expected at row 2, where id 3 used to be.
    int row = 0;
    for (int id = 1; id <= 1000; ++id) {
        if (id % 3 == 0) {
            QCOMPARE(robots.findRobot(id), nullptr);
            continue;
        }
        QCOMPARE(robots.rowFromId(id), row);
        QCOMPARE(robots.findRobot(id)->id(), id);
        QCOMPARE(robots.data(robots.index(row), RobotContainer::IdRole).toInt(), id);
        ++row;
    }
}

void tst_RobotContainer::robotTableConnectsTheRobot()
{
    tivtest::RobotPeer peer;
    QSignalSpy connected(peer.peerServer().server(), &tiv::rpc::Server::clientConnected);
    // Setting the address is all it takes to connect. The role shows it at once, but the
    // connection comes up later, hence the wait below.
    applyRobotTable(m_app->robots, {{6, info(6, 1, peer.address())}});
    QCOMPARE(m_app->robots.data(m_app->robots.index(0), RobotContainer::AddressRole).toString(), peer.address());
    QTRY_COMPARE(connected.count(), 1);
}

void tst_RobotContainer::changesReachTheirRow()
{
    RobotContainer& robots = m_app->robots;
    for (int id : {1, 2})
        robots.addRobot(new Robot(id));
    QSignalSpy rowChanged(&robots, &QAbstractItemModel::dataChanged);
    robots.findRobot(2)->setPose(1, 2, 3);
    robots.findRobot(2)->setJobStateMessage(QStringLiteral("x"));
    // One signal per setter call, emitted directly; the three pose values share a single one.
    QCOMPARE(rowChanged.count(), 2);
    QCOMPARE(rowChanged.at(0).at(0).toModelIndex().row(), 1);
    QCOMPARE(rowChanged.at(0).at(2).value<QVector<int>>(), QVector<int>{RobotContainer::PoseRole});
    QCOMPARE(rowChanged.at(1).at(2).value<QVector<int>>(), QVector<int>{RobotContainer::JobStateRole});
}

void tst_RobotContainer::centringIsExclusive()
{
    RobotContainer& robots = m_app->robots;
    for (int id : {1, 2})
        robots.addRobot(new Robot(id));
    Robot* one = robots.findRobot(1);
    Robot* two = robots.findRobot(2);
    one->setCenterViewOnRobot(true);
    QSignalSpy oneChanged(one, &Robot::centerViewOnRobotChanged);
    two->setCenterViewOnRobot(true);
    QVERIFY(!one->centerViewOnRobot());
    QCOMPARE(oneChanged.count(), 1);

    one->setCenterViewOnRobot(true);
    QVERIFY(!two->centerViewOnRobot());
    // Switching one robot off does not hand the centring back to the robot that had it before.
    one->setCenterViewOnRobot(false);
    QVERIFY(!two->centerViewOnRobot());
}

void tst_RobotContainer::kioskModeForOneRobot()
{
    RobotContainer& robots = m_app->robots;
    for (int id : {1, 2})
        robots.addRobot(new Robot(id));
    robots.setKioskModeEnabled(1, Robot::KioskModeType_Front);
    QCOMPARE(robots.findRobot(1)->kioskMode(), 1);
    robots.setKioskModeEnabled(2, Robot::KioskModeType_Front);
    QCOMPARE(robots.findRobot(1)->kioskMode(), 0);
    QCOMPARE(robots.findRobot(2)->kioskMode(), 1);
    QSignalSpy twoChanged(robots.findRobot(2), &Robot::kioskModeChanged);
    // Even an id that isn't stored ends the kiosk mode of the robot that had it, leaving none in
    // that mode.
    robots.setKioskModeEnabled(9, Robot::KioskModeType_Front);
    QCOMPARE(robots.findRobot(2)->kioskMode(), 0);
    QCOMPARE(twoChanged.count(), 1);
}

void tst_RobotContainer::lookupsOfUnknownIds()
{
    RobotContainer& robots = m_app->robots;
    robots.addRobot(new Robot(1));
    QVERIFY(robots.costMap(7).isNull());
    QVERIFY(!robots.findRobot(7));
    // Ignored for an unknown id: no robot is created for it, as the final size of 1 confirms.
    robots.setCostMapEnabled(7, true);
    robots.setCostMapEnabled(1, true);
    QVERIFY(robots.findRobot(1)->costMapEnabled());
    QCOMPARE(robots.robots().size(), 1);
}

// The .moc include that follows is needed because the Q_OBJECT class is declared in a .cpp file;
// without it the program would not link.
QTEST_MAIN(tst_RobotContainer)
#include "tst_robotcontainer.moc"
