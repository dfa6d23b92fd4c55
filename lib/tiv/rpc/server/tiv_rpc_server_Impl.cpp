/*
 * Runs the listening side of the server: a TCP server and, on request, a local one, whose new
 * sockets each get a ServerThread kept in m_connections. Requests to listen, close or disconnect
 * arrive as events and run in this object's thread. What a connection receives comes back as
 * signals: values and calls are handled directly in the connection's thread, while greetings, HTTP
 * requests and custom requests take a hop to this one. Values are stored in the configuration and
 * passed on to the connections; answers find their connection again by its handle.
 */
#include "tiv/rpc/server/tiv_rpc_server_Impl.h"

#include "tiv/rpc/server/tiv_rpc_server_Server.h"
#include "tiv/rpc/server/tiv_rpc_server_ServerThread.h"
#include "tiv/rpc/tiv_rpc_configuration_Configuration.h"
#include "tiv/rpc/tiv_rpc_messages_Configuration.h"
#include "tiv/rpc/tiv_rpc_messages_Topic.h"

#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <limits>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

namespace tiv {
namespace rpc {
namespace server {

namespace {
constexpr int defaultPort = 9280;
// A live server answers a connection attempt at once; this only bounds a server that is stuck.
constexpr int staleProbeTimeoutMs = 1000;

// Qt listens with a backlog of 50: a burst of connections beyond it loses its SYNs, which clients send again
// only a second later. Listening again on the descriptor asks for more; the system cuts a larger request down
// to its own maximum.
void takeSystemMaximumBacklog(qintptr descriptor)
{
#ifdef Q_OS_UNIX
    if (descriptor >= 0)
        ::listen(int(descriptor), std::numeric_limits<int>::max());
#else
    Q_UNUSED(descriptor);
#endif
}

// Gives the publisher in the byte form that goes between topic header and value. The replay of a
// stored value needs it, since the item hands out its publisher as a ClientInfo.
QByteArray serialized(const ClientInfo &info)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << info;
    return bytes;
}
} // namespace

Impl::Impl(configuration::Configuration *configuration, const QString &greeting, QObject *parent)
    : QObject(parent)
    , m_tcpServer(new QTcpServer(this))
    , m_localServer(new QLocalServer(this))
    , m_configuration(configuration)
{
    setObjectName(QStringLiteral("tiv::rpc::server::Impl"));
    // Encoded ahead, so a client that becomes ready is sent finished bytes;
    // on_configuration_changed() replaces them when the configuration changes.
    m_configurationFrame = messages::Configuration::encode(*configuration);
    setGreeting(greeting);
    connect(configuration, &configuration::Configuration::changed, this, &Impl::on_configuration_changed);
    connect(m_tcpServer, &QTcpServer::newConnection, this, &Impl::on_tcpServer_newConnection, Qt::DirectConnection);
    connect(m_localServer, &QLocalServer::newConnection, this, &Impl::on_localServer_newConnection,
            Qt::DirectConnection);
}

Impl::~Impl()
{
    // The threads have to be at their end before they are deleted, and this call waits for that.
    // Their queued finish notices, which would otherwise remove and delete them, no longer reach
    // an object that is being destroyed, so the list is emptied here.
    disconnectAllClients();
    QMutexLocker lock(&m_connectionsLock);
    qDeleteAll(m_connections);
    m_connections.clear();
}

void Impl::setGreeting(const QString &greeting)
{
    QMutexLocker lock(&m_greetingLock);
    // The line feed comes first and the carriage return second. The client's reader ends the line
    // at the line feed and skips exactly one byte after it; in the usual order the carriage return
    // would become part of the greeting and the skipped byte would be the first one of the
    // configuration frame.
    m_greeting = greeting.toLatin1() + QByteArrayLiteral("\x0A\x0D");
}

int Impl::numClientsConnected() const
{
    // Counts under the list lock, since other threads may ask too. The list can be longer than the
    // result, because a thread is in it from before its start until its finish notice has been
    // handled.
    QMutexLocker lock(&m_connectionsLock);
    return int(std::count_if(m_connections.cbegin(), m_connections.cend(),
                             [](const ServerThread *thread) { return thread->isConnected(); }));
}

void Impl::customEvent(QEvent *event)
{
    switch (int(event->type())) {
    case ListenEventType:
        listen(*static_cast<ListenEvent *>(event));
        break;
    case CloseEventType:
        close();
        break;
    case DisconnectAllClientsEventType:
        disconnectAllClients();
        break;
    case DisconnectClientEventType: {
        const auto *request = static_cast<DisconnectClientEvent *>(event);
        disconnectClient(request->peerAddress, request->peerPort);
        break;
    }
    default:
        QObject::customEvent(event);
        break;
    }
}

void Impl::listen(const ListenEvent &request)
{
    // A request that comes while either server listens leaves the port and the time settings as
    // they were.
    if (m_tcpServer->isListening() || m_localServer->isListening()) {
        emit numClientsConnectedChanged(0);
        emit listenIgnored();
        return;
    }
    m_config = request.config;
    // Only -1 stands for the default port; other negative numbers are refused below. So is 70000,
    // which the cast to quint16 would otherwise turn into 4464. Port 0 passes and lets the system
    // choose.
    const int port = request.port == -1 ? defaultPort : request.port;
    if (port < 0 || port > 0xFFFF) {
        emit serverError(QAbstractSocket::SocketAddressNotAvailableError, QStringLiteral("Invalid port %1").arg(port));
        emit numClientsConnectedChanged(0);
        return;
    }
    if (!m_tcpServer->listen(QHostAddress::Any, quint16(port))) {
        emit serverError(m_tcpServer->serverError(), m_tcpServer->errorString());
        emit numClientsConnectedChanged(0);
        return;
    }
    takeSystemMaximumBacklog(m_tcpServer->socketDescriptor());
    // Named after the port really bound, so a server started on port 0 can be found by its port.
    if (request.localIPCEnabled
        && !listenLocally(QStringLiteral("__TIV__RPC__%1__").arg(m_tcpServer->serverPort()))) {
        // Both servers run or neither does: without its local server the TCP server is closed
        // again, before the failure is reported.
        m_tcpServer->close();
        emit serverError(m_localServer->serverError(), m_localServer->errorString());
        emit numClientsConnectedChanged(0);
        return;
    }
    if (request.localIPCEnabled)
        takeSystemMaximumBacklog(m_localServer->socketDescriptor());
    // Read back from the server, because it differs from the requested port when that was 0.
    m_serverPort = m_tcpServer->serverPort();
    m_listening = true;
    emit listening();
    emit numClientsConnectedChanged(0);
}

bool Impl::listenLocally(const QString &name)
{
    // Tries the name first and looks for a stale file only when it is taken. After a crash on Unix
    // the socket file can remain: the first attempt fails, the probe finds nobody, the file is
    // removed and the second attempt succeeds. If the probe does connect, no second attempt is
    // made, so the caller still reads the address-in-use error from m_localServer.
    if (m_localServer->listen(name))
        return true;
    if (m_localServer->serverError() != QAbstractSocket::AddressInUseError)
        return false;
    // The name is taken. Only a socket file nobody answers on is stale and may be removed.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(staleProbeTimeoutMs)) {
        probe.abort();
        return false;
    }
    QLocalServer::removeServer(name);
    return m_localServer->listen(name);
}

void Impl::close()
{
    // Clients are sent away before the servers close. This runs in the thread that also takes new
    // connections, so none is added in between. With nothing listening, the fields are reset and
    // closed() is emitted all the same.
    if (m_tcpServer->isListening()) {
        disconnectAllClients();
        m_tcpServer->close();
        m_localServer->close();
    }
    m_listening = false;
    m_serverPort = 0;
    emit closed();
}

void Impl::disconnectAllClients()
{
    // Connection threads may need the list lock (and the engine's locks) until they have ended,
    // so none is held while waiting. Only this thread adds to or removes from the list.
    QList<ServerThread *> connections;
    {
        QMutexLocker lock(&m_connectionsLock);
        connections = m_connections;
    }
    // All threads are told to leave their event loops before the first wait, so they wind down
    // side by side: ten threads that need a second each take about one second, not ten. The list
    // keeps them until their finish notices arrive.
    for (ServerThread *thread : qAsConst(connections))
        thread->exit();
    for (ServerThread *thread : qAsConst(connections))
        thread->wait();

    {
        // Server-side listeners stay subscribed.
        const ClientInfo serverInfo = Server::serverInfo();
        QMutexLocker lock(m_configuration->mutex());
        // The loop goes over a list of ids taken beforehand and changes only the registrations of
        // each item. A client whose thread has ended must not stay registered, so each item is
        // cleared and the server's own entry put back if it was there.
        const QList<unsigned int> ids = m_configuration->ids();
        for (unsigned int id : ids) {
            const bool serverListens = m_configuration->isClientRegistered(id, serverInfo);
            m_configuration->clearRegisteredClients(id);
            if (serverListens)
                m_configuration->addRegisteredClient(id, serverInfo);
        }
    }
    emit numClientsConnectedChanged(0);
}

void Impl::disconnectClient(const QHostAddress &peerAddress, quint16 peerPort)
{
    // exit() only asks the thread to leave its event loop and returns at once, so holding the list
    // lock here blocks nobody for long. Removal and deletion follow with the finish notice.
    // Address and port must both match, as several clients may share an address.
    QMutexLocker lock(&m_connectionsLock);
    for (ServerThread *thread : qAsConst(m_connections)) {
        const ClientInfo peer = thread->peer();
        if (peer.address == peerAddress && peer.port == int(peerPort))
            thread->exit();
    }
}

void Impl::on_tcpServer_newConnection()
{
    emit log(QStringLiteral("new TCP connection"), 1);
    // Takes sockets until none is pending, so connections that came in together are all served by
    // one call.
    while (QTcpSocket *socket = m_tcpServer->nextPendingConnection())
        startConnection(new ServerThread(this, socket, m_config));
}

void Impl::on_localServer_newConnection()
{
    emit log(QStringLiteral("new local connection"), 1);
    while (QLocalSocket *socket = m_localServer->nextPendingConnection())
        startConnection(new ServerThread(this, socket, m_config));
}

void Impl::startConnection(ServerThread *thread)
{
    {
        // Entered in the list before the thread starts, so that answers and publications can find
        // the connection from its first moment on.
        QMutexLocker lock(&m_connectionsLock);
        m_connections.append(thread);
    }
    // Queued, because the slot deletes the thread object, and finished() is emitted by the very
    // thread that is ending. The deletion has to happen in this object's thread instead.
    connect(thread, &QThread::finished, this, &Impl::on_serverThread_finished, Qt::QueuedConnection);
    connect(thread, &ServerThread::connected, this, &Impl::on_serverThread_connected, Qt::QueuedConnection);
    connect(thread, &ServerThread::disconnected, this, &Impl::on_serverThread_disconnected, Qt::QueuedConnection);
    // These run in the connection's thread. Values and calls are handed on from there, without a stop in the
    // engine thread: one thread hop less per value and per call.
    connect(thread, &ServerThread::topicReceived, this, &Impl::on_serverThread_topicReceived, Qt::DirectConnection);
    connect(thread, &ServerThread::rpcRequestReceived, this, &Impl::on_serverThread_rpcRequestReceived,
            Qt::DirectConnection);
    connect(thread, &ServerThread::error, this, &Impl::on_serverThread_error, Qt::DirectConnection);
    connect(thread, &ServerThread::channelRegistered, this, &Impl::on_serverThread_channelRegistered,
            Qt::DirectConnection);
    connect(thread, &ServerThread::channelUnregistered, this, &Impl::on_serverThread_channelUnregistered,
            Qt::DirectConnection);
    // With the default connection type, a signal emitted in the connection's thread is queued to
    // this object's thread, in order with the notices above.
    connect(thread, &ServerThread::rpcClientReady, this, &Impl::on_serverThread_rpcClientReady);
    connect(thread, &ServerThread::httpGetRequestReceived, this, &Impl::on_serverThread_httpGetRequestReceived);
    connect(thread, &ServerThread::customRequestReceived, this, &Impl::on_serverThread_customRequestReceived);
    connect(thread, &ServerThread::log, this, &Impl::log);
    // Started last, so that no signal of the new thread is emitted before its slot is connected.
    thread->start();
}

void Impl::on_serverThread_finished()
{
    auto *thread = static_cast<ServerThread *>(sender());
    {
        // Taken off the list before it is deleted: whoever walks the list under the lock therefore
        // never meets a deleted thread. The lock is released first, as numClientsConnected() takes
        // it again.
        QMutexLocker lock(&m_connectionsLock);
        m_connections.removeOne(thread);
    }
    delete thread;
    emit numClientsConnectedChanged(numClientsConnected());
}

void Impl::on_serverThread_connected(const ClientInfo &peer)
{
    emit clientConnected(peer);
    emit numClientsConnectedChanged(numClientsConnected());
}

void Impl::on_serverThread_disconnected(const ClientInfo &peer, const QList<unsigned int> &channels)
{
    emit clientDisconnected(peer, channels);
}

void Impl::on_serverThread_error(QAbstractSocket::SocketError error, const QString &errorString)
{
    emit clientError(error, errorString);
}

void Impl::on_serverThread_rpcRequestReceived(ServerThread *thread, const QString &name, quint32 seqNum,
                                              const QByteArray &param, const ClientInfo &peer)
{
    // The handle is passed on and not the pointer, because the answer may come after the
    // connection has ended. sendRPCResponse() looks the handle up in the list.
    emit rpcRequestReceived(name, seqNum, param, thread->handle(), peer);
}

void Impl::on_serverThread_topicReceived(unsigned int id, const ClientInfo &source, const QByteArray &serSource,
                                         const QByteArray &value)
{
    bool enqueued = false;
    {
        // The check, the store and the reading of the queueing flag share one lock, so the item
        // cannot change between them and the reference is not used after its release. A refused
        // value is dropped without a signal.
        QMutexLocker lock(m_configuration->mutex());
        if (!acceptsClientPublication(id))
            return;
        configuration::Item &item = m_configuration->itemRef(id);
        item.setData(value, source);
        enqueued = item.isEnqueued();
    }
    publishTopic(id, messages::Topic::encode(id, serSource.size(), value.size()), serSource, value, enqueued);
    emit topicReceived(id, source, serSource, value);
}

bool Impl::acceptsClientPublication(unsigned int id) const
{
    // The caller holds the configuration lock. An id that is not in the configuration is refused,
    // since there is no item to store its value in.
    if (!m_configuration->contains(id) || m_configuration->itemRef(id).isServerOnly())
        return false;
    // A notice on a local twin publishes on its topic, so the topic's own rule applies.
    const unsigned int topicId = id & ~configuration::LocalChannelFlag;
    return !(id & configuration::LocalChannelFlag) || !m_configuration->contains(topicId) ||
           !m_configuration->itemRef(topicId).isServerOnly();
}

void Impl::on_serverThread_channelRegistered(ServerThread *thread, unsigned int id)
{
    {
        // Subscribing and replaying the stored value happen under the configuration lock, which a
        // publication holds while it stores its value and hands it to the subscribers: a value is
        // either replayed or sent to this subscriber, never both, and never overtaken by an older one.
        QMutexLocker lock(m_configuration->mutex());
        // When addChannel() returns false, nothing is replayed and no registration is announced.
        if (!thread->addChannel(id))
            return;
        if (m_configuration->contains(id)) {
            const configuration::Item &item = m_configuration->itemRef(id);
            // An item that has never been given a value has nothing to replay; the subscription
            // stands all the same. The replay goes to this connection alone.
            if (item.isInitialized()) {
                ClientInfo publisher;
                const QByteArray data = item.data(&publisher);
                const QByteArray serPublisher = serialized(publisher);
                thread->publishTopic(id, messages::Topic::encode(id, serPublisher.size(), data.size()),
                                     serPublisher, data, item.isEnqueued());
            }
        }
    }
    // Emitted after the lock is released, so a receiver may use the configuration itself.
    emit channelRegistered(id, thread->peer());
}

void Impl::on_serverThread_channelUnregistered(ServerThread *thread, unsigned int id)
{
    emit channelUnregistered(id, thread->peer());
}

void Impl::on_serverThread_rpcClientReady(ServerThread *thread)
{
    {
        // The greeting has to go out before the configuration frame, because the client first
        // reads a text line and would take the bytes of a frame for it. The inner block releases
        // the greeting lock early, so the two locks are never held together here.
        QMutexLocker lock(&m_greetingLock);
        thread->sendGreeting(m_greeting);
    }
    QMutexLocker lock(&m_configurationFrameLock);
    thread->sendConfiguration(m_configurationFrame);
}

void Impl::on_serverThread_httpGetRequestReceived(ServerThread *thread, const QString &request, const QString &host,
                                                  const ClientInfo &peer)
{
    // The thread is still alive: its finish notice is queued behind this one.
    emit httpGetRequestReceived(request, host, thread->handle(), peer);
}

void Impl::on_serverThread_customRequestReceived(ServerThread *thread, const QByteArray &request,
                                                 const ClientInfo &peer)
{
    emit customRequestReceived(request, thread->handle(), peer);
}

void Impl::on_configuration_changed()
{
    // Encoded before either lock is taken, and stored before it is sent round. A connection that
    // fetched the old frame just before is already in the list and gets the new one from the loop
    // below.
    const QByteArray frame = messages::Configuration::encode(*m_configuration);
    {
        QMutexLocker lock(&m_configurationFrameLock);
        m_configurationFrame = frame;
    }
    QMutexLocker lock(&m_connectionsLock);
    for (ServerThread *thread : qAsConst(m_connections))
        thread->sendConfiguration(frame);
}

void Impl::publishTopic(unsigned int id, const QByteArray &header, const QByteArray &serSource, const QByteArray &data,
                        bool enqueued)
{
    // The lock keeps each thread object alive while it is called. Header, publisher and value are
    // encoded once by the caller and shared by all connections, so a further subscriber costs no
    // further encoding.
    QMutexLocker lock(&m_connectionsLock);
    for (ServerThread *thread : qAsConst(m_connections))
        thread->publishTopic(id, header, serSource, data, enqueued);
}

void Impl::publishTopicToLocalSubscribers(unsigned int id, const QByteArray &header, const QByteArray &serSource,
                                          const QByteArray &data, bool enqueued)
{
    QMutexLocker lock(&m_connectionsLock);
    for (ServerThread *thread : qAsConst(m_connections))
        thread->publishTopicToLocalSubscriber(id, header, serSource, data, enqueued);
}

// Finds the connection by its handle and calls send with the list lock held, so the thread cannot
// be deleted during the call; send must therefore not take that lock itself. Without a match the
// answer is dropped silently, which is the normal end of a call whose client has left meanwhile.
template <typename Send>
void Impl::answer(quintptr receiver, Send send)
{
    QMutexLocker lock(&m_connectionsLock);
    for (ServerThread *thread : qAsConst(m_connections)) {
        if (thread->handle() == receiver) {
            send(thread);
            return;
        }
    }
}

void Impl::sendRPCResponse(const QByteArray &frame, quintptr receiver)
{
    // Capturing by reference is enough, since answer() runs the lambda before it returns and keeps
    // no copy.
    answer(receiver, [&](ServerThread *thread) { thread->sendRPCResponse(frame); });
}

void Impl::sendHTTPResponse(const QString &header, const QByteArray &page, quintptr receiver)
{
    answer(receiver, [&](ServerThread *thread) { thread->sendHTTPResponse(header, page); });
}

void Impl::sendCustomRequestResponse(const QByteArray &response, quintptr receiver)
{
    answer(receiver, [&](ServerThread *thread) { thread->sendCustomRequestResponse(response); });
}

} // namespace server
} // namespace rpc
} // namespace tiv
