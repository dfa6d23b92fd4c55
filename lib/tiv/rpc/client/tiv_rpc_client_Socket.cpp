#include "tiv/rpc/client/tiv_rpc_client_Socket.h"

#include "tiv/rpc/tiv_rpc_messages_Configuration.h"
#include "tiv/rpc/tiv_rpc_messages_Frame.h"
#include "tiv/rpc/tiv_rpc_messages_MessageType.h"
#include "tiv/rpc/tiv_rpc_messages_RPCResponse.h"
#include "tiv/rpc/tiv_rpc_messages_Topic.h"

#include <QLocalSocket>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QtEndian>

#include <cstring>

namespace tiv {
namespace rpc {
namespace client {

namespace {
constexpr int localConnectTimeoutMs = 30000;
const QByteArray clientGreetingPrefix("TIV_RPC_");
const QByteArray localSocketIdPrefix("Local socket ID: ");
// The configuration frame that follows the greeting starts with its type byte 0, which no text line does.
constexpr char configurationTypeByte = char(messages::MessageType::Configuration);

bool isThisMachine(const QHostAddress &address)
{
    if (address.isLoopback())
        return true;
    const QList<QHostAddress> own = QNetworkInterface::allAddresses();
    return own.contains(address);
}

/// One greeting line as the reader takes it: the text before the line feed, and the byte count used.
struct GreetingLine
{
    QByteArray text;
    int end = 0;          // offset behind the line, its line feed and the byte after it
    bool complete = false; // false: more bytes are needed before the line can be taken
};

/// Takes a line starting at `from`; `count` is the running count of the greeting step. A line that reaches
/// the limit is taken as far as it goes, without waiting for its end.
GreetingLine takeGreetingLine(const QByteArray &bytes, int from)
{
    GreetingLine line;
    for (int i = from; i < bytes.size(); ++i) {
        if (bytes.at(i) == '\n') {
            if (i + 1 >= bytes.size())
                return line; // the byte after the line feed has not arrived yet
            line.end = i + 2;
            line.complete = true;
            return line;
        }
        line.text.append(bytes.at(i));
        if (i + 1 > Socket::greetingLimit) {
            line.end = i + 1;
            line.complete = true;
            return line;
        }
    }
    return line;
}
} // namespace

Socket::Socket(const QString &name, QObject *parent) : tiv::rpc::Socket(name, parent)
{
    connect(this, &tiv::rpc::Socket::stateChanged, this, &Socket::on_stateChanged, Qt::QueuedConnection);
}

QString Socket::localServerName(int port)
{
    return QStringLiteral("__TIV__RPC__%1__").arg(port < 0 ? defaultPort : port);
}

void Socket::setTcpSocket(QTcpSocket *socket)
{
    tiv::rpc::Socket::setTcpSocket(socket);
    connect(socket, &QIODevice::readyRead, this, &Socket::on_readyRead, Qt::DirectConnection);
}

void Socket::setLocalSocket(QLocalSocket *socket)
{
    tiv::rpc::Socket::setLocalSocket(socket);
    connect(socket, &QIODevice::readyRead, this, &Socket::on_readyRead, Qt::DirectConnection);
}

void Socket::customEvent(QEvent *event)
{
    tiv::rpc::Socket::customEvent(event);
    if (event->isAccepted())
        return;
    switch (int(event->type())) {
    case SendRPCRequestEvent::Type:
    case RegisterChannelEvent::Type:
    case UnregisterChannelEvent::Type:
        writeNow(static_cast<SendMessageEvent *>(event)->message());
        break;
    case ConnectToHostEvent::Type:
        connectToHost(*static_cast<ConnectToHostEvent *>(event));
        break;
    case CloseEvent::Type:
        closeSocket();
        break;
    default:
        return;
    }
    event->accept();
}

void Socket::connectToHost(const ConnectToHostEvent &event)
{
    if (device())
        return;
    const int port = event.port < 0 ? defaultPort : event.port;
    setReaderState(AwaitingGreeting);
    if (event.localIPCEnabled && isThisMachine(event.address)) {
        auto *local = new QLocalSocket(this);
        setLocalSocket(local);
        local->connectToServer(localServerName(port), QIODevice::ReadWrite);
        // A refused attempt may already have closed it; the connect time-out reports the failure.
        if (!local->waitForConnected(localConnectTimeoutMs) && localSocket() == local)
            closeSocket();
        return;
    }
    auto *tcp = new QTcpSocket(this);
    setTcpSocket(tcp);
    tcp->connectToHost(event.address, quint16(port), QIODevice::ReadWrite);
}

void Socket::on_stateChanged(QAbstractSocket::SocketState state)
{
    // Queued: the connection may have gone meanwhile.
    if (state == QAbstractSocket::ConnectedState && device())
        writeNow(clientGreetingPrefix + socketName().toLatin1());
}

void Socket::on_readyRead()
{
    if (!device())
        return;
    if (readerState() == AwaitingGreeting && !readGreeting())
        return;
    readFrames();
}

bool Socket::readGreeting()
{
    // Both lines can take the limit plus their line ends; peek far enough to see them whole.
    const QByteArray bytes = device()->peek(2 * (greetingLimit + 2));
    const GreetingLine greeting = takeGreetingLine(bytes, 0);
    if (!greeting.complete)
        return false;
    int consumed = greeting.end;
    const bool greetingCutAtLimit = greeting.end <= greeting.text.size();
    if (localSocket() && !greetingCutAtLimit) {
        if (consumed >= bytes.size())
            return false; // whether an id line follows is not known yet
        if (bytes.at(consumed) != configurationTypeByte) {
            const GreetingLine idLine = takeGreetingLine(bytes, consumed);
            if (!idLine.complete)
                return false;
            consumed = idLine.end;
            if (idLine.text.startsWith(localSocketIdPrefix))
                setLocalSocketId(idLine.text.mid(localSocketIdPrefix.size()).toUShort());
        }
    }
    device()->read(consumed);
    setReaderState(AwaitingHeader);
    emit greetingReceived(QString::fromLatin1(greeting.text));
    return true;
}

void Socket::topicFrameRead(const QByteArray &head, const QByteArray &value)
{
    const quint32 channel = qFromLittleEndian<quint32>(head.constData());
    const int infoLength = head.size() - int(messages::Frame::topicFixedSize);
    const char *info = head.constData() + messages::Frame::topicFixedSize;
    // The publisher follows from the info bytes alone.
    if (!m_lastPublisherKnown || m_lastPublisherInfo.size() != infoLength
        || std::memcmp(m_lastPublisherInfo.constData(), info, size_t(infoLength)) != 0) {
        ClientInfo publisher;
        messages::Topic::decode(head, nullptr, &publisher);
        m_lastPublisher = publisher;
        m_lastPublisherInfo = QByteArray(info, infoLength);
        m_lastPublisherKnown = true;
    }
    emit topicReceived(channel, m_lastPublisher, value);
}

void Socket::frameRead(quint8 type, const QByteArray &body)
{
    switch (messages::MessageType(type)) {
    case messages::MessageType::RPCResponse: {
        QString name;
        unsigned int sequenceNumber = 0;
        unsigned short code = 0;
        QByteArray result;
        if (messages::RPCResponse::decode(body, &name, &sequenceNumber, &code, &result))
            emit rpcResponseReceived(name, sequenceNumber, code, result);
        break;
    }
    case messages::MessageType::Configuration: {
        configuration::Configuration config;
        if (messages::Configuration::decode(body, &config))
            emit configurationReceived(config);
        else
            emit log(QStringLiteral("Client error decoding configuration"), 0);
        break;
    }
    default:
        break; // requests and (un)subscriptions are the server's to read
    }
}

} // namespace client
} // namespace rpc
} // namespace tiv
