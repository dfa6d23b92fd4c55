#include <QtTest>

#include "tivtest_ServerHost.h"

#include "tiv/rpc/tiv_rpc_Client.h"
#include "tiv/rpc/tiv_rpc_NotifierBase.h"
#include "tiv/rpc/tiv_rpc_RPCFunction.h"
#include "tiv/rpc/tiv_rpc_Server.h"
#include "tiv/rpc/tiv_rpc_TopicListener.h"
#include "tiv/rpc/tiv_rpc_serialization_Primitive.h"

#include <functional>
#include <memory>

using tiv::rpc::Client;
using tiv::rpc::ClientInfo;
using tiv::rpc::ErrorCode;
using tiv::rpc::Exception;
using tiv::rpc::Server;
using tiv::rpc::TopicListenerBase;
using tiv::rpc::serialization::Primitive;

using namespace tivtest;

namespace {

constexpr int floodCount = 20000;
constexpr int deliveryTimeoutMs = 60000;

std::unique_ptr<Client> connectedClient(quint16 port, const QString &name, bool multiThreaded)
{
    std::unique_ptr<Client> client(new Client);
    client->setName(name);
    client->setLocalIPCEnabled(false);
    client->setMultiThreadedSerializationEnabled(multiThreaded);
    client->setAddress(QStringLiteral("127.0.0.1:%1").arg(port));
    QSignalSpy connected(client.get(), &Client::connected);
    client->connectToServer();
    if (!connected.wait(10000))
        return nullptr;
    // A round trip: the server reads a connection's frames in order, so the subscriptions sent before it are in.
    client->getServerVersion();
    return client;
}

/// A server (with "latest" as its latest-value topic), a subscriber of one topic that records its values, and a
/// publisher with the chosen serializer, both connected.
struct FloodPeers
{
    FloodPeers(const QString &topic, bool multiThreaded)
        : host(0, {QStringLiteral("latest")})
    {
        if (!host.isListening())
            return;
        subscriber = connectedClient(host.port(), QStringLiteral("subscriber"), false);
        if (!subscriber)
            return;
        subscriber->registerTopicListener(topic, recorder.listener());
        subscriber->getServerVersion();
        publisher = connectedClient(host.port(), QStringLiteral("publisher"), multiThreaded);
    }

    bool isReady() const { return subscriber && publisher; }

    ServerHost host;
    Recorder<int> recorder;
    std::unique_ptr<Client> subscriber;
    std::unique_ptr<Client> publisher;
};

/// Empty when every value is larger than the one before it, else the first pair that is not.
QString firstDisorder(const QList<int> &values)
{
    for (int i = 1; i < values.size(); ++i) {
        if (values.at(i) <= values.at(i - 1))
            return QStringLiteral("%1 after %2 at %3").arg(values.at(i)).arg(values.at(i - 1)).arg(i);
    }
    return QString();
}

} // namespace

// A client that publishes faster than its connection carries, against the transport server and a subscriber
// on real sockets: latest-value topics hand on their newest values in order and never lose the last one,
// enqueued topics carry every value; and remote calls still end by their time-out. With either serializer.
class tst_ClientEngine : public QObject
{
    Q_OBJECT
private slots:
    void latestValueFloodEndsWithNewestValue_data() { serializers(); }
    void latestValueFloodEndsWithNewestValue();
    void enqueuedFloodDeliversEveryValueInOrder_data() { serializers(); }
    void enqueuedFloodDeliversEveryValueInOrder();
    void unansweredCallsTimeOut_data() { serializers(); }
    void unansweredCallsTimeOut();

private:
    void serializers();
};

void tst_ClientEngine::serializers()
{
    QTest::addColumn<bool>("multiThreaded");
    QTest::newRow("single-threaded serialization") << false;
    QTest::newRow("multi-threaded serialization") << true;
}

void tst_ClientEngine::latestValueFloodEndsWithNewestValue()
{
    QFETCH(bool, multiThreaded);
    FloodPeers peers(QStringLiteral("latest"), multiThreaded);
    QVERIFY(peers.isReady());
    const Recorder<int> &recorder = peers.recorder;

    for (int i = 0; i < floodCount; ++i)
        peers.publisher->publishTopic(QStringLiteral("latest"), intValue(i));

    QTRY_VERIFY_WITH_TIMEOUT(!recorder.values.isEmpty() && recorder.values.last() == floodCount - 1, deliveryTimeoutMs);
    QTest::qWait(100); // nothing may follow the newest value
    QCOMPARE(recorder.values.last(), floodCount - 1);
    const QString disorder = firstDisorder(recorder.values);
    QVERIFY2(disorder.isEmpty(), qPrintable(disorder));
    QCOMPARE(recorder.codes.count(tiv::rpc::NoError), recorder.codes.size());
}

void tst_ClientEngine::enqueuedFloodDeliversEveryValueInOrder()
{
    QFETCH(bool, multiThreaded);
    FloodPeers peers(QStringLiteral("queue"), multiThreaded);
    QVERIFY(peers.isReady());
    const Recorder<int> &recorder = peers.recorder;

    QList<int> expected;
    for (int i = 0; i < floodCount; ++i) {
        peers.publisher->publishTopic(QStringLiteral("queue"), intValue(i));
        expected.append(i);
    }

    QTRY_VERIFY_WITH_TIMEOUT(recorder.values.size() >= floodCount, deliveryTimeoutMs);
    QTest::qWait(100);
    QCOMPARE(recorder.values.size(), floodCount);
    QVERIFY(recorder.values == expected);
    QCOMPARE(recorder.codes.count(tiv::rpc::NoError), floodCount);
}

void tst_ClientEngine::unansweredCallsTimeOut()
{
    QFETCH(bool, multiThreaded);
    ServerHost host(0, {QStringLiteral("latest")});
    QVERIFY(host.isListening());
    auto client = connectedClient(host.port(), QStringLiteral("caller"), multiThreaded);
    QVERIFY(client);
    client->setMsTimeout(300);
    const auto result = intValue(0);

    QCOMPARE(codeOf([&] { client->invoke(QStringLiteral("stall"), intValue(3), result, true); }),
             tiv::rpc::ExecutionTimeout);
    QCOMPARE(result->value, 0);

    // The late answer comes to nothing; the server is free again once it has given it.
    host.functions.release.release();
    QTest::qWait(100);
    QCOMPARE(result->value, 0);

    const auto stalled = QSharedPointer<NotifierRecorder>::create();
    const auto answered = QSharedPointer<NotifierRecorder>::create();
    client->registerNotifier(QStringLiteral("stall"), stalled);
    client->registerNotifier(QStringLiteral("increment"), answered);
    client->invoke(QStringLiteral("increment"), intValue(5), intValue(0), false);
    QTRY_COMPARE(answered->codes, QList<ErrorCode>{tiv::rpc::NoError});
    QCOMPARE(answered->values, QList<int>{6});
    client->invoke(QStringLiteral("stall"), intValue(4), intValue(0), false);
    QTRY_COMPARE(stalled->codes, QList<ErrorCode>{tiv::rpc::ExecutionTimeout});

    // Neither the answered call's time-out nor the stalled call's late answer reports again.
    host.functions.release.release();
    QTest::qWait(500);
    QCOMPARE(answered->codes.size(), 1);
    QCOMPARE(stalled->codes.size(), 1);
    client->invoke(QStringLiteral("increment"), intValue(1), result, true);
    QCOMPARE(result->value, 2);
}

QTEST_GUILESS_MAIN(tst_ClientEngine)
#include "tst_clientengine.moc"
