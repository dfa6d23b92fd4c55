// The per-robot link against robot peers over 127.0.0.1: it connects when the robot gets an address, comes
// back after a loss, never reconnects a good link, stops with an empty address, and leaves nothing behind.

#include "apptest_support.h"

#include <QDir>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

namespace {

int openDescriptors()
{
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size();
}

int threads()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size();
}

/// Counts the clients that connect to a peer and leave it. The peer's server signals from its own thread, so the
/// counts are taken in this thread: a check never reads them while that thread writes, and a visit that ends after
/// the counter is gone is dropped with its queued event instead of reaching a destroyed spy.
struct Visits
{
    explicit Visits(tivtest::RobotPeer& peer)
    {
        const auto* server = peer.peerServer().server();
        QObject::connect(server, &tiv::rpc::Server::clientConnected, &receiver, [this] { ++connected; },
                         Qt::QueuedConnection);
        QObject::connect(server, &tiv::rpc::Server::clientDisconnected, &receiver, [this] { ++disconnected; },
                         Qt::QueuedConnection);
    }
    QObject receiver;
    int connected = 0;
    int disconnected = 0;
};

} // namespace

class tst_RobotLink : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sameAddressDoesNothing();
    void lostRobotReconnectsWhenBack();
    void addressChangeStartsNoReconnect();
    void addressChangeRemovesTheOldRobotsDrawings();
    void emptyAddressStopsTheLink();
    void twentyRobotsLeaveNothingBehind();
    void tableOfRobotsMakesAndRemovesLinksOnLaterTurns();

private:
    /// Waits until `robot` has had at least two pumps after this call, by readings through a second link.
    void waitForPumps(tivtest::RobotPeer& peer);

    std::unique_ptr<apptest::MessageLog> m_log;
    std::unique_ptr<apptest::RobotSide> m_app;
};

void tst_RobotLink::initTestCase()
{
    // Pool threads that serialise payloads would otherwise linger for half a minute after their last job.
    QThreadPool::globalInstance()->setExpiryTimeout(0);
    qRegisterMetaType<tiv::rpc::ClientInfo>();
}

void tst_RobotLink::init()
{
    m_log.reset(new apptest::MessageLog);
    m_app.reset(new apptest::RobotSide);
}

void tst_RobotLink::cleanup()
{
    m_app.reset();
    m_log.reset();
}

void tst_RobotLink::waitForPumps(tivtest::RobotPeer& peer)
{
    Robot* witness = m_app->addConnectedRobot(99, peer.address());
    QSignalSpy poses(witness, &Robot::poseChanged);
    for (int i = 1; i <= 3; ++i) {
        QVERIFY(peer.publishPose(i, 0, 0));
        QTRY_COMPARE(poses.count(), i);
    }
    m_app->robots.removeRobot(99);
}

void tst_RobotLink::sameAddressDoesNothing()
{
    tivtest::RobotPeer peer;
    Visits visits(peer);
    Robot* robot = m_app->addConnectedRobot(1, peer.address());
    QSignalSpy addressChanged(robot, &Robot::addressChanged);
    QTRY_COMPARE(visits.connected, 1);
    QTRY_COMPARE(m_log->count(QStringLiteral("Connected to ")), 1);

    robot->setAddress(peer.address());
    QCOMPARE(addressChanged.count(), 0);
    QCOMPARE(m_log->count(QStringLiteral("Disconnected from ")), 1);
    QCOMPARE(robot->address(), peer.address());
    waitForPumps(peer);
    QTRY_COMPARE(visits.disconnected, 1); // the witness only
    QCOMPARE(m_log->count(QStringLiteral("Start auto reconnect")), 0);
}

void tst_RobotLink::lostRobotReconnectsWhenBack()
{
    tivtest::RobotPeer peer;
    Visits visits(peer);
    const quint16 port = peer.port();
    m_app->addConnectedRobot(1, peer.address());
    QTRY_COMPARE(visits.connected, 1);

    peer.peerServer().call([](tiv::korvella::rpc::Server& server) { server.close(true); });
    QTRY_VERIFY(m_log->count(QStringLiteral("Start auto reconnect")) >= 1);
    QTRY_VERIFY(m_log->count(QStringLiteral("Auto reconnect to ")) >= 1);

    peer.peerServer().call([port](tiv::korvella::rpc::Server& server) {
        server.setPort(port);
        server.listen(true);
    });
    QTRY_COMPARE(visits.connected, 2);
    QTRY_COMPARE(m_log->count(QStringLiteral("Connected to ")), 2);
    // One attempt per closed event: every failed attempt closes again and schedules the next one.
    QVERIFY(m_log->count(QStringLiteral("Auto reconnect to ")) <= m_log->count(QStringLiteral("Start auto reconnect")));
}

void tst_RobotLink::addressChangeStartsNoReconnect()
{
    tivtest::RobotPeer first;
    tivtest::RobotPeer second;
    Visits firstVisits(first);
    Visits secondVisits(second);
    Robot* robot = m_app->addConnectedRobot(1, first.address());
    QTRY_COMPARE(m_log->count(QStringLiteral("Connected to ")), 1);

    QSignalSpy addressChanged(robot, &Robot::addressChanged);
    robot->setAddress(second.address());
    QCOMPARE(addressChanged.count(), 1);
    QCOMPARE(addressChanged.first().first().toString(), second.address());
    QTRY_COMPARE(firstVisits.disconnected, 1);
    QTRY_COMPARE(secondVisits.connected, 1);
    QSignalSpy poses(robot, &Robot::poseChanged);
    QVERIFY(second.publishPose(2, 3, 0));
    QTRY_COMPARE(poses.count(), 1);

    // The old connection's closed event came with the address change and started no reconnect.
    QCOMPARE(m_log->count(QStringLiteral("Start auto reconnect")), 0);
    QCOMPARE(secondVisits.connected, 1);
}

void tst_RobotLink::addressChangeRemovesTheOldRobotsDrawings()
{
    tivtest::RobotPeer first;
    tivtest::RobotPeer second;
    Robot* robot = m_app->addConnectedRobot(1, first.address());
    QSignalSpy added(&m_app->drawings, &DebugObjects::objectAdded);
    QVERIFY(first.publishJsonWithData(34, R"({"lines":[{"key":"old"}]})"));
    QTRY_COMPARE(added.count(), 1);
    QSignalSpy removed(m_app->drawings.getObject(1, QStringLiteral("old")).value<DebugObject*>(), &DebugObject::removed);
    robot->setAddress(second.address());
    QCOMPARE(removed.count(), 1);
}

void tst_RobotLink::emptyAddressStopsTheLink()
{
    tivtest::RobotPeer peer;
    Visits visits(peer);
    Robot* robot = m_app->addConnectedRobot(1, peer.address());
    QTRY_COMPARE(visits.connected, 1);

    robot->setAddress(QString());
    QCOMPARE(robot->address(), QStringLiteral("na"));
    QTRY_COMPARE(visits.disconnected, 1);
    waitForPumps(peer);
    QCOMPARE(m_log->count(QStringLiteral("Start auto reconnect")), 0);
    QCOMPARE(visits.connected, 2); // the witness only
}

void tst_RobotLink::twentyRobotsLeaveNothingBehind()
{
    std::vector<std::unique_ptr<tivtest::RobotPeer>> peers;
    std::vector<std::unique_ptr<Visits>> visits;
    for (int i = 0; i < 20; ++i) {
        peers.emplace_back(new tivtest::RobotPeer);
        visits.emplace_back(new Visits(*peers.back()));
    }
    const int threadsBefore = threads();
    const int descriptorsBefore = openDescriptors();

    for (int i = 0; i < 20; ++i)
        m_app->addConnectedRobot(i + 1, peers[size_t(i)]->address());
    for (const auto& visit : visits)
        QTRY_COMPARE(visit->connected, 1);
    QVERIFY(threads() > threadsBefore);

    for (int i = 0; i < 20; ++i)
        m_app->robots.removeRobot(i + 1);
    for (const auto& visit : visits)
        QTRY_COMPARE(visit->disconnected, 1);
    QCOMPARE(m_app->robots.count(), 0);
    QVERIFY(m_app->robots.children().isEmpty());
    // A pool thread idle since before the count may expire meanwhile: fewer is fine, more is a leak.
    QTRY_VERIFY2(threads() <= threadsBefore, qPrintable(QString::number(threads())));
    QTRY_VERIFY2(openDescriptors() <= descriptorsBefore, qPrintable(QString::number(openDescriptors())));
}

void tst_RobotLink::tableOfRobotsMakesAndRemovesLinksOnLaterTurns()
{
    tivtest::RobotPeer peer;
    Visits visits(peer);
    const int threadsBefore = threads();
    const int count = 30;
    for (int i = 1; i <= count; ++i)
        m_app->addConnectedRobot(i, peer.address());
    // Each link has threads of its own; the turn that takes the table starts none of them.
    QVERIFY2(threads() <= threadsBefore, qPrintable(QString::number(threads())));
    QTRY_COMPARE(visits.connected, count);

    for (int i = 1; i <= count; ++i)
        m_app->robots.removeRobot(i);
    // The removed links stop at once and close on later turns.
    QVERIFY2(threads() > threadsBefore + count, qPrintable(QString::number(threads())));
    QTRY_COMPARE(visits.disconnected, count);
    QTRY_VERIFY2(threads() <= threadsBefore, qPrintable(QString::number(threads())));
}

QTEST_MAIN(tst_RobotLink)
#include "tst_robotlink.moc"
