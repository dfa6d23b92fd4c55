/*
 * Checks how the server keeps its list of connected clients and what it logs about them. Protocol
 * clients connect to a hosted server, and watchers collect the lists published on the
 * connected-clients topic, either through a client's signal or through a listener registered in
 * the server itself. Most steps are asynchronous, so the tests wait with QTRY macros before they
 * compare. One test feeds the connect and disconnect slots of a bare Server directly, which lets
 * it use made-up ports and names.
 */
#include <QtTest>

#include "serverfixture.h"

using namespace servertest;
using tiv::rpc::ClientInfo;
using ClientList = QVector<ClientInfo>;

namespace {

const QHostAddress localHost(QStringLiteral("127.0.0.1"));

// Builds the entry by which a test client is expected in a list: loopback address plus the
// client's own local port, without the client's name.
ClientInfo infoOf(const Client &client)
{
    return ClientInfo(localHost, client.localPort());
}

/// The client lists that a protocol client receives on the server-only topic of connected clients.
class ClientListWatcher
{
public:
    explicit ClientListWatcher(Client &client)
    {
        // The signal is connected before the topic is enabled, so the first list cannot be missed.
        // The context object ends the connection when the watcher goes; being declared after the
        // lists, it is destroyed before them.
        QObject::connect(&client, &Client::clients_connected_changed, &m_context,
                         [this](const ClientList &clients) { lists << clients; });
        client.set_tiv_korvella_rpc_clients_connected_enabled(true);
    }

    QList<ClientList> lists;

private:
    QObject m_context;
};

/// The client lists as the server's own listener of that topic receives them.
class ServerSideWatcher
{
public:
    explicit ServerSideWatcher(Server &server)
    {
        // The listener wraps a pointer to this watcher and its published() method, so lists arrive
        // without any network client.
        server.registerTopicListener(
            QStringLiteral("tiv_korvella_rpc_clients_connected"),
            QSharedPointer<tiv::rpc::TopicListenerBase>(
                new tiv::rpc::detail::TopicListener<ServerSideWatcher, tiv::rpc::serialization::Primitive<ClientList>>(
                    this, &ServerSideWatcher::published)));
    }

    QList<ClientList> lists;

private:
    // Publisher and error code are ignored, so a call adds one entry whatever they say.
    void published(const tiv::rpc::serialization::Primitive<ClientList> &list, const ClientInfo &, tiv::rpc::ErrorCode)
    {
        lists << list.value;
    }
};

} // namespace

// The list of connected clients, the function that drops one, client names and the server's log lines.
class tst_ServerClients : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void listFollowsConnectsAndDisconnects();
    void disconnectClientDropsExactlyTheNamedClient();
    void disconnectionMatchesAddressAndPortOnly();
    void clientNames();
    void listeningLogsTheBoundPort();
};

void tst_ServerClients::initTestCase()
{
    registerSignalTypes();
    // The list type must be known to the meta-object system by its run-time name, so that signals
    // can carry it through queued connections.
    qRegisterMetaType<ClientList>();
}

void tst_ServerClients::listFollowsConnectsAndDisconnects()
{
    PeerServer host;
    const auto watcherClient = connectedClient(host.address(), "watcher");
    QVERIFY(watcherClient);
    ClientListWatcher watcher(*watcherClient);
    // Waiting for the first list fixes the starting point; the exact count at the end depends on
    // it.
    QTRY_COMPARE(watcher.lists.size(), 1);
    QCOMPARE(watcher.lists.last(), ClientList{infoOf(*watcherClient)});

    auto alpha = connectedClient(host.address(), "alpha");
    QVERIFY(alpha);
    const ClientInfo alphaInfo = infoOf(*alpha);
    const auto beta = connectedClient(host.address(), "beta");
    QVERIFY(beta);
    // The lists keep the order of connection: watcher, alpha, beta.
    QTRY_COMPARE(watcher.lists.last(), ClientList({infoOf(*watcherClient), alphaInfo, infoOf(*beta)}));

    // Destroying the client object ends its connection, and the server has to notice that by
    // itself.
    alpha.reset();
    QTRY_COMPARE(watcher.lists.last(), ClientList({infoOf(*watcherClient), infoOf(*beta)}));
    // One list for the subscription, one for alpha, one for beta and one for alpha's leaving:
    // four, with no extra publication.
    QCOMPARE(watcher.lists.size(), 4);
}

void tst_ServerClients::disconnectClientDropsExactlyTheNamedClient()
{
    using namespace tiv::rpc::serialization;
    QStringList log;
    QObject context;
    // The log is connected in the set-up callback, before any client connects.
    PeerServer host([&](Server &server) {
        QObject::connect(&server, &Server::log, &context, [&](const QString &line) { log << line; });
    });
    const auto alpha = connectedClient(host.address(), "alpha");
    const auto beta = connectedClient(host.address(), "beta");
    QVERIFY(alpha && beta);
    // Taken while alpha is still connected, because its port is needed for the request and for the
    // log line after the drop.
    const ClientInfo alphaInfo = infoOf(*alpha);
    QSignalSpy alphaLost(alpha.get(), &Client::is_disconnected);
    QSignalSpy betaLost(beta.get(), &Client::is_disconnected);

    // Same address, the other client's port: only that one goes.
    const auto request = QSharedPointer<tiv_korvella_rpc_disconnect_client_t>::create();
    request->address->value = localHost;
    request->port->value = alphaInfo.port;
    QVERIFY(remoteCall<Primitive<bool>>(*beta, "tiv_korvella_rpc_disconnect_client", request).value);
    // The signal may already have arrived while the remote call was waiting for its answer; wait()
    // alone would then wait for a second one and fail.
    QVERIFY(!alphaLost.isEmpty() || alphaLost.wait());
    QTRY_VERIFY(log.contains(QStringLiteral("Client disconnected alpha 127.0.0.1:%1").arg(alphaInfo.port)));

    // The stored list that a new subscriber gets first may be followed by the one still on its way.
    ClientListWatcher watcher(*beta);
    // last() must not be called on an empty list, so an empty ClientList stands in until something
    // has arrived.
    QTRY_COMPARE(watcher.lists.isEmpty() ? ClientList() : watcher.lists.last(), ClientList{infoOf(*beta)});

    // Nobody there: still true, and nobody else goes.
    request->port->value = 1;
    QVERIFY(remoteCall<Primitive<bool>>(*beta, "tiv_korvella_rpc_disconnect_client", request).value);
    QVERIFY(beta->isConnected());
    QCOMPARE(betaLost.size(), 0);
}

void tst_ServerClients::disconnectionMatchesAddressAndPortOnly()
{
    Server server;
    ServerSideWatcher watcher(server);
    LogRecorder log(&server);
    const ClientInfo first(localHost, 4000, "first");
    const ClientInfo second(localHost, 4001, "second");

    // The slots are called directly. The lists go {first}, {first, second}, then unchanged for the
    // stranger, then {second}.
    server.on_clientConnected(first);
    server.on_clientConnected(second);
    // An unknown client removes nothing, but the list is still published and the line still
    // logged.
    server.on_clientDisconnected(ClientInfo(localHost, 4002, "stranger"));
    // Address and port are those of "first", so that entry goes although the name differs.
    server.on_clientDisconnected(ClientInfo(localHost, 4000, "renamed"));

    QTRY_COMPARE(watcher.lists.size(), 4);
    QCOMPARE(watcher.lists, QList<ClientList>({ClientList{first}, ClientList{first, second}, ClientList{first, second},
                                               ClientList{second}}));
    // The logged name is the one handed to the slot, "renamed", not the stored "first". Connecting
    // logs nothing here.
    QCOMPARE(log.lines(), QStringList({"1 Client disconnected stranger 127.0.0.1:4002",
                                       "1 Client disconnected renamed 127.0.0.1:4000"}));
}

void tst_ServerClients::clientNames()
{
    PeerServer host;
    const auto alpha = connectedClient(host.address(), "alpha");
    QVERIFY(alpha);
    const quint16 port = alpha->localPort();
    const auto nameOf = [&](const QHostAddress &address, quint16 p) {
        return host.call([&](Server &server) { return server.clientName(address, p); });
    };

    // The server may learn the name a little after the client counts as connected, hence the
    // retry.
    QTRY_COMPARE(nameOf(localHost, port), QStringLiteral("alpha"));
    // The cast is needed because port + 1 is computed as an int.
    QCOMPARE(nameOf(localHost, quint16(port + 1)), QString());
    QCOMPARE(nameOf(QHostAddress(), 0), QStringLiteral("server"));
    // Even a listed client with the null address and port 0 is not named so.
    host.call([](Server &server) { server.on_clientConnected(ClientInfo(QHostAddress(), 0, "ghost")); });
    QCOMPARE(nameOf(QHostAddress(), 0), QStringLiteral("server"));
}

void tst_ServerClients::listeningLogsTheBoundPort()
{
    QStringList log;
    QObject context;
    PeerServer host([&](Server &server) {
        QObject::connect(&server, &Server::log, &context, [&](const QString &line) { log << line; });
    });
    QVERIFY(host.port() != 0);
    // The logged number must be the port really in use, which is compared with what the host
    // reports.
    QTRY_VERIFY(log.contains(QStringLiteral("Listening on port %1").arg(host.port())));

    host.call([](Server &server) { server.close(); });
    QTRY_VERIFY(log.contains(QStringLiteral("Server closed")));
}

QTEST_GUILESS_MAIN(tst_ServerClients)
#include "tst_serverclients.moc"
