#include "tiv/rpc/server/tiv_rpc_server_Socket.h"

#include "tiv/rpc/tiv_rpc_messages_MessageType.h"
#include "tiv/rpc/tiv_rpc_messages_RPCRequest.h"
#include "tiv/rpc/tiv_rpc_messages_RegisterChannel.h"
#include "tiv/rpc/tiv_rpc_messages_UnregisterChannel.h"

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QTcpSocket>
#include <QtEndian>

namespace tiv {
namespace rpc {
namespace server {

namespace {
const QByteArray rpcGreetingStart = QByteArrayLiteral("TIV_RPC_");
const QByteArray httpGetStart = QByteArrayLiteral("GET");
// A fixed text: HTTP replies name the server the same way whatever greeting RPC clients get.
const QByteArray httpServerLine = QByteArrayLiteral("Server: TIV RPC Server 100\r\n");
constexpr int replyWriteTimeoutMs = 30000;

bool isStrictPrefixOf(const QByteArray &bytes, const QByteArray &word)
{
    return bytes.size() < word.size() && word.startsWith(bytes);
}
} // namespace

Socket::Socket(const Config &config, QObject *parent)
    : tiv::rpc::Socket(QString(), parent), m_config(config)
{
    m_closeTimer.setSingleShot(true);
    connect(&m_closeTimer, &QTimer::timeout, this, &Socket::on_closeTimer_timeout);
    // A function that publishes and then answers posts both here: the answer takes the value along, and the
    // two leave in one write instead of two.
    letPostedMessagesPassTheFlushStep();
}

Socket::~Socket() = default;

void Socket::setTcpSocket(QTcpSocket *socket)
{
    tiv::rpc::Socket::setTcpSocket(socket);
    connect(socket, &QIODevice::readyRead, this, &Socket::on_readyRead);
    startSilenceTimeout();
}

void Socket::setLocalSocket(QLocalSocket *socket)
{
    tiv::rpc::Socket::setLocalSocket(socket);
    connect(socket, &QIODevice::readyRead, this, &Socket::on_readyRead);
    startSilenceTimeout();
}

void Socket::startSilenceTimeout()
{
    m_closeTimer.start(m_config.clientMsgWaitTime);
    // Bytes that arrived while the socket was still changing threads raised no readyRead of ours.
    if (device()->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &Socket::on_readyRead, Qt::QueuedConnection);
}

bool Socket::awaitsMoreOfAPrefix() const
{
    const QByteArray start = device()->peek(rpcGreetingStart.size());
    return isStrictPrefixOf(start, rpcGreetingStart) || isStrictPrefixOf(start, httpGetStart);
}

void Socket::on_readyRead()
{
    if (!device())
        return;
    if (readerState() != AwaitingGreeting) {
        readFrames();
        return;
    }
    if (m_protocol == None) {
        // A first arrival that may still become "TIV_RPC_" or "GET" waits, within the silence time-out.
        if (awaitsMoreOfAPrefix())
            return;
        recognise(device()->readAll());
        return;
    }
    // The protocol is decided once: later bytes on an HTTP or custom connection never switch it.
    const QByteArray bytes = device()->readAll();
    restartIdleTimeout();
    takeRequest(bytes);
}

void Socket::restartIdleTimeout()
{
    const int idleSeconds = m_protocol == HTTP ? m_config.httpKeepAliveTimeout : m_config.customTimeout;
    m_closeTimer.start(idleSeconds * 1000);
}

void Socket::recognise(const QByteArray &firstBytes)
{
    m_closeTimer.stop();
    if (firstBytes.startsWith(rpcGreetingStart)) {
        QByteArray name = firstBytes.mid(rpcGreetingStart.size());
        const int end = name.indexOf('\0');
        if (end >= 0)
            name.truncate(end);
        setSocketName(QString::fromLatin1(name));
        m_protocol = RPC;
        // An RPC connection has no idle limit.
        setReaderState(AwaitingHeader);
    } else if (firstBytes.startsWith(httpGetStart)) {
        setSocketName(QStringLiteral("HTTP"));
        m_protocol = HTTP;
        restartIdleTimeout();
    } else {
        setSocketName(QStringLiteral("custom"));
        m_protocol = Custom;
        restartIdleTimeout();
    }
    emit protocolReceived(m_protocol);
    if (m_protocol != RPC)
        takeRequest(firstBytes);
}

void Socket::takeRequest(const QByteArray &bytes)
{
    if (m_protocol == Custom) {
        emit customRequestReceived(bytes);
        return;
    }
    const HttpRequest request = HttpRequest::parse(bytes);
    m_keepAlive = request.keepAlive;
    ++m_requestCount;
    // A request without a GET line counts, but gets no reply.
    if (!request.target.isEmpty())
        emit httpGetRequestReceived(request.target, request.host);
}

void Socket::on_closeTimer_timeout()
{
    closeSocket();
}

void Socket::customEvent(QEvent *event)
{
    tiv::rpc::Socket::customEvent(event);
    if (event->isAccepted())
        return;
    switch (int(event->type())) {
    case SendGreetingEventType:
    case SendConfigurationEventType:
    case SendRPCResponseEventType:
        event->accept();
        writeRpcMessage(event);
        break;
    case SendHTTPResponseEvent::Type:
        event->accept();
        writeHttpResponse(*static_cast<SendHTTPResponseEvent *>(event));
        break;
    case SendCustomRequestResponseEventType:
        event->accept();
        writeCustomRequestResponse(static_cast<SendMessageEvent *>(event)->message());
        break;
    default:
        break;
    }
}

void Socket::writeRpcMessage(QEvent *event)
{
    if (m_protocol != RPC)
        return;
    const QByteArray &bytes = static_cast<const SendMessageEvent *>(event)->message();
    if (event->type() == SendGreetingEventType) {
        writeNow(bytes);
        if (hasLocalSocket())
            writeNow(QStringLiteral("Local socket ID: %1\n\r").arg(localPort()).toLatin1());
        m_greeted = true;
    } else if (m_greeted) {
        writeNow(bytes);
    }
}

void Socket::writeHttpResponse(const SendHTTPResponseEvent &response)
{
    // Replies go to HTTP clients over TCP only; a request that came another way was still handled.
    if (m_protocol != HTTP || !tcpSocket())
        return;
    QByteArray header = response.header.toLatin1() + httpServerLine;
    header += QByteArrayLiteral("Content-Length: ") + QByteArray::number(response.page.size()) + "\r\n";
    bool closes = true;
    if (m_keepAlive == HttpRequest::Close || m_requestCount >= m_config.httpKeepAliveMaxRequests) {
        header += QByteArrayLiteral("Connection: close\r\n");
    } else if (m_keepAlive == HttpRequest::KeepAliveAsked) {
        header += QStringLiteral("Keep-Alive: timeout=%1, max=%2\r\n")
                      .arg(m_config.httpKeepAliveTimeout)
                      .arg(m_config.httpKeepAliveMaxRequests)
                      .toLatin1();
        header += QByteArrayLiteral("Connection: Keep-Alive\r\n");
        closes = false;
    }
    header += QByteArrayLiteral("\r\n");
    writeAndWait(header + response.page);
    if (closes) {
        m_closeTimer.stop();
        closeSocket();
    }
}

void Socket::writeCustomRequestResponse(const QByteArray &response)
{
    if (m_protocol != Custom || !tcpSocket() || response.isEmpty())
        return;
    writeAndWait(response);
}

void Socket::writeAndWait(const QByteArray &bytes)
{
    QTcpSocket *socket = tcpSocket();
    socket->write(bytes);
    // A large reply leaves in several steps; each wait returns after one of them.
    QElapsedTimer clock;
    clock.start();
    while (socket->bytesToWrite() > 0 && socket->state() == QAbstractSocket::ConnectedState) {
        const qint64 left = replyWriteTimeoutMs - clock.elapsed();
        if (left <= 0 || !socket->waitForBytesWritten(int(left)))
            break;
    }
}

void Socket::topicFrameRead(const QByteArray &head, const QByteArray &value)
{
    // The client's own publisher info is never used: the connection's recorded peer replaces it.
    emit topicReceived(qFromLittleEndian<quint32>(head.constData()), value);
}

void Socket::frameRead(quint8 type, const QByteArray &body)
{
    switch (messages::MessageType(type)) {
    case messages::MessageType::RPCRequest: {
        QString name;
        unsigned int seqNum = 0;
        QByteArray param;
        if (messages::RPCRequest::decode(body, &name, &seqNum, &param))
            emit rpcRequestReceived(name, seqNum, param);
        else
            emit log(QStringLiteral("Undecodable request frame of %1 bytes dropped").arg(body.size()), 0);
        break;
    }
    case messages::MessageType::RegisterChannel:
        emit registerChannelReceived(messages::RegisterChannel::decode(body));
        break;
    case messages::MessageType::UnregisterChannel:
        emit unregisterChannelReceived(messages::UnregisterChannel::decode(body));
        break;
    default:
        // Frames a client has no business sending are read and dropped.
        break;
    }
}

} // namespace server
} // namespace rpc
} // namespace tiv
