#include <QtTest>

#include "faultpeers.h"

using namespace faultpeers;

namespace {

constexpr int clientCount = 50;
constexpr int publishForMs = 2000;
constexpr int publishEveryMs = 20;
constexpr int waitMs = 120000;
constexpr double MiB = 1024.0 * 1024.0;

struct Peer
{
    std::unique_ptr<Client> client;
    SequenceRecorder recorder;
    bool connected = false;
};

} // namespace

// Fifty clients on one server, each publishing and subscribing for a bounded time: every value published on
// the enqueued topic reaches every subscriber exactly once and in its publisher's order, and the server's
// memory stays bounded meanwhile.
class tst_FaultsLoad : public QObject
{
    Q_OBJECT
private slots:
    void fiftyClientsPublishAndSubscribe_data();
    void fiftyClientsPublishAndSubscribe();
};

void tst_FaultsLoad::fiftyClientsPublishAndSubscribe_data()
{
    QTest::addColumn<bool>("multiThreaded");
    QTest::newRow("single-threaded serialization") << false;
    QTest::newRow("multi-threaded serialization") << true;
}

void tst_FaultsLoad::fiftyClientsPublishAndSubscribe()
{
    QFETCH(bool, multiThreaded);
    ServerProcess server;
    QVERIFY(server.start());
    auto monitor = newClient(Transport::Tcp, server.port(), QStringLiteral("monitor"));
    QVERIFY(connectClient(*monitor));
    const double baseline = heapOf(*monitor);
    QVERIFY(baseline > 0);

    std::vector<std::unique_ptr<Peer>> peers;
    for (int i = 0; i < clientCount; ++i) {
        auto peer = std::make_unique<Peer>();
        peer->client = newClient(Transport::Tcp, server.port(), QStringLiteral("load%1").arg(i));
        peer->client->setMultiThreadedSerializationEnabled(multiThreaded);
        peer->client->registerTopicListener(QStringLiteral("values"), peer->recorder.listener());
        Peer *raw = peer.get();
        connect(raw->client.get(), &Client::connected, this, [raw] { raw->connected = true; });
        peer->client->connectToServer(10000);
        peers.push_back(std::move(peer));
    }
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(peers.begin(), peers.end(), [](const auto &peer) { return peer->connected; }),
                             waitMs);
    // Every subscription is in before the first value.
    for (auto &peer : peers)
        QVERIFY(echoes(*peer->client, "settled"));

    int published = 0;
    double peakHeap = baseline;
    QTimer publish;
    publish.setInterval(publishEveryMs);
    connect(&publish, &QTimer::timeout, this, [&] {
        for (int i = 0; i < clientCount; ++i)
            peers[size_t(i)]->client->publishTopic(QStringLiteral("values"), value(i, 1, published));
        ++published;
    });
    QTimer watch;
    watch.setInterval(100);
    connect(&watch, &QTimer::timeout, this, [&] { peakHeap = std::max(peakHeap, heapOf(*monitor)); });
    publish.start();
    watch.start();
    QTest::qWait(publishForMs);
    publish.stop();

    for (auto &peer : peers) {
        QTRY_VERIFY_WITH_TIMEOUT(peer->recorder.complete(1, clientCount, published), waitMs);
        QVERIFY2(peer->recorder.faults.isEmpty(), qPrintable(peer->recorder.faults.join(QLatin1Char('\n'))));
    }
    watch.stop();
    // Fifty connections with their threads and queues; what grows with the values would be far more.
    QVERIFY2(peakHeap < baseline + 64 * MiB, qPrintable(QString::number((peakHeap - baseline) / MiB)));
}

QTEST_GUILESS_MAIN(tst_FaultsLoad)
#include "tst_faults_load.moc"
