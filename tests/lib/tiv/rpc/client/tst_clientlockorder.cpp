#include <QtTest>

#include "tivtest_logs.h"

#include "tiv/rpc/tiv_rpc_Client.h"
#include "tiv/rpc/tiv_rpc_Socket.h"
#include "tiv/rpc/tiv_rpc_TopicListener.h"
#include "tiv/rpc/tiv_rpc_serialization_Primitive.h"
#include "tivtest_bytes.h"
#include "tivtest_rawpeer.h"

#include <QSharedMemory>

#include <thread>

using tiv::rpc::Client;
using tiv::rpc::ClientInfo;
using tiv::rpc::ErrorCode;
using tiv::rpc::TopicListenerBase;
using tiv::rpc::serialization::Primitive;
using tivtest::frame;
using tivtest::hasLogLine;
using tivtest::RawPeer;

namespace {

// Far beyond anything these steps take, even on a loaded machine: reaching it means the threads are deadlocked.
constexpr int watchdogMs = 60000;
constexpr qint64 capBytes = 1024;
const QString capLogLine = QStringLiteral("More than %1 bytes wait to be sent, connection closed").arg(capBytes);

// A deadlocked engine thread can never be joined, so the client's destructor would hang: the process ends here.
void failUnless(bool finished, const char *deadlock)
{
    if (!finished)
        qFatal("Deadlock: %s", deadlock);
}

// Tells when the engine drops its last reference, which it does under its listener lock.
class DeletionReportingListener : public TopicListenerBase
{
public:
    explicit DeletionReportingListener(QSemaphore *deleted) : m_deleted(deleted) {}
    ~DeletionReportingListener()
    {
        if (m_deleted)
            m_deleted->release();
    }

    tiv::rpc::serialization::SerializablePtr createData() const override
    {
        return QSharedPointer<Primitive<int>>::create();
    }
    void listen(const tiv::rpc::serialization::Serializable &, const ClientInfo &, ErrorCode) const override {}

private:
    QSemaphore *const m_deleted;
};

// Where the engine thread stops on its write-at-once path and what the other thread does meanwhile.
struct Interleaving
{
    QSemaphore engineStopped;
    QSemaphore listenerLockHeld;
    tiv::rpc::Socket *socket = nullptr;
};
Interleaving *s_interleaving = nullptr;

// The engine thread, holding its engine lock, lets the other thread run until that one holds the listener lock.
void stopTheEngineOnce(tiv::rpc::Socket *socket)
{
    Interleaving *interleaving = std::exchange(s_interleaving, nullptr);
    if (!interleaving)
        return;
    interleaving->socket = socket;
    interleaving->engineStopped.release();
    interleaving->listenerLockHeld.acquire();
}

QByteArray configurationFrame(const QByteArray &items)
{
    return frame(0, "<configuration>\n" + items + "</configuration>\n");
}

QString segmentKey()
{
    return QStringLiteral("tivtest_lockorder_%1").arg(QCoreApplication::applicationPid());
}

} // namespace

// A connection closed for the cap on unsent bytes closes from the socket's posted flush step, never under a lock
// of the client engine: neither the engine nor an application thread that registers listeners can hang.
class tst_ClientLockOrder : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        tiv::rpc::Socket::testHookBeforeWriteAtOnce = nullptr;
        tiv::rpc::Socket::setMaxUnsentBytes(tiv::rpc::Socket::defaultMaxUnsentBytes);
    }

    // The engine writes a shared-memory notice at once under its engine lock; right then a publisher in another
    // thread passes the cap, and a listener is unregistered, which takes the listener lock and then the engine lock.
    void capPassedWhileANoticeIsWrittenAtOnceAndAListenerGoes()
    {
        QSharedMemory segment(segmentKey());
        QVERIFY2(segment.create(64), qPrintable(segment.errorString()));
        RawPeer peer(RawPeer::Local);
        peer.setReply("tester", "S\n\rLocal socket ID: 17\n\r"
                                    + configurationFrame(" <item id=\"5\" name=\"a\" sharedMemKey=\"" + segmentKey().toLatin1()
                                                         + "\"/>\n <item id=\"1073741829\" name=\"a__local\"/>\n"));
        Interleaving interleaving;
        Client client;
        client.setName(QStringLiteral("tester"));
        client.setAddress(peer.address());
        // Its deletion happens under the listener lock, just before the engine lock is taken.
        client.registerTopicListener(QStringLiteral("a"),
                                     QSharedPointer<DeletionReportingListener>::create(&interleaving.listenerLockHeld));
        QSignalSpy connected(&client, &Client::connected);
        QSignalSpy disconnected(&client, &Client::disconnected);
        QSignalSpy logs(&client, &Client::log);
        client.connectToServer(watchdogMs);
        QVERIFY(connected.wait(watchdogMs));
        QVERIFY(peer.waitForFrames(9)); // the subscription of the twin

        QSemaphore otherThreadDone;
        std::thread other([&] {
            interleaving.engineStopped.acquire();
            // Beyond the cap: the publisher only marks the connection for closing.
            interleaving.socket->publishTopic(7, QByteArray(), QByteArray(), QByteArray(2 * capBytes, 'x'), false);
            client.unregisterTopicListener(QStringLiteral("a"));
            otherThreadDone.release();
        });
        tiv::rpc::Socket::setMaxUnsentBytes(capBytes);
        s_interleaving = &interleaving;
        tiv::rpc::Socket::testHookBeforeWriteAtOnce = &stopTheEngineOnce;
        client.publishTopic(QStringLiteral("a"), QSharedPointer<Primitive<int>>::create(7));

        failUnless(otherThreadDone.tryAcquire(1, watchdogMs),
                   "the thread that unregisters a listener and the engine thread wait for each other's lock");
        other.join();
        QVERIFY(disconnected.wait(watchdogMs));
        QVERIFY(hasLogLine(logs, 0, capLogLine));
    }

    // The subscription the accepted configuration makes would pass the cap: it is written under the listener lock,
    // which the close's own report of the lost connection takes again.
    void subscriptionBeyondTheCapAfterTheConfiguration()
    {
        RawPeer peer(RawPeer::Tcp);
        Client client;
        client.setName(QStringLiteral("tester"));
        client.setLocalIPCEnabled(false);
        client.setAddress(peer.address());
        client.registerTopicListener(QStringLiteral("a"), QSharedPointer<DeletionReportingListener>::create(nullptr));
        QSignalSpy connected(&client, &Client::connected);
        QSignalSpy disconnected(&client, &Client::disconnected);
        QSignalSpy logs(&client, &Client::log);
        client.connectToServer(watchdogMs);
        QVERIFY(peer.waitForConnections(1, watchdogMs));
        QVERIFY(RawPeer::waitFor([&] { return peer.received() == "TIV_RPC_tester"; }, watchdogMs));

        // The greeting has gone; the nine bytes of the subscription do not fit.
        tiv::rpc::Socket::setMaxUnsentBytes(8);
        peer.write("S\n\r" + configurationFrame(" <item id=\"5\" name=\"a\"/>\n"));

        failUnless(disconnected.wait(watchdogMs),
                   "the engine thread closed the connection under its listener lock and waits for that lock");
        QCOMPARE(connected.count(), 1);
        QVERIFY(hasLogLine(logs, 0, QStringLiteral("More than 8 bytes wait to be sent, connection closed")));
        QVERIFY(peer.waitForDisconnected(watchdogMs));
        QCOMPARE(peer.received(), QByteArray("TIV_RPC_tester")); // no subscription followed
    }
};

QTEST_GUILESS_MAIN(tst_ClientLockOrder)
#include "tst_clientlockorder.moc"
