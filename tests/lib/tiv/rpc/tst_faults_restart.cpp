#include <QtTest>

#include "faultpeers.h"
#include "tiv/rpc/tiv_rpc_NotifierBase.h"

using namespace faultpeers;

namespace {

constexpr int clientCount = 4;
constexpr int valuesAfterRestart = 200;
constexpr int waitMs = 30000;

// Answers of the non-blocking calls made while the server comes and goes.
class CallCodes : public tiv::rpc::NotifierBase
{
public:
    QList<ErrorCode> codes;
    void notify(const tiv::rpc::serialization::Serializable &, ErrorCode code) override { codes << code; }
};

// One client of the fleet under test: it subscribes to "values", publishes a rising sequence and calls
// "echo" without waiting, and it reconnects by itself.
struct Peer
{
    std::unique_ptr<Client> client;
    SequenceRecorder recorder;
    QSharedPointer<CallCodes> callCodes = QSharedPointer<CallCodes>::create();
    int nextSequence = 0;
    int connections = 0;
    int disconnections = 0;
    QStringList unexpected;

    // Publishes and calls as an application does. While the connection is down both fail with NoConnection;
    // while it comes up again, before the new configuration, a publish fails with NoSuchTopic. Such a value
    // is lost, and the next one keeps its own number, so the loss shows as a gap.
    void work(int index, int round)
    {
        const int sequence = nextSequence++;
        try {
            client->publishTopic(QStringLiteral("values"), value(index, round, sequence));
        } catch (const tiv::rpc::Exception &e) {
            if (e.errorCode() != tiv::rpc::NoConnection && e.errorCode() != tiv::rpc::NoSuchTopic)
                unexpected << QStringLiteral("publish failed with %1").arg(int(e.errorCode()));
        }
        try {
            client->invoke(QStringLiteral("echo"), QSharedPointer<Primitive<QByteArray>>::create("ping"),
                           QSharedPointer<Primitive<QByteArray>>::create(), false);
        } catch (const tiv::rpc::Exception &e) {
            if (e.errorCode() != tiv::rpc::NoConnection)
                unexpected << QStringLiteral("call failed with %1").arg(int(e.errorCode()));
        }
    }
};

} // namespace

Q_DECLARE_METATYPE(faultpeers::Transport)

// The server dies (killed, no orderly close) and comes back on the same port while its clients publish and
// call: the clients notice, reconnect by themselves, subscribe again, and what they publish afterwards reaches
// every subscriber exactly once and in order.
class tst_FaultsRestart : public QObject
{
    Q_OBJECT
private slots:
    void serverKilledAndRestartedWhileClientsWork_data();
    void serverKilledAndRestartedWhileClientsWork();
};

void tst_FaultsRestart::serverKilledAndRestartedWhileClientsWork_data()
{
    QTest::addColumn<Transport>("transport");
    QTest::addColumn<bool>("multiThreaded");
    QTest::newRow("tcp") << Transport::Tcp << false;
    QTest::newRow("tcp, multi-threaded serialization") << Transport::Tcp << true;
    QTest::newRow("local socket") << Transport::Local << false;
}

void tst_FaultsRestart::serverKilledAndRestartedWhileClientsWork()
{
    QFETCH(Transport, transport);
    QFETCH(bool, multiThreaded);

    ServerProcess server;
    QVERIFY(server.start());
    const quint16 port = server.port();

    std::vector<std::unique_ptr<Peer>> peers;
    for (int i = 0; i < clientCount; ++i) {
        auto peer = std::make_unique<Peer>();
        peer->client = newClient(transport, port, QStringLiteral("client%1").arg(i));
        peer->client->setMultiThreadedSerializationEnabled(multiThreaded);
        peer->client->setMsTimeout(1000);
        peer->client->setAutoReconnectEnabled(true, 100);
        peer->client->registerNotifier(QStringLiteral("echo"), peer->callCodes);
        peer->client->registerTopicListener(QStringLiteral("values"), peer->recorder.listener());
        Peer *raw = peer.get();
        connect(raw->client.get(), &Client::connected, this, [raw] { ++raw->connections; });
        connect(raw->client.get(), &Client::disconnected, this, [raw] { ++raw->disconnections; });
        QVERIFY(connectClient(*peer->client));
        peers.push_back(std::move(peer));
    }
    // Every subscription is in before the first value: the server reads each connection's frames in order.
    for (auto &peer : peers)
        QVERIFY(echoes(*peer->client, "settled"));

    // Round 1: everybody works until the server dies under them, and on while it is away.
    QTimer traffic;
    traffic.setInterval(5);
    connect(&traffic, &QTimer::timeout, this, [&] {
        for (int i = 0; i < clientCount; ++i)
            peers[size_t(i)]->work(i, 1);
    });
    traffic.start();
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(peers.begin(), peers.end(),
                                         [](const auto &peer) { return peer->recorder.values(1, clientCount - 1).size() >= 20; }),
                             waitMs);

    server.kill();
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(peers.begin(), peers.end(), [](const auto &peer) { return peer->disconnections > 0; }),
                             waitMs);
    QTest::qWait(300);

    QVERIFY(server.start(port));
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(peers.begin(), peers.end(), [](const auto &peer) { return peer->connections >= 2; }),
                             waitMs);
    traffic.stop();

    // Calls work again, and they also tell that every subscription of the new connection is in.
    for (auto &peer : peers)
        QVERIFY(echoes(*peer->client, "back again"));

    // Round 2: values published on the new connections, as fast as the clients can queue them.
    for (int sequence = 0; sequence < valuesAfterRestart; ++sequence) {
        for (int i = 0; i < clientCount; ++i)
            peers[size_t(i)]->client->publishTopic(QStringLiteral("values"), value(i, 2, sequence));
    }
    for (auto &peer : peers) {
        QTRY_VERIFY_WITH_TIMEOUT(peer->recorder.complete(2, clientCount, valuesAfterRestart), waitMs);
        QVERIFY2(peer->recorder.faults.isEmpty(), qPrintable(peer->recorder.faults.join(QLatin1Char('\n'))));
        QVERIFY2(peer->unexpected.isEmpty(), qPrintable(peer->unexpected.join(QLatin1Char('\n'))));
        // Calls made while the server was away failed at once or timed out; answered ones came back whole.
        for (ErrorCode code : qAsConst(peer->callCodes->codes))
            QVERIFY2(code == tiv::rpc::NoError || code == tiv::rpc::ExecutionTimeout, qPrintable(QString::number(int(code))));
        QVERIFY(peer->callCodes->codes.contains(tiv::rpc::NoError));
    }
}

QTEST_GUILESS_MAIN(tst_FaultsRestart)
#include "tst_faults_restart.moc"
