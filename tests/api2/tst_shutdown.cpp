#include "api2test_support.h"

#include "tiv_korvella_api2_KorvellaException.h"
#include "tiv_korvella_api2_functions.h"
#include "tivtest_robotpeer.h"

#include <QtTest>

#include <memory>

using namespace api2test;

class TestShutdown : public QObject
{
    Q_OBJECT

private slots:
    void shutdownWithoutConnectionsDoesNothing();
    void shutdownEndsEveryWorkerAlsoWithOpenConnections();
    void aConnectionAfterShutdownStartsANewRegistry();
};

void TestShutdown::shutdownWithoutConnectionsDoesNothing()
{
    shutdown();
    RecordingCom first;
    QCOMPARE(first.id(), ComId(1));
}

void TestShutdown::shutdownEndsEveryWorkerAlsoWithOpenConnections()
{
    tivtest::RobotPeer peer;
    RecordingCom open, alsoOpen, idle;
    open.setAddress(peer.address().toLatin1().constData());
    alsoOpen.setAddress(peer.address().toLatin1().constData());
    QVERIFY(open.connectToServer(true));
    QVERIFY(alsoOpen.connectToServer(true));
    QList<QThread*> workers;
    for (const RecordingCom* com : {&open, &alsoOpen, &idle})
        workers << WorkerThread::instance(com->id());

    QSignalSpy disconnections(peer.peerServer().server(), &tiv::rpc::Server::clientDisconnected);
    shutdown();
    for (QThread* worker : qAsConst(workers))
        QVERIFY(worker->isFinished());
    // Each worker deleted its client on the way out, which closed the connection.
    QTRY_COMPARE(disconnections.count(), 2);
    QVERIFY(!open.isConnected());

    bool thrown = false;
    try {
        WorkerThread::instance(open.id());
    } catch (const KorvellaException&) {
        thrown = true;
    }
    QVERIFY(thrown);
    // Still usable as far as harmless: nothing is sent and a blocking connect is refused.
    QVERIFY(!open.connectToServer(false));
    open.processEvents();
}

void TestShutdown::aConnectionAfterShutdownStartsANewRegistry()
{
    tivtest::RobotPeer peer;
    RecordingCom later;
    // The registry that shutdown() deleted is created anew, with a running worker for the new connection.
    QThread* worker = WorkerThread::instance(later.id());
    QVERIFY(worker->isRunning());
    later.setAddress(peer.address().toLatin1().constData());
    QVERIFY(later.connectToServer(true));
    shutdown();
}

QTEST_GUILESS_MAIN(TestShutdown)
#include "tst_shutdown.moc"
