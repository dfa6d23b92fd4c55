/*
 * Runs one client connection in a thread of its own: an accepted TCP or local socket is handed
 * over, wrapped in a Socket that run() creates, and served by that thread's event loop. Incoming
 * requests, topic values and subscriptions leave as signals carrying the peer's identity, while
 * other threads send by posting events to the Socket or calling its publishTopic(). start() must
 * follow construction and precede any sending. m_socketLock guards the Socket pointer, m_peerLock
 * the identity and m_channelLock the subscriptions; where locks nest, m_channelLock is the inner
 * one.
 */
#include "tiv/rpc/server/tiv_rpc_server_ServerThread.h"

#include "tiv/rpc/tiv_rpc_configuration_Configuration.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QLocalSocket>
#include <QTcpSocket>

namespace tiv {
namespace rpc {
namespace server {

namespace {
constexpr int tcpMinCustomRequestIntervalMs = 20;

// Handles are drawn from a counter instead of taken from addresses: a freed connection's address can
// come back for a new one, and an answer meant for the old peer must not reach the new.
quintptr nextHandle()
{
    static std::atomic<quintptr> last{0};
    // Pre-increment makes the first handle 1, so 0 is not handed out as a connection's handle.
    return ++last;
}

// Peers of the dual-stack listener that speak IPv4 are recorded as plain IPv4 addresses.
QHostAddress plainAddress(const QHostAddress &address)
{
    bool isIPv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIPv4);
    return isIPv4 ? QHostAddress(ipv4) : address;
}
} // namespace

ServerThread::ServerThread(QObject *parent, QIODevice *socket, const Config &config)
    : QThread(parent), m_config(config), m_handle(nextHandle())
{
    setObjectName(QStringLiteral("ServerThread"));
    // Qt refuses to move an object that has a parent, so the socket is detached first. The move
    // has to happen in the thread the socket currently lives in.
    socket->setParent(nullptr);
    socket->moveToThread(this);
}

// The delegated constructor does the handover; the typed pointer set here tells run() how to adopt
// the socket.
ServerThread::ServerThread(QObject *parent, QTcpSocket *socket, const Config &config)
    : ServerThread(parent, static_cast<QIODevice *>(socket), config)
{
    m_tcpSocket = socket;
    m_minCustomRequestIntervalMs = tcpMinCustomRequestIntervalMs;
}

ServerThread::ServerThread(QObject *parent, QLocalSocket *socket, const Config &config)
    : ServerThread(parent, static_cast<QIODevice *>(socket), config)
{
    m_localSocket = socket;
    m_local = true;
}

ServerThread::~ServerThread()
{
    // exit() only asks the event loop to end; wait() then blocks until run() has returned, because
    // a QThread must not be destroyed while running. Deleting this object from its own thread
    // would defeat the wait.
    exit();
    wait();
    emit log(QStringLiteral("ServerThread destroyed"), 1);
}

void ServerThread::start()
{
    m_customRequestClock.start();
    QThread::start(QThread::InheritPriority);
    // Waits until run() has created m_socket; otherwise a frame sent right after start() would
    // find a null pointer and be discarded.
    m_startSemaphore.acquire();
}

void ServerThread::run()
{
    {
        QMutexLocker lock(&m_socketLock);
        // Created here and not in the constructor, so that the Socket lives in this thread and
        // events posted to it are handled here.
        m_socket = new Socket(m_config);
        // This object lives in the thread that created it, so an automatic connection would queue
        // the slots there. Direct connections run them in the connection's own thread.
        connect(m_socket, &Socket::stateChanged, this, &ServerThread::on_socket_stateChanged, Qt::DirectConnection);
        connect(m_socket, &Socket::error, this, &ServerThread::on_socket_error, Qt::DirectConnection);
        connect(m_socket, &Socket::log, this, &ServerThread::log, Qt::DirectConnection);
        connect(m_socket, &Socket::rpcRequestReceived, this, &ServerThread::on_socket_rpcRequestReceived,
                Qt::DirectConnection);
        connect(m_socket, &Socket::topicReceived, this, &ServerThread::on_socket_topicReceived, Qt::DirectConnection);
        connect(m_socket, &Socket::registerChannelReceived, this, &ServerThread::on_socket_registerChannelReceived,
                Qt::DirectConnection);
        connect(m_socket, &Socket::unregisterChannelReceived, this,
                &ServerThread::on_socket_unregisterChannelReceived, Qt::DirectConnection);
        connect(m_socket, &Socket::protocolReceived, this, &ServerThread::on_socket_protocolReceived,
                Qt::DirectConnection);
        connect(m_socket, &Socket::httpGetRequestReceived, this, &ServerThread::on_socket_httpGetRequestReceived,
                Qt::DirectConnection);
        connect(m_socket, &Socket::customRequestReceived, this, &ServerThread::on_socket_customRequestReceived,
                Qt::DirectConnection);
    }
    m_startSemaphore.release();

    bool adopted = true;
    if (m_localSocket)
        m_socket->setLocalSocket(m_localSocket);
    else if (m_tcpSocket)
        m_socket->setTcpSocket(m_tcpSocket);
    else
        adopted = false;
    // The socket owns them from here on.
    m_tcpSocket = nullptr;
    m_localSocket = nullptr;

    if (adopted)
        exec();
    else
        emit error(QAbstractSocket::SocketError(-1), QStringLiteral("Error setting socket"));

    {
        // Senders in other threads check m_socket under this lock, so none can be using it during
        // deletion. Afterwards postToSocket() deletes its events and the publish methods return at
        // once.
        QMutexLocker lock(&m_socketLock);
        delete m_socket;
        m_socket = nullptr;
    }
    QMutexLocker lock(&m_peerLock);
    m_peer = ClientInfo();
    m_serPeer.clear();
}

void ServerThread::exit()
{
    // Several paths lead here, such as a state change followed by the destructor. Only the first
    // call passes, so disconnected is emitted at most once; later calls return immediately.
    if (m_exiting.exchange(true))
        return;
    {
        QMutexLocker lock(&m_peerLock);
        // Port -1 means that no protocol was recognised yet: connected was not emitted, so
        // disconnected is not either.
        if (m_peer.port != -1) {
            QList<unsigned int> channels;
            {
                QMutexLocker channelLock(&m_channelLock);
                // Copied so that m_channelLock is free again during the emit; m_peerLock stays
                // held while directly connected slots run.
                channels = m_channels.values();
            }
            emit disconnected(m_peer, channels);
        }
    }
    quit();
}

bool ServerThread::isConnected() const
{
    QMutexLocker lock(&m_peerLock);
    return m_peer.port != -1;
}

ClientInfo ServerThread::peer() const
{
    QMutexLocker lock(&m_peerLock);
    return m_peer;
}

void ServerThread::postToSocket(QEvent::Type type, const QByteArray &bytes)
{
    postToSocket(new SendMessageEvent(type, bytes));
}

// Takes ownership of the event, which must be on the heap: Qt deletes it after delivery, and it is
// deleted here if there is no socket.
void ServerThread::postToSocket(QEvent *event)
{
    QMutexLocker lock(&m_socketLock);
    if (m_socket)
        QCoreApplication::postEvent(m_socket, event);
    else
        delete event;
}

void ServerThread::sendGreeting(const QByteArray &greeting)
{
    postToSocket(Socket::SendGreetingEventType, greeting);
}

void ServerThread::sendConfiguration(const QByteArray &frame)
{
    postToSocket(Socket::SendConfigurationEventType, frame);
}

void ServerThread::sendRPCResponse(const QByteArray &frame)
{
    postToSocket(Socket::SendRPCResponseEventType, frame);
}

void ServerThread::sendHTTPResponse(const QString &header, const QByteArray &page)
{
    postToSocket(new SendHTTPResponseEvent(header, page));
}

void ServerThread::sendCustomRequestResponse(const QByteArray &response)
{
    postToSocket(Socket::SendCustomRequestResponseEventType, response);
}

// Calls the Socket directly in the caller's thread instead of posting an event; m_socketLock is
// held throughout to keep the Socket alive. Peers not subscribed to the channel are skipped.
void ServerThread::publishTopic(unsigned int id, const QByteArray &header, const QByteArray &serSource,
                                const QByteArray &data, bool enqueued)
{
    QMutexLocker lock(&m_socketLock);
    if (!m_socket)
        return;
    {
        QMutexLocker channelLock(&m_channelLock);
        if (!m_channels.contains(id))
            return;
    }
    m_socket->publishTopic(id, header, serSource, data, enqueued);
}

void ServerThread::publishTopicToLocalSubscriber(unsigned int id, const QByteArray &header,
                                                 const QByteArray &serSource, const QByteArray &data, bool enqueued)
{
    QMutexLocker lock(&m_socketLock);
    if (!m_socket)
        return;
    {
        QMutexLocker channelLock(&m_channelLock);
        // Serves peers subscribed to the local twin alone, sending under the plain id. With id 5,
        // a peer holding only 5 | LocalChannelFlag gets the value here; one that also holds 5 is
        // left to publishTopic().
        if (!m_channels.contains(id | configuration::LocalChannelFlag) || m_channels.contains(id))
            return;
    }
    m_socket->publishTopic(id, header, serSource, data, enqueued);
}

void ServerThread::on_socket_protocolReceived(Socket::Protocol protocol)
{
    const ClientInfo peer(plainAddress(m_socket->peerAddress()), m_socket->peerPort(), m_socket->socketName());
    {
        // The identity is stored before connected is emitted, so slots already see it through
        // peer(). Its serialized form is kept to avoid encoding it again for each topic value.
        QMutexLocker lock(&m_peerLock);
        m_peer = peer;
        m_serPeer.clear();
        QDataStream stream(&m_serPeer, QIODevice::WriteOnly);
        stream << peer;
    }
    emit connected(peer);
    if (protocol == Socket::RPC)
        emit rpcClientReady(this);
}

void ServerThread::on_socket_rpcRequestReceived(const QString &name, quint32 seqNum, const QByteArray &param)
{
    emit rpcRequestReceived(this, name, seqNum, param, peer());
}

void ServerThread::on_socket_topicReceived(unsigned int id, const QByteArray &value)
{
    // Copied, not assigned: an empty address to assign to would cost an allocation for every value.
    QMutexLocker lock(&m_peerLock);
    const ClientInfo source = m_peer;
    const QByteArray serSource = m_serPeer;
    // Released before the emit so that slots do not run under m_peerLock.
    lock.unlock();
    emit topicReceived(id, source, serSource, value);
}

void ServerThread::on_socket_registerChannelReceived(unsigned int id)
{
    // Only reports the wish; the channel counts as subscribed once addChannel() is called.
    emit channelRegistered(this, id);
}

// Returns false for a channel that is already subscribed, letting the caller recognise a repeated
// registration.
bool ServerThread::addChannel(unsigned int id)
{
    QMutexLocker lock(&m_channelLock);
    if (m_channels.contains(id))
        return false;
    m_channels.insert(id);
    return true;
}

void ServerThread::on_socket_unregisterChannelReceived(unsigned int id)
{
    {
        QMutexLocker lock(&m_channelLock);
        // Removed before the signal, so publishTopic() already skips the channel when slots run.
        // The signal is emitted even if the channel was not subscribed.
        m_channels.remove(id);
    }
    emit channelUnregistered(this, id);
}

void ServerThread::on_socket_httpGetRequestReceived(const QString &request, const QString &host)
{
    emit httpGetRequestReceived(this, request, host, peer());
}

void ServerThread::on_socket_customRequestReceived(const QByteArray &request)
{
    // Blocks only this connection: a client that floods the port is slowed down, not the server.
    const qint64 elapsed = m_customRequestClock.restart();
    // The time runs from the arrival of the previous request, or from start() for the first. With
    // a 20 ms interval, a request after 5 ms sleeps 15 ms, and one after 20 ms or more passes at
    // once.
    if (elapsed < m_minCustomRequestIntervalMs) {
        const qint64 missing = m_minCustomRequestIntervalMs - elapsed;
        emit log(QStringLiteral("sleeping %1 ms").arg(missing), 2);
        QThread::msleep(static_cast<unsigned long>(missing));
    }
    emit customRequestReceived(this, request, peer());
}

void ServerThread::on_socket_stateChanged(QAbstractSocket::SocketState state)
{
    // Every way a connection closes (peer, error, silence, send time-out, bad frame) ends here.
    if (state == QAbstractSocket::UnconnectedState)
        exit();
}

void ServerThread::on_socket_error(QAbstractSocket::SocketError socketError)
{
    // Errors raised once the connection is ending are not reported. Otherwise error is emitted
    // before exit(), and so ahead of disconnected.
    if (m_exiting)
        return;
    emit error(socketError, m_socket->errorString());
    exit();
}

} // namespace server
} // namespace rpc
} // namespace tiv
