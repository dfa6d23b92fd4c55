/*
 * Drives the connection to a fleet server through its states and checks the reported status, the
 * remembered address and what depends on the master robot's id. Status 0 is not connected, 1 is
 * connecting and 2 is connected. The tests share one fixture and the stored settings and build on
 * each other in declared order: the first needs a fresh instance, and the peer created by the
 * first successful connect also serves the reconnect and close tests. Later tests connect to a new
 * peer.
 */
#include "apptest_fleet.h"

#include "Robot.h"

#include <QTcpServer>
#include <QtTest>

using apptest::FleetFixture;

namespace {

// Listening without a port lets the system pick a free one, which can be read only while the
// server listens. The probe closes when it goes out of scope on return, so nobody answers at the
// address returned.
QString unusedAddress()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return QStringLiteral("127.0.0.1:%1").arg(probe.serverPort());
}

// Reads the first argument of each recorded signal in the order of emission, so a failed connect
// shows as {1, 0}.
QList<int> statuses(const QSignalSpy& spy)
{
    QList<int> list;
    for (const QList<QVariant>& call : spy)
        list << call.at(0).toInt();
    return list;
}

} // namespace

class TestMyCom : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void firstStartUsesTheDefaultAddressAndWritesNothing();
    void sameAddressEmitsNothing();
    void failedConnectReturnsToNotConnected();
    void connectGoesThroughConnectingAndRemembersTheAddress();
    void establishWhileConnectedConnectsAgain();
    void closeConnectionGivesNotConnected();
    void lossOfTheFleetServerClearsEveryRobotAddress();
    void masterRobotReport();
    void fleetDrawingsOnlyWithoutAMasterRobot();

private:
    // Tests replace its peer to get a new server; the fixture itself stays for the whole run.
    std::unique_ptr<FleetFixture> m_fleet;
};

void TestMyCom::initTestCase()
{
    // The settings are chosen before the fixture is built, so that whatever it creates already
    // finds them.
    apptest::useTestSettings("tst_mycom");
    m_fleet = std::make_unique<FleetFixture>();
    QCOMPARE(MyCom::_impl->id(), tiv::korvella::api2::ComId(1));
}

void TestMyCom::cleanupTestCase()
{
    m_fleet.reset();
    // Removes the address stored by the successful connect; otherwise the next run would not begin
    // without one, as the first test requires.
    QSettings().clear();
}

void TestMyCom::firstStartUsesTheDefaultAddressAndWritesNothing()
{
    QCOMPARE(MyCom::_impl->connectionStatus(), 0);
    QCOMPARE(MyCom::_impl->masterRobotId(), -1);
    QVERIFY(MyCom::_impl->serverAddress().startsWith(QLatin1String("127.0.0.1")));
    QVERIFY(!QSettings().contains("address"));
}

void TestMyCom::sameAddressEmitsNothing()
{
    QSignalSpy changed(MyCom::_impl, &MyCom::serverAddressChanged);
    // Setting an address signals it but does not store it. It is stored only once a connection to
    // it stands.
    MyCom::_impl->setServerAddress(QStringLiteral("127.0.0.1:4711"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("127.0.0.1:4711"));
    MyCom::_impl->setServerAddress(QStringLiteral("127.0.0.1:4711"));
    QCOMPARE(changed.count(), 1);
    QVERIFY(!QSettings().contains("address"));
}

void TestMyCom::failedConnectReturnsToNotConnected()
{
    MyCom::_impl->setServerAddress(unusedAddress());
    QSignalSpy status(MyCom::_impl, &MyCom::connectionStatusChanged);
    MyCom::_impl->establishConnection();
    // establishConnection has set the status to 1 by the time it returns, so this wait cannot
    // succeed on the 0 from before the call.
    QTRY_COMPARE_WITH_TIMEOUT(MyCom::_impl->connectionStatus(), 0, 10000);
    QCOMPARE(statuses(status), (QList<int>{1, 0}));
    QVERIFY(!QSettings().contains("address"));
}

void TestMyCom::connectGoesThroughConnectingAndRemembersTheAddress()
{
    m_fleet->peer = std::make_unique<tivtest::FleetServerPeer>();
    MyCom::_impl->setServerAddress(m_fleet->peer->address());
    QSignalSpy status(MyCom::_impl, &MyCom::connectionStatusChanged);
    MyCom::_impl->establishConnection();
    // No event loop has run since the call, so connecting is reported synchronously. The address
    // must not be stored yet at this point.
    QCOMPARE(statuses(status), QList<int>{1});
    QVERIFY(!QSettings().contains("address"));
    QTRY_COMPARE_WITH_TIMEOUT(MyCom::_impl->connectionStatus(), 2, 10000);
    QCOMPARE(statuses(status), (QList<int>{1, 2}));
    QCOMPARE(QSettings().value("address").toString(), m_fleet->peer->address());
}

void TestMyCom::establishWhileConnectedConnectsAgain()
{
    // The spy can record the signal's argument only if its type is registered.
    qRegisterMetaType<tiv::rpc::ClientInfo>();
    QSignalSpy arrived(m_fleet->peer->peerServer().server(), &tiv::rpc::Server::clientConnected);
    QSignalSpy status(MyCom::_impl, &MyCom::connectionStatusChanged);
    MyCom::_impl->establishConnection();
    QTRY_COMPARE_WITH_TIMEOUT(MyCom::_impl->connectionStatus(), 2, 10000);
    // Connecting at once; the close of the old connection and then the new connection are pumped.
    QCOMPARE(statuses(status), (QList<int>{1, 0, 2}));
    QTRY_COMPARE(arrived.count(), 1);
}

void TestMyCom::closeConnectionGivesNotConnected()
{
    QSignalSpy status(MyCom::_impl, &MyCom::connectionStatusChanged);
    // Closing from this side reports 0 directly, without passing through 1.
    MyCom::_impl->closeConnection();
    QTRY_COMPARE_WITH_TIMEOUT(MyCom::_impl->connectionStatus(), 0, 10000);
    QCOMPARE(statuses(status), QList<int>{0});
}

void TestMyCom::lossOfTheFleetServerClearsEveryRobotAddress()
{
    QVERIFY(m_fleet->connectToNewPeer());
    // The two robots get ports 40003 and 40007, so that the later "na" is a visible change for
    // both.
    for (int id : {3, 7}) {
        auto* robot = new Robot(id);
        robot->setAddress(QStringLiteral("127.0.0.1:%1").arg(40000 + id));
        RobotContainer::_impl->addRobot(robot);
    }
    MyCom::_impl->setMasterRobotId(3);

    QSignalSpy status(MyCom::_impl, &MyCom::connectionStatusChanged);
    // Here the server side disappears, while in the test before this side closed the link.
    m_fleet->watch.reset();
    m_fleet->peer.reset();
    QTRY_COMPARE_WITH_TIMEOUT(MyCom::_impl->connectionStatus(), 0, 10000);
    QCOMPARE(statuses(status), QList<int>{0});
    QCOMPARE(RobotContainer::_impl->findRobot(3)->address(), QStringLiteral("na"));
    QCOMPARE(RobotContainer::_impl->findRobot(7)->address(), QStringLiteral("na"));
    // Losing the link clears the addresses but leaves the master robot's id as it was.
    QCOMPARE(MyCom::_impl->masterRobotId(), 3);
    RobotContainer::_impl->removeRobot(3);
    RobotContainer::_impl->removeRobot(7);
}

void TestMyCom::masterRobotReport()
{
    // The previous test leaves 3 behind; this sets a known start before the spy counts.
    MyCom::_impl->setMasterRobotId(-1);
    QSignalSpy changed(MyCom::_impl, &MyCom::masterRobotIdChanged);
    MyCom::_impl->setMasterRobotId(5);
    MyCom::_impl->setMasterRobotId(5);
    QCOMPARE(changed.count(), 1);
    MyCom::_impl->setMasterRobotId(-1);
    // Negative ids are kept as given and not folded into -1, so the step from -1 to -2 is a change
    // of its own: 5, -1 and -2 make three signals.
    MyCom::_impl->setMasterRobotId(-2);
    QCOMPARE(changed.count(), 3);
    QCOMPARE(MyCom::_impl->masterRobotId(), -2);
}

void TestMyCom::fleetDrawingsOnlyWithoutAMasterRobot()
{
    // Has to come before connecting, since the drawings topic is subscribed only while there is no
    // master robot.
    MyCom::_impl->setMasterRobotId(-1);
    QVERIFY(m_fleet->connectToNewPeer());
    const QString drawings = QStringLiteral("tiv_korvella_rpc_json_message_with_data_topic_34");
    QTRY_VERIFY_WITH_TIMEOUT(m_fleet->watch->has(drawings), 10000);
    // The watch notes each subscription with "+" and each cancellation with "-" before the topic
    // name; filter keeps the entries that contain this topic.
    const auto changesOfDrawings = [&] { return m_fleet->watch->changes().filter(drawings); };
    QCOMPARE(changesOfDrawings(), QStringList{"+" + drawings});

    MyCom::_impl->setMasterRobotId(4);
    QTRY_COMPARE_WITH_TIMEOUT(changesOfDrawings(), (QStringList{"+" + drawings, "-" + drawings}), 10000);
    MyCom::_impl->setMasterRobotId(-1);
    // Any negative id means no master here, so going from -1 to -3 must not subscribe again: the
    // list gains one "+" and not two.
    MyCom::_impl->setMasterRobotId(-3);
    QTRY_COMPARE_WITH_TIMEOUT(changesOfDrawings(), (QStringList{"+" + drawings, "-" + drawings, "+" + drawings}),
                              10000);
    // The fleet topics stay subscribed all along.
    QVERIFY(!m_fleet->watch->changes().contains(QStringLiteral("-tiv_korvella_rpc_smartrobotinfo")));
}

QTEST_MAIN(TestMyCom)
#include "tst_mycom.moc"
