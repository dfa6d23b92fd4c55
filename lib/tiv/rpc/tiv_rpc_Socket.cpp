#include "tiv/rpc/tiv_rpc_Socket.h"

#include "tiv/rpc/tiv_rpc_Server.h"
#include "tiv/rpc/tiv_rpc_messages_Frame.h"

#include <QCoreApplication>
#include <QTcpSocket>
#include <QtEndian>

#include <exception>

#ifdef Q_OS_LINUX
#include <linux/sockios.h>
#include <sys/ioctl.h>
#endif

namespace tiv {
namespace rpc {

namespace {
// How long a blocked writer waits for bytesWritten before it looks at the clock again.
constexpr int flushRetryMs = 20;
constexpr quint32 headerSize = messages::Frame::headerSize;
constexpr quint32 topicFixedSize = messages::Frame::topicFixedSize;
} // namespace

SendMessageEvent::SendMessageEvent(QEvent::Type type, const QByteArray &message)
    : QEvent(type), m_message(message)
{
}

SendMessageEvent::~SendMessageEvent() = default;

quint16 Socket::Id::getNext()
{
    static QMutex mutex;
    static quint16 last = 0;
    QMutexLocker lock(&mutex);
    ++last;
    if (last == 0)
        last = 1;
    return last;
}

Socket::Socket(const QString &name, QObject *parent)
    : QObject(parent), m_readBuffer(int(headerSize), '\0'), m_socketName(name),
      m_flushRetryTimer(new QTimer(this))
{
    m_flushRetryTimer->setSingleShot(true);
    m_flushRetryTimer->setInterval(flushRetryMs);
    connect(m_flushRetryTimer, &QTimer::timeout, this, &Socket::topicEvent);
}

Socket::~Socket()
{
    // The held socket dies with its parent; it must not call back into a half-destroyed object.
    if (m_tcpSocket)
        m_tcpSocket->disconnect(this);
    if (m_localSocket)
        m_localSocket->disconnect(this);
    QMutexLocker lock(&m_queueLock);
    clearQueues();
}

void Socket::setTcpSocket(QTcpSocket *socket)
{
    if (m_device)
        qFatal("tiv::rpc::Socket::setTcpSocket: a socket is already held");
    {
        QMutexLocker lock(&m_socketLock);
        m_tcpSocket = socket;
    }
    connect(socket, &QAbstractSocket::stateChanged, this, &Socket::on_tcpSocket_stateChanged, Qt::DirectConnection);
    connect(socket, &QAbstractSocket::errorOccurred, this, &Socket::on_tcpSocket_error, Qt::DirectConnection);
    adoptDevice(socket);
}

void Socket::setLocalSocket(QLocalSocket *socket)
{
    if (m_device)
        qFatal("tiv::rpc::Socket::setLocalSocket: a socket is already held");
    {
        QMutexLocker lock(&m_socketLock);
        m_localSocket = socket;
        m_localSocketId = Id::getNext();
    }
    connect(socket, &QLocalSocket::stateChanged, this, &Socket::on_localSocket_stateChanged, Qt::DirectConnection);
    connect(socket, &QLocalSocket::errorOccurred, this, &Socket::on_localSocket_error, Qt::DirectConnection);
    adoptDevice(socket);
}

void Socket::adoptDevice(QIODevice *device)
{
    m_readerState = AwaitingGreeting;
    m_expected = headerSize;
    m_established = false;
    device->setParent(this);
    connect(device, &QIODevice::bytesWritten, this, &Socket::on_device_bytesWritten, Qt::DirectConnection);
    QMutexLocker lock(&m_socketLock);
    m_device = device;
    if (m_tcpSocket ? m_tcpSocket->state() == QAbstractSocket::ConnectedState
                    : m_localSocket->state() == QLocalSocket::ConnectedState)
        m_established = true;
}

void Socket::closeSocket()
{
    QIODevice *held = nullptr;
    {
        QMutexLocker lock(&m_socketLock);
        held = m_device;
        if (!held)
            return;
        m_tcpSocket = nullptr;
        m_localSocket = nullptr;
        m_device = nullptr;
    }
    const bool wasEstablished = m_established;
    m_established = false;
    // The forgotten socket may still report errors, but no longer states or written bytes.
    disconnect(held, &QIODevice::bytesWritten, this, &Socket::on_device_bytesWritten);
    if (auto *tcp = qobject_cast<QTcpSocket *>(held)) {
        disconnect(tcp, &QAbstractSocket::stateChanged, this, &Socket::on_tcpSocket_stateChanged);
        tcp->close();
    } else if (auto *local = qobject_cast<QLocalSocket *>(held)) {
        disconnect(local, &QLocalSocket::stateChanged, this, &Socket::on_localSocket_stateChanged);
        local->close();
    }
    held->deleteLater();
    // Frames queued for this connection carry its channel ids; they must not reach the next one.
    dropWaitingFrames();
    emit stateChanged(QAbstractSocket::UnconnectedState);
    if (wasEstablished)
        emit disconnected();
}

bool Socket::hasLocalSocket() const
{
    QMutexLocker lock(&m_socketLock);
    return m_localSocket != nullptr;
}

QAbstractSocket::SocketState Socket::state() const
{
    QMutexLocker lock(&m_socketLock);
    if (m_tcpSocket)
        return m_tcpSocket->state();
    if (m_localSocket)
        return QAbstractSocket::SocketState(m_localSocket->state());
    return QAbstractSocket::UnconnectedState;
}

QString Socket::errorString() const
{
    QMutexLocker lock(&m_socketLock);
    return m_device ? m_device->errorString() : m_lastErrorString;
}

QHostAddress Socket::localAddress() const
{
    QMutexLocker lock(&m_socketLock);
    return m_tcpSocket ? m_tcpSocket->localAddress() : QHostAddress();
}

QHostAddress Socket::peerAddress() const
{
    QMutexLocker lock(&m_socketLock);
    return m_tcpSocket ? m_tcpSocket->peerAddress() : QHostAddress();
}

quint16 Socket::localPort() const
{
    QMutexLocker lock(&m_socketLock);
    return m_tcpSocket ? m_tcpSocket->localPort() : m_localSocketId;
}

quint16 Socket::peerPort() const
{
    QMutexLocker lock(&m_socketLock);
    return m_tcpSocket ? m_tcpSocket->peerPort() : m_localSocketId;
}

QString Socket::socketName() const
{
    QMutexLocker lock(&m_socketLock);
    return m_socketName;
}

void Socket::setSocketName(const QString &name)
{
    QMutexLocker lock(&m_socketLock);
    m_socketName = name;
}

void Socket::setLocalSocketId(quint16 id)
{
    QMutexLocker lock(&m_socketLock);
    m_localSocketId = id;
}

void Socket::publishTopic(quint32 channel, const QByteArray &header, const QByteArray &info, const QByteArray &data,
                          bool enqueued)
{
    QMutexLocker lock(&m_queueLock);
    if (!m_flushScheduled) {
        m_flushScheduled = true;
        QCoreApplication::postEvent(this, new QEvent(TopicEventType));
    }
    auto queue = m_sendQueues.find(channel);
    if (queue == m_sendQueues.end()) {
        m_channelOrder.append(channel);
        queue = m_sendQueues.insert(channel, QList<QByteArray>());
    }
    if (!enqueued)
        queue->clear();
    queue->append(header);
    if (!info.isEmpty())
        queue->append(info);
    queue->append(data);
}

qint64 Socket::untakenBytes() const
{
    qint64 bytes = m_device->bytesToWrite();
#ifdef Q_OS_LINUX
    // The kernel takes up to megabytes at once and reports room again only when much of it has drained; a
    // peer that keeps reading slowly empties that queue long before the socket's own count goes down.
    const qintptr descriptor = m_tcpSocket ? m_tcpSocket->socketDescriptor() : m_localSocket->socketDescriptor();
    int queued = 0;
    if (descriptor >= 0 && ::ioctl(int(descriptor), SIOCOUTQ, &queued) == 0)
        bytes += queued;
#endif
    return bytes;
}

void Socket::topicEvent()
{
    if (m_device && m_device->bytesToWrite() > 0) {
        // Compared with the last look, not the least seen: an answer written meanwhile adds bytes, and what
        // drains after it is progress all the same.
        const qint64 unwritten = untakenBytes();
        const bool progressed = unwritten < m_blockedBytes;
        m_blockedBytes = unwritten;
        if (!m_blockedSince.isValid() || progressed) {
            m_blockedSince.start();
        } else if (m_blockedSince.elapsed() > Server::sendFailSocketTimeout) {
            m_blockedSince.invalidate();
            closeSocket();
            QMutexLocker lock(&m_queueLock);
            clearQueues();
            m_flushScheduled = false;
            return;
        }
        m_flushRetryTimer->start();
        return;
    }
    m_blockedSince.invalidate();

    QMutexLocker lock(&m_queueLock);
    if (!m_device)
        clearQueues();
    if (m_channelOrder.isEmpty()) {
        m_flushScheduled = false;
        return;
    }
    const quint32 channel = m_channelOrder.takeFirst();
    const QList<QByteArray> chunks = m_sendQueues.take(channel);
    for (const QByteArray &chunk : chunks)
        m_device->write(chunk);
    if (m_channelOrder.isEmpty())
        m_flushScheduled = false;
    else
        QCoreApplication::postEvent(this, new QEvent(TopicEventType));
}

void Socket::dropWaitingFrames()
{
    // The scheduled flag stays: the flush step under way clears it when it finds nothing to write.
    QMutexLocker lock(&m_queueLock);
    clearQueues();
}

void Socket::clearQueues()
{
    m_sendQueues.clear();
    m_channelOrder.clear();
}

void Socket::customEvent(QEvent *event)
{
    if (event->type() == TopicEventType) {
        event->accept();
        topicEvent();
        return;
    }
    event->ignore();
}

void Socket::writeNow(const QByteArray &bytes)
{
    if (m_device)
        m_device->write(bytes);
}

void Socket::readFrames()
{
    try {
        while (m_device && m_readerState != AwaitingGreeting) {
            const bool progressed = m_readerState == AwaitingHeader ? readHeader() : readBody();
            if (!progressed)
                return;
        }
    } catch (const std::exception &e) {
        refuseFrame(QStringLiteral("Frame could not be handled (%1), connection closed").arg(QString::fromLatin1(e.what())));
    } catch (...) {
        refuseFrame(QStringLiteral("Frame could not be handled, connection closed"));
    }
}

bool Socket::readHeader()
{
    if (m_device->bytesAvailable() < qint64(headerSize))
        return false;
    if (m_device->read(m_readBuffer.data(), headerSize) < qint64(headerSize)) {
        closeSocket();
        return false;
    }
    m_frameType = quint8(m_readBuffer.at(0));
    const quint32 length = messages::Frame::bodyLength(m_readBuffer.constData());
    if (!messages::Frame::isBodyLengthAcceptable(length)) {
        refuseFrame(QStringLiteral("Frame body length %1 refused, connection closed").arg(length));
        return false;
    }
    if (m_frameType == quint8(messages::MessageType::Topic) && !messages::Frame::isTopicBodyValid(length, 0)) {
        refuseFrame(QStringLiteral("Topic frame body of %1 bytes is too short, connection closed").arg(length));
        return false;
    }
    m_expected = length;
    m_readerState = AwaitingBody;
    return true;
}

bool Socket::readBody()
{
    const quint32 length = m_expected;
    if (m_device->bytesAvailable() < qint64(length))
        return false;
    const quint8 type = m_frameType;
    m_expected = headerSize;
    m_readerState = AwaitingHeader;

    if (type != quint8(messages::MessageType::Topic)) {
        // Bodies other than topics go to an array of their own, so the read buffer stays small.
        const QByteArray body = m_device->read(length);
        frameRead(type, body);
        return true;
    }

    if (quint32(m_readBuffer.size()) < headerSize + topicFixedSize)
        m_readBuffer.resize(int(headerSize + topicFixedSize));
    char *fixedPart = m_readBuffer.data() + headerSize;
    m_device->read(fixedPart, topicFixedSize);
    const quint32 infoLength = qFromLittleEndian<quint32>(fixedPart + 4);
    if (!messages::Frame::isTopicBodyValid(length, infoLength)) {
        refuseFrame(QStringLiteral("Topic publisher info of %1 bytes does not fit a body of %2 bytes, connection closed")
                        .arg(infoLength)
                        .arg(length));
        return false;
    }
    const quint32 headLength = topicFixedSize + infoLength;
    if (quint32(m_readBuffer.size()) < headerSize + headLength)
        m_readBuffer.resize(int(headerSize + headLength));
    m_device->read(m_readBuffer.data() + headerSize + topicFixedSize, infoLength);
    const QByteArray head(m_readBuffer.constData() + headerSize, int(headLength));
    const QByteArray value = m_device->read(length - headLength);
    topicFrameRead(head, value);
    return true;
}

void Socket::refuseFrame(const QString &reason)
{
    emit log(reason, 0);
    closeSocket();
}

void Socket::topicFrameRead(const QByteArray &, const QByteArray &)
{
}

void Socket::frameRead(quint8, const QByteArray &)
{
}

void Socket::on_tcpSocket_stateChanged(QAbstractSocket::SocketState state)
{
    if (sender() == m_tcpSocket)
        onHeldSocketStateChanged(state);
}

void Socket::on_localSocket_stateChanged(QLocalSocket::LocalSocketState state)
{
    if (sender() == m_localSocket)
        onHeldSocketStateChanged(QAbstractSocket::SocketState(state));
}

void Socket::onHeldSocketStateChanged(QAbstractSocket::SocketState state)
{
    if (state == QAbstractSocket::UnconnectedState) {
        // closeSocket reports the unconnected state and, for an established connection, its loss.
        closeSocket();
        return;
    }
    if (state == QAbstractSocket::ConnectedState)
        m_established = true;
    emit stateChanged(state);
}

void Socket::on_tcpSocket_error(QAbstractSocket::SocketError socketError)
{
    reportError(socketError);
}

void Socket::on_localSocket_error(QLocalSocket::LocalSocketError socketError)
{
    // The local socket's error values are numerically those of the TCP enumeration.
    reportError(QAbstractSocket::SocketError(socketError));
}

void Socket::reportError(QAbstractSocket::SocketError socketError)
{
    // A failed attempt reports its error after the unconnected state, when the socket is already released.
    if (auto *failed = qobject_cast<QIODevice *>(sender())) {
        QMutexLocker lock(&m_socketLock);
        m_lastErrorString = failed->errorString();
    }
    emit error(socketError);
}

void Socket::on_device_bytesWritten()
{
    if (sender() == m_device && m_flushRetryTimer->isActive()) {
        m_flushRetryTimer->stop();
        topicEvent();
    }
}

} // namespace rpc
} // namespace tiv
