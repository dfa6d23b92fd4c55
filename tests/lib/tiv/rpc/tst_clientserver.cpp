/*
 * Runs real Client objects against a server in the same process, once over TCP and once over a
 * local socket. The tests build a ServerHost, create clients with newClient(), connect them and
 * check what recorders and notifiers receive. A listener may be registered before or after
 * connecting, but a test that publishes right afterwards calls settle() first, so that the
 * subscription is known to the server. Deliveries arrive asynchronously and are polled for;
 * blocking calls are checked at once.
 */
#include <QtTest>

#include "tivtest_ServerHost.h"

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

using namespace tivtest;

namespace {

enum Transport { Tcp, Local };

// Returns a configured client that is not yet connected, so the caller can register listeners or
// enable reconnecting first.
std::unique_ptr<Client> newClient(Transport transport, quint16 port, const QString &name)
{
    std::unique_ptr<Client> client(new Client);
    client->setName(name);
    client->setLocalIPCEnabled(transport == Local);
    // The address is the same for both transports; the port also identifies the server when the
    // local socket is used.
    client->setAddress(QStringLiteral("127.0.0.1:%1").arg(port));
    return client;
}

bool connectClient(Client &client)
{
    // Created before the connection attempt, so that a fast connection is not missed. The result
    // is false after ten seconds without the signal.
    QSignalSpy connected(&client, &Client::connected);
    client.connectToServer();
    return connected.wait(10000);
}

// A round trip: the server reads a connection's frames in order, so the subscriptions sent before it are in.
void settle(Client &client)
{
    client.getServerVersion();
}

} // namespace

// Lets a data column have the type Transport, as addColumn and QFETCH need a registered type.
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
    // Each _data function ends up here, so a test that uses these rows has to fetch the column
    // "transport".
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
    // Port 0 asks for a free port, which the clients then read from host.port().
    ServerHost host(0, {QStringLiteral("a"), QStringLiteral("b")});
    QVERIFY(host.isListening());

    // Several subscribers, one publisher among them.
    std::vector<std::unique_ptr<Client>> clients;
    std::vector<std::unique_ptr<Recorder<int>>> recorders;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(newClient(transport, host.port(), QStringLiteral("client%1").arg(i)));
        recorders.emplace_back(new Recorder<int>);
        // Registered before the connection exists: the client keeps the listener and subscribes
        // once it is connected.
        clients.back()->registerTopicListener(QStringLiteral("b"), recorders.back()->listener());
        QVERIFY(connectClient(*clients.back()));
        QVERIFY(clients.back()->isTopicListenerRegistered(QStringLiteral("b")));
    }
    // The connected signal does not say that the server has read the subscriptions. Without this
    // round trip the value below could be published too early for some clients.
    for (auto &client : clients)
        settle(*client);
    // The publisher is also a subscriber and gets its own value back through the server.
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
    // Were 9 to reach a recorder, the exact lists compared here and further down would no longer
    // match.
    host.publish(QStringLiteral("a"), 9);
    for (auto &recorder : recorders)
        QTRY_COMPARE(recorder->values, QList<int>({7, 8}));

    // After unsubscribing, a client receives nothing more.
    clients.back()->unregisterTopicListener(QStringLiteral("b"));
    // The request to unsubscribe has to be read by the server before 10 is published, or the last
    // client could still get it.
    settle(*clients.back());
    host.publish(QStringLiteral("b"), 10);
    // The first client's copy of 10 shows that the server has sent the value out. The pause after
    // it gives a wrong copy time to reach the last client.
    QTRY_COMPARE(recorders.front()->values, QList<int>({7, 8, 10}));
    QTest::qWait(200);
    QCOMPARE(recorders.back()->values, QList<int>({7, 8}));
}

void tst_ClientServer::permanentValueIsReplayedToNewSubscriber()
{
    QFETCH(Transport, transport);
    ServerHost host(0, {QStringLiteral("a")});
    QVERIFY(host.isListening());
    // Published before the client exists, so the value can only reach it from the server's store.
    host.publish(QStringLiteral("kept"), 5);
    auto client = newClient(transport, host.port(), QStringLiteral("late"));
    QVERIFY(connectClient(*client));
    Recorder<int> recorder;
    // Registered on an open connection this time, which makes the client subscribe at once.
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
    // The first set comes without any change on the topic and is empty, as the watcher listens to
    // the twin only.
    QTRY_COMPARE(sets.values.size(), 1);
    QVERIFY(sets.values.last().isEmpty());

    auto subscriber = newClient(transport, host.port(), QStringLiteral("subscriber"));
    Recorder<int> values;
    subscriber->registerTopicListener(QStringLiteral("a"), values.listener());
    QVERIFY(connectClient(*subscriber));
    // Waiting for each set in turn keeps the states apart: empty, one subscriber, empty again.
    QTRY_COMPARE(sets.values.size(), 2);
    const ClientInfoSet expected{ClientInfo(subscriber->localAddress(), subscriber->localPort())};
    QCOMPARE(sets.values.last(), expected);

    // Destroying the client closes its connection, and the server then takes it out of the set.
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
    // The client's own call reports the refusal, so the caller learns of it directly.
    QCOMPARE(codeOf([&] { client->publishTopic(QStringLiteral("fromServer"), intValue(1)); }), tiv::rpc::AccessDenied);
    settle(*client);
    // The list holds 2 alone, so the refused 1 was not delivered either.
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

    // The caller owns the result object and the call fills it. With true as the last argument,
    // invoke() blocks, so the value can be read as soon as it returns.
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
    // The server's part succeeds here: the function returns 2, but those bytes do not form a
    // VersionInfo, so the error arises while the answer is read.
    QCOMPARE(codeOf([&] {
                 client->invoke(QStringLiteral("increment"), intValue(1),
                                QSharedPointer<tiv::rpc::serialization::VersionInfo>::create(), true);
             }),
             tiv::rpc::WrongDataFormat);

    // Shortened so that the stalled call gives up quickly.
    client->setMsTimeout(300);
    QCOMPARE(codeOf([&] { client->invoke(QStringLiteral("stall"), intValue(3), result, true); }),
             tiv::rpc::ExecutionTimeout);
    // Lets the stalled function finish. Its late answer belongs to a call already given up and
    // must not be taken for the answer to the next one.
    host.functions.release.release();
    client->setMsTimeout(5000);
    client->invoke(QStringLiteral("increment"), intValue(1), result, true);
    // The object still held 42 from the first call, so 2 shows that this call filled it.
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
    // A non-blocking call returns before its answer is there. The notifier registered under the
    // function's name receives it.
    client->registerNotifier(QStringLiteral("increment"), notifier);
    client->invoke(QStringLiteral("increment"), intValue(1), QSharedPointer<Primitive<int>>::create(), false);
    client->invoke(QStringLiteral("increment"), intValue(2), QSharedPointer<Primitive<int>>::create(), false);
    // The answers come in the order of the calls: 1 + 1 = 2, then 2 + 1 = 3.
    QTRY_COMPARE(notifier->values, QList<int>({2, 3}));
    QCOMPARE(notifier->codes, QList<ErrorCode>({tiv::rpc::NoError, tiv::rpc::NoError}));
}

void tst_ClientServer::reconnectsToServerThatNumbersChannelsDifferently()
{
    QFETCH(Transport, transport);
    // Held by pointer so that the server can be destroyed and replaced in the middle of the test.
    std::unique_ptr<ServerHost> host(new ServerHost(0, {QStringLiteral("a"), QStringLiteral("b")}));
    QVERIFY(host->isListening());
    // The second server must take the same port, as the client reconnects to the address it was
    // given.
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
    // Both spies are set up before the server goes away, so neither the loss nor a quick
    // reconnection is missed.
    QSignalSpy connected(client.get(), &Client::connected);
    host.reset();
    QVERIFY(lost.wait(10000));
    // "a" moves from first to third place and "b" from second to first. A client that kept its old
    // channel numbers would mix the topics up.
    host.reset(new ServerHost(port, {QStringLiteral("b"), QStringLiteral("extra"), QStringLiteral("a")}));
    QVERIFY(host->isListening());
    QVERIFY(connected.wait(20000));
    // The client subscribes again by itself after reconnecting; the round trip makes sure the
    // server has read that.
    settle(*client);
    host->publish(QStringLiteral("a"), 3);
    host->publish(QStringLiteral("b"), 4);
    QTRY_COMPARE(a.values, QList<int>({1, 3}));
    QTRY_COMPARE(b.values, QList<int>({2, 4}));
    // The other direction: the client must also publish under the new number of "a".
    client->publishTopic(QStringLiteral("a"), intValue(5));
    QTRY_COMPARE(a.values, QList<int>({1, 3, 5}));
    QCOMPARE(b.values, QList<int>({2, 4}));
}

QTEST_GUILESS_MAIN(tst_ClientServer)
#include "tst_clientserver.moc"
