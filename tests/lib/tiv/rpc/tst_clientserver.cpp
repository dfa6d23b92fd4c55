#include <QtTest>

#include "tiv/rpc/tiv_rpc_Client.h"
#include "tiv/rpc/tiv_rpc_NotifierBase.h"
#include "tiv/rpc/tiv_rpc_RPCFunction.h"
#include "tiv/rpc/tiv_rpc_Server.h"
#include "tiv/rpc/tiv_rpc_TopicListener.h"
#include "tiv/rpc/tiv_rpc_serialization_Primitive.h"
#include "tiv/rpc/tiv_rpc_serialization_VersionInfo.h"

#include <functional>
#include <memory>

using tiv::rpc::Client;
using tiv::rpc::ClientInfo;
using tiv::rpc::ClientInfoSet;
using tiv::rpc::ErrorCode;
using tiv::rpc::Exception;
using tiv::rpc::Server;
using tiv::rpc::TopicListenerBase;
using tiv::rpc::serialization::Primitive;

namespace {

enum Transport { Tcp, Local };

// The server's remote functions; they run in the server's thread.
class Functions
{
public:
    QSemaphore release;

    void increment(const Primitive<int> &param, Primitive<int> &result, const ClientInfo &) { result.value = param.value + 1; }
    void refuse(const Primitive<int> &, Primitive<int> &, const ClientInfo &) { throw Exception(tiv::rpc::ExecutionCancelled); }
    // Answers only once the test lets it, long after the caller's time-out.
    void stall(const Primitive<int> &param, Primitive<int> &result, const ClientInfo &)
    {
        release.tryAcquire(1, 10000);
        result.value = param.value;
    }
};

using IntFunction = tiv::rpc::detail::RPCFunction<Functions, Primitive<int>, Primitive<int>>;

// A server living in a thread of its own, as the robots' servers do: its functions and listeners run there,
// so a blocking call from the test thread gets its answer.
class ServerHost
{
public:
    ServerHost(int port, const QStringList &plainTopics)
    {
        m_context.moveToThread(&m_thread);
        m_thread.start();
        run([&] {
            m_server.reset(new Server);
            m_server->setPort(port);
            m_server->beginAddTopicGroup();
            for (const QString &name : plainTopics)
                m_server->addTopic(name);
            m_server->addEnqueuedTopic(QStringLiteral("queue"));
            m_server->addPermanentTopic(QStringLiteral("kept"));
            m_server->addTopic(QStringLiteral("fromServer"), 0, true);
            m_server->endAddTopicGroup();
            m_server->registerFunction(QStringLiteral("increment"),
                                       QSharedPointer<IntFunction>::create(&functions, &Functions::increment));
            m_server->registerFunction(QStringLiteral("refuse"),
                                       QSharedPointer<IntFunction>::create(&functions, &Functions::refuse));
            m_server->registerFunction(QStringLiteral("stall"),
                                       QSharedPointer<IntFunction>::create(&functions, &Functions::stall));
            m_listening = m_server->listen(true);
            m_port = m_server->serverPort();
        });
    }

    ~ServerHost()
    {
        functions.release.release(100);
        run([&] { m_server.reset(); });
        m_thread.quit();
        m_thread.wait();
    }

    bool isListening() const { return m_listening; }
    quint16 port() const { return m_port; }
    void run(const std::function<void()> &job) { QMetaObject::invokeMethod(&m_context, job, Qt::BlockingQueuedConnection); }
    void publish(const QString &name, int value)
    {
        run([&] { m_server->publishTopic(name, QSharedPointer<Primitive<int>>::create(value)); });
    }

    Functions functions;

private:
    QThread m_thread;
    QObject m_context;
    std::unique_ptr<Server> m_server;
    bool m_listening = false;
    quint16 m_port = 0;
};

template <typename T>
class Recorder
{
public:
    QList<T> values;
    QList<ClientInfo> publishers;
    QList<ErrorCode> codes;

    void onValue(const Primitive<T> &data, const ClientInfo &publisher, ErrorCode code)
    {
        values.append(data.value);
        publishers.append(publisher);
        codes.append(code);
    }

    QSharedPointer<TopicListenerBase> listener()
    {
        return QSharedPointer<tiv::rpc::detail::TopicListener<Recorder<T>, Primitive<T>>>::create(this, &Recorder<T>::onValue);
    }
};

class NotifierRecorder : public tiv::rpc::NotifierBase
{
public:
    QList<int> values;
    QList<ErrorCode> codes;
    void notify(const tiv::rpc::serialization::Serializable &result, ErrorCode code) override
    {
        values.append(static_cast<const Primitive<int> &>(result).value);
        codes.append(code);
    }
};

std::unique_ptr<Client> newClient(Transport transport, quint16 port, const QString &name)
{
    std::unique_ptr<Client> client(new Client);
    client->setName(name);
    client->setLocalIPCEnabled(transport == Local);
    client->setAddress(QStringLiteral("127.0.0.1:%1").arg(port));
    return client;
}

bool connectClient(Client &client)
{
    QSignalSpy connected(&client, &Client::connected);
    client.connectToServer();
    return connected.wait(10000);
}

// A round trip: the server reads a connection's frames in order, so the subscriptions sent before it are in.
void settle(Client &client)
{
    client.getServerVersion();
}

ErrorCode codeOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const Exception &e) {
        return e.errorCode();
    }
    return tiv::rpc::NoError;
}

QSharedPointer<Primitive<int>> intValue(int value)
{
    return QSharedPointer<Primitive<int>>::create(value);
}

} // namespace

Q_DECLARE_METATYPE(Transport)

class tst_ClientServer : public QObject
{
    Q_OBJECT
private slots:
    void topics_data();
    void topics();
    void permanentValueIsReplayedToNewSubscriber_data() { transports(); }
    void permanentValueIsReplayedToNewSubscriber();
    void subscriberSetsOnInfoTwin_data() { transports(); }
    void subscriberSetsOnInfoTwin();
    void serverOnlyTopicIsRefused_data() { transports(); }
    void serverOnlyTopicIsRefused();
    void remoteCalls_data() { transports(); }
    void remoteCalls();
    void nonBlockingCall_data() { transports(); }
    void nonBlockingCall();
    void reconnectsToServerThatNumbersChannelsDifferently_data() { transports(); }
    void reconnectsToServerThatNumbersChannelsDifferently();

private:
    void transports();
};

void tst_ClientServer::transports()
{
    QTest::addColumn<Transport>("transport");
    QTest::newRow("tcp") << Tcp;
    QTest::newRow("local socket") << Local;
}

void tst_ClientServer::topics_data()
{
    transports();
}

void tst_ClientServer::topics()
{
    QFETCH(Transport, transport);
    ServerHost host(0, {QStringLiteral("a"), QStringLiteral("b")});
    QVERIFY(host.isListening());

    // Several subscribers, one publisher among them.
    std::vector<std::unique_ptr<Client>> clients;
    std::vector<std::unique_ptr<Recorder<int>>> recorders;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(newClient(transport, host.port(), QStringLiteral("client%1").arg(i)));
        recorders.emplace_back(new Recorder<int>);
        clients.back()->registerTopicListener(QStringLiteral("b"), recorders.back()->listener());
        QVERIFY(connectClient(*clients.back()));
        QVERIFY(clients.back()->isTopicListenerRegistered(QStringLiteral("b")));
    }
    for (auto &client : clients)
        settle(*client);
    Client &publisher = *clients.front();
    publisher.publishTopic(QStringLiteral("b"), intValue(7));
    for (auto &recorder : recorders) {
        QTRY_COMPARE(recorder->values, QList<int>{7});
        QCOMPARE(recorder->codes.first(), tiv::rpc::NoError);
        // The server writes the publishing connection's identity.
        QCOMPARE(recorder->publishers.first().port, int(publisher.localPort()));
        QCOMPARE(recorder->publishers.first().address, publisher.localAddress());
    }

    // A value the server publishes itself fans out too; a topic nobody listens to reaches nobody.
    host.publish(QStringLiteral("b"), 8);
    host.publish(QStringLiteral("a"), 9);
    for (auto &recorder : recorders)
        QTRY_COMPARE(recorder->values, QList<int>({7, 8}));

    // After unsubscribing, a client receives nothing more.
    clients.back()->unregisterTopicListener(QStringLiteral("b"));
    settle(*clients.back());
    host.publish(QStringLiteral("b"), 10);
    QTRY_COMPARE(recorders.front()->values, QList<int>({7, 8, 10}));
    QTest::qWait(200);
    QCOMPARE(recorders.back()->values, QList<int>({7, 8}));
}

void tst_ClientServer::permanentValueIsReplayedToNewSubscriber()
{
    QFETCH(Transport, transport);
    ServerHost host(0, {QStringLiteral("a")});
    QVERIFY(host.isListening());
    host.publish(QStringLiteral("kept"), 5);
    auto client = newClient(transport, host.port(), QStringLiteral("late"));
    QVERIFY(connectClient(*client));
    Recorder<int> recorder;
    client->registerTopicListener(QStringLiteral("kept"), recorder.listener());
    QTRY_COMPARE(recorder.values, QList<int>{5});
}

void tst_ClientServer::subscriberSetsOnInfoTwin()
{
    QFETCH(Transport, transport);
    ServerHost host(0, {QStringLiteral("a")});
    QVERIFY(host.isListening());
    auto watcher = newClient(transport, host.port(), QStringLiteral("watcher"));
    Recorder<ClientInfoSet> sets;
    watcher->registerTopicListener(QStringLiteral("a__info"), sets.listener());
    QVERIFY(connectClient(*watcher));
    QTRY_COMPARE(sets.values.size(), 1);
    QVERIFY(sets.values.last().isEmpty());

    auto subscriber = newClient(transport, host.port(), QStringLiteral("subscriber"));
    Recorder<int> values;
    subscriber->registerTopicListener(QStringLiteral("a"), values.listener());
    QVERIFY(connectClient(*subscriber));
    QTRY_COMPARE(sets.values.size(), 2);
    const ClientInfoSet expected{ClientInfo(subscriber->localAddress(), subscriber->localPort())};
    QCOMPARE(sets.values.last(), expected);

    subscriber.reset();
    QTRY_COMPARE(sets.values.size(), 3);
    QVERIFY(sets.values.last().isEmpty());
}

void tst_ClientServer::serverOnlyTopicIsRefused()
{
    QFETCH(Transport, transport);
    ServerHost host(0, {QStringLiteral("a")});
    QVERIFY(host.isListening());
    auto client = newClient(transport, host.port(), QStringLiteral("c"));
    Recorder<int> recorder;
    client->registerTopicListener(QStringLiteral("fromServer"), recorder.listener());
    QVERIFY(connectClient(*client));
    QCOMPARE(codeOf([&] { client->publishTopic(QStringLiteral("fromServer"), intValue(1)); }), tiv::rpc::AccessDenied);
    settle(*client);
    host.publish(QStringLiteral("fromServer"), 2);
    QTRY_COMPARE(recorder.values, QList<int>{2});
}

void tst_ClientServer::remoteCalls()
{
    QFETCH(Transport, transport);
    ServerHost host(0, {QStringLiteral("a")});
    QVERIFY(host.isListening());
    auto client = newClient(transport, host.port(), QStringLiteral("caller"));
    QVERIFY(connectClient(*client));

    QCOMPARE(client->getServerVersion(), QStringLiteral("1.0.0na Build 100"));

    const auto result = QSharedPointer<Primitive<int>>::create();
    client->invoke(QStringLiteral("increment"), intValue(41), result, true);
    QCOMPARE(result->value, 42);

    QCOMPARE(codeOf([&] { client->invoke(QStringLiteral("unknown"), intValue(1), result, true); }),
             tiv::rpc::UnsupportedFunction);
    QCOMPARE(codeOf([&] { client->invoke(QStringLiteral("refuse"), intValue(1), result, true); }),
             tiv::rpc::ExecutionCancelled);
    // A parameter the function cannot read, and a result the caller cannot read.
    QCOMPARE(codeOf([&] { client->invoke(QStringLiteral("increment"), tiv::rpc::serialization::Serializable::empty, result, true); }),
             tiv::rpc::WrongDataFormat);
    QCOMPARE(codeOf([&] {
                 client->invoke(QStringLiteral("increment"), intValue(1),
                                QSharedPointer<tiv::rpc::serialization::VersionInfo>::create(), true);
             }),
             tiv::rpc::WrongDataFormat);

    client->setMsTimeout(300);
    QCOMPARE(codeOf([&] { client->invoke(QStringLiteral("stall"), intValue(3), result, true); }),
             tiv::rpc::ExecutionTimeout);
    host.functions.release.release();
    client->setMsTimeout(5000);
    client->invoke(QStringLiteral("increment"), intValue(1), result, true);
    QCOMPARE(result->value, 2);
}

void tst_ClientServer::nonBlockingCall()
{
    QFETCH(Transport, transport);
    ServerHost host(0, {QStringLiteral("a")});
    QVERIFY(host.isListening());
    auto client = newClient(transport, host.port(), QStringLiteral("caller"));
    QVERIFY(connectClient(*client));
    const auto notifier = QSharedPointer<NotifierRecorder>::create();
    client->registerNotifier(QStringLiteral("increment"), notifier);
    client->invoke(QStringLiteral("increment"), intValue(1), QSharedPointer<Primitive<int>>::create(), false);
    client->invoke(QStringLiteral("increment"), intValue(2), QSharedPointer<Primitive<int>>::create(), false);
    QTRY_COMPARE(notifier->values, QList<int>({2, 3}));
    QCOMPARE(notifier->codes, QList<ErrorCode>({tiv::rpc::NoError, tiv::rpc::NoError}));
}

void tst_ClientServer::reconnectsToServerThatNumbersChannelsDifferently()
{
    QFETCH(Transport, transport);
    std::unique_ptr<ServerHost> host(new ServerHost(0, {QStringLiteral("a"), QStringLiteral("b")}));
    QVERIFY(host->isListening());
    const quint16 port = host->port();

    auto client = newClient(transport, port, QStringLiteral("c"));
    client->setAutoReconnectEnabled(true, 100);
    Recorder<int> a, b;
    client->registerTopicListener(QStringLiteral("a"), a.listener());
    client->registerTopicListener(QStringLiteral("b"), b.listener());
    QVERIFY(connectClient(*client));
    settle(*client);
    host->publish(QStringLiteral("a"), 1);
    host->publish(QStringLiteral("b"), 2);
    QTRY_COMPARE(a.values, QList<int>{1});
    QTRY_COMPARE(b.values, QList<int>{2});

    // The server goes away and a new one comes up on the same port, with its channels in another order.
    QSignalSpy lost(client.get(), &Client::disconnected);
    QSignalSpy connected(client.get(), &Client::connected);
    host.reset();
    QVERIFY(lost.wait(10000));
    host.reset(new ServerHost(port, {QStringLiteral("b"), QStringLiteral("extra"), QStringLiteral("a")}));
    QVERIFY(host->isListening());
    QVERIFY(connected.wait(20000));
    settle(*client);
    host->publish(QStringLiteral("a"), 3);
    host->publish(QStringLiteral("b"), 4);
    QTRY_COMPARE(a.values, QList<int>({1, 3}));
    QTRY_COMPARE(b.values, QList<int>({2, 4}));
    client->publishTopic(QStringLiteral("a"), intValue(5));
    QTRY_COMPARE(a.values, QList<int>({1, 3, 5}));
    QCOMPARE(b.values, QList<int>({2, 4}));
}

QTEST_GUILESS_MAIN(tst_ClientServer)
#include "tst_clientserver.moc"
