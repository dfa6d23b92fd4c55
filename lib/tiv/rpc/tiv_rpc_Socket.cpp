#include "tiv/rpc/tiv_rpc_Socket.h"

#include "tiv/rpc/tiv_rpc_Server.h"
#include "tiv/rpc/tiv_rpc_messages_Frame.h"

#include <QCoreApplication>
#include <QNetworkProxy>
#include <QThread>
#include <QTcpSocket>
#include <QtEndian>

#include <exception>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#ifdef Q_OS_LINUX
#include <cerrno>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#endif

namespace tiv {
namespace rpc {

namespace {
// How long a blocked writer waits for bytesWritten before it looks at the clock again.
constexpr int flushRetryMs = 20;
constexpr quint32 headerSize = messages::Frame::headerSize;
constexpr quint32 topicFixedSize = messages::Frame::topicFixedSize;
// Once frames are read, the device reads ahead at most this much. Qt keeps a chunk of this size between reads
// instead of allocating one as large as whatever the kernel holds, and a large body is read past it.
constexpr qint64 readAheadLimit = 16 * 1024;
// A body starts with a buffer of at most this size and grows with what arrives, so that a header alone, which
// may announce hundreds of megabytes, reserves no more.
constexpr quint32 initialBodyBuffer = 64 * 1024;
#ifdef Q_OS_LINUX
// A body part at least this large is read straight from the descriptor once the device's buffer is empty;
// smaller ones wait for the device to read them together with what follows.
constexpr quint32 directReadMinimum = 4096;
// Chunks handed to the kernel in one call; a channel's waiting frames take three each.
constexpr int maxWriteVectors = 256;
// What the kernel does not take waits uncopied; this much of it goes through the device, whose write
// notification then tells when the kernel takes more. It fits the buffer chunk the device keeps.
constexpr qint64 leadingPieceSize = 4096;
#endif

std::atomic<qint64> s_maxUnsentBytes{Socket::defaultMaxUnsentBytes};
// Dropping at least this much unsent data hands the freed memory back to the system.
constexpr qint64 returnMemoryAbove = 1024 * 1024;

// The allocator keeps freed memory that lies below memory still in use; a dropped backlog of answers leaves
// megabytes of it, which would otherwise stay with the process for good.
void returnFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

qint64 chunkBytes(const QList<QByteArray> &chunks)
{
    qint64 bytes = 0;
    for (const QByteArray &chunk : chunks)
        bytes += chunk.size();
    return bytes;
}
} // namespace

SendMessageEvent::SendMessageEvent(QEvent::Type type, const QByteArray &message)
    : QEvent(type), m_message(message)
{
}

SendMessageEvent::~SendMessageEvent() = default;

qint64 Socket::maxUnsentBytes()
{
    return s_maxUnsentBytes.load(std::memory_order_relaxed);
}

void Socket::setMaxUnsentBytes(qint64 bytes)
{
    s_maxUnsentBytes.store(bytes, std::memory_order_relaxed);
}

void (*Socket::testHookBeforeWriteAtOnce)(Socket *) = nullptr;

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
    resetReader();
    m_established = false;
    device->setParent(this);
    m_proxyInUse = m_tcpSocket && QNetworkProxy::applicationProxy().type() != QNetworkProxy::NoProxy;
    connect(device, &QIODevice::bytesWritten, this, &Socket::on_device_bytesWritten, Qt::DirectConnection);
    QMutexLocker lock(&m_socketLock);
    m_device = device;
    if (m_tcpSocket ? m_tcpSocket->state() == QAbstractSocket::ConnectedState
                    : m_localSocket->state() == QLocalSocket::ConnectedState) {
        m_established = true;
        disableSendDelay();
    }
}

void Socket::disableSendDelay()
{
    // Writes already leave in batches; the kernel's wait for an acknowledgement would only hold a small frame
    // (a value behind an answer) back by the peer's delayed acknowledgement.
    if (m_tcpSocket)
        m_tcpSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

void Socket::setReaderState(int state)
{
    m_readerState = state;
    if (state == AwaitingGreeting)
        return;
    // Greetings and HTTP or custom requests are taken as they arrive, whole; frames are read piece by piece.
    if (m_tcpSocket)
        m_tcpSocket->setReadBufferSize(readAheadLimit);
    else if (m_localSocket)
        m_localSocket->setReadBufferSize(readAheadLimit);
}

qintptr Socket::descriptorForDirectIo() const
{
#ifdef Q_OS_LINUX
    // Through a proxy the bytes pass another socket's buffers first; the descriptor is not the stream's own.
    if (m_tcpSocket && m_tcpSocket->state() == QAbstractSocket::ConnectedState) {
        const QNetworkProxy::ProxyType proxy = m_tcpSocket->proxy().type();
        if (proxy == QNetworkProxy::NoProxy
            || (proxy == QNetworkProxy::DefaultProxy && !m_proxyInUse))
            return m_tcpSocket->socketDescriptor();
        return -1;
    }
    if (m_localSocket && m_localSocket->state() == QLocalSocket::ConnectedState)
        return m_localSocket->socketDescriptor();
#endif
    return -1;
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
    qint64 dropped = held->bytesToWrite() + m_unsentBytes;
    {
        QMutexLocker lock(&m_queueLock);
        dropped += m_queuedBytes;
    }
    // A body under way and the bytes the kernel has not taken belong to this connection.
    resetReader();
    dropUnsent();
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
    if (dropped >= returnMemoryAbove)
        returnFreedMemory();
    emit stateChanged(QAbstractSocket::UnconnectedState);
    if (wasEstablished)
        emit disconnected();
}

bool Socket::hasLocalSocket() const
{
    // Asked for every value published. The held socket changes only in this object's thread, which needs no
    // lock to read it and would only contend with threads that ask for the state.
    QMutexLocker lock(QThread::currentThread() == thread() ? nullptr : &m_socketLock);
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
    bool stepNeeded = false;
    bool flushNow = false;
    {
        QMutexLocker lock(&m_queueLock);
        if (m_queueOverflow)
            return; // the connection is about to close
        // A latest-value frame queued in the socket's own thread, with nothing scheduled or unwritten ahead of
        // it, is written at once: a posted flush step would cost this very thread a wake-up for every value of
        // a stream, while the newest value could have left. Enqueued frames wait for the step, which writes a
        // whole batch of them at once. Only a write happens then: the caller may hold the locks of its own
        // that a closing connection's report takes, so closing is left to the posted step.
        flushNow = !enqueued && !m_flushScheduled && QThread::currentThread() == thread() && m_device
            && m_device->bytesToWrite() == 0 && m_unsent.isEmpty();
        if (!m_flushScheduled) {
            m_flushScheduled = true;
            stepNeeded = !flushNow;
        }
        auto queue = m_sendQueues.find(channel);
        if (queue == m_sendQueues.end()) {
            m_channelOrder.append(channel);
            queue = m_sendQueues.insert(channel, QList<QByteArray>());
        }
        if (!enqueued) {
            removeQueuedBytes(*queue);
            queue->clear();
        }
        const qint64 frameBytes = qint64(header.size()) + info.size() + data.size();
        if (m_queuedBytes + m_handedBytes.load() + frameBytes > maxUnsentBytes()) {
            // Closing belongs to the socket's thread: its next flush step does it.
            m_queueOverflow = true;
            stepNeeded = true;
            flushNow = false;
        } else {
            m_queuedBytes += frameBytes;
            queue->append(header);
            if (!info.isEmpty())
                queue->append(info);
            queue->append(data);
        }
    }
    // Posted once the queue is free again: the woken thread goes for the lock at once.
    if (stepNeeded)
        postFlushStep();
    if (flushNow) {
        if (testHookBeforeWriteAtOnce)
            testHookBeforeWriteAtOnce(this);
        writeWaitingFrames();
    }
}

void Socket::postFlushStep()
{
    QCoreApplication::postEvent(this, new QEvent(TopicEventType), m_flushPriority);
}

void Socket::removeQueuedBytes(const QList<QByteArray> &chunks)
{
    m_queuedBytes -= chunkBytes(chunks);
}

qint64 Socket::untakenBytes() const
{
    qint64 bytes = m_device->bytesToWrite() + m_unsentBytes;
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
    bool overflow = false;
    {
        QMutexLocker lock(&m_queueLock);
        overflow = std::exchange(m_queueOverflow, false);
    }
    if (overflow)
        closeOverUnsentCap();
    if (m_device && (m_device->bytesToWrite() > 0 || !m_unsent.isEmpty())) {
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
    writeWaitingFrames();
}

void Socket::writeWaitingFrames()
{
    m_blockedSince.invalidate();
    m_flushRetryTimer->stop();

    QList<QByteArray> chunks;
    {
        QMutexLocker lock(&m_queueLock);
        m_flushScheduled = false;
        if (!m_device)
            clearQueues();
        chunks = takeWaitingFrames();
    }
    // Publishers in other threads need not wait for the write.
    if (chunks.isEmpty())
        return;
    writeChunks(chunks);
    // Nothing may wait behind what the kernel did not take: the send time-out watches it all the same.
    watchSendProgress();
}

void Socket::writeChunks(const QList<QByteArray> &chunks)
{
    m_unsent += chunks;
    m_unsentBytes += chunkBytes(chunks);
    pushUnsent();
    updateHandedBytes();
}

void Socket::pushUnsent()
{
    int next = 0; // the first chunk not written whole
#ifdef Q_OS_LINUX
    // Handing the chunks to the device would copy each into a buffer of its own before the kernel copies
    // it again; with nothing unwritten in the device, the kernel takes them in place, many per call.
    const qintptr descriptor = descriptorForDirectIo();
    if (descriptor >= 0 && m_device->bytesToWrite() == 0) {
        iovec vectors[maxWriteVectors];
        while (next < m_unsent.size()) {
            int count = 0;
            qint64 offered = 0;
            for (int i = next; i < m_unsent.size() && count < maxWriteVectors; ++i) {
                const QByteArray &chunk = m_unsent.at(i);
                const qint64 skip = i == next ? m_unsentOffset : 0;
                if (chunk.size() == skip)
                    continue;
                vectors[count].iov_base = const_cast<char *>(chunk.constData()) + skip;
                vectors[count].iov_len = size_t(chunk.size() - skip);
                offered += chunk.size() - skip;
                ++count;
            }
            if (count == 0) {
                next = m_unsent.size();
                break;
            }
            msghdr message = {};
            message.msg_iov = vectors;
            message.msg_iovlen = size_t(count);
            const ssize_t sent = ::sendmsg(int(descriptor), &message, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent < 0) {
                if (errno == EINTR)
                    continue;
                break; // full, or failed: the device meets the same condition with its piece and deals with it
            }
            m_unsentBytes -= sent;
            qint64 left = sent;
            while (next < m_unsent.size() && left >= m_unsent.at(next).size() - m_unsentOffset) {
                left -= m_unsent.at(next).size() - m_unsentOffset;
                m_unsentOffset = 0;
                ++next;
            }
            m_unsentOffset += left;
            if (sent < offered)
                break;
        }
        m_unsent.erase(m_unsent.begin(), m_unsent.begin() + next);
        if (m_unsent.isEmpty()) {
            m_unsentOffset = 0;
            return;
        }
        const QByteArray &first = m_unsent.first();
        const qint64 piece = qMin(leadingPieceSize, first.size() - m_unsentOffset);
        m_device->write(first.constData() + m_unsentOffset, piece);
        m_unsentBytes -= piece;
        m_unsentOffset += piece;
        if (m_unsentOffset == first.size()) {
            m_unsent.removeFirst();
            m_unsentOffset = 0;
        }
        return;
    }
#endif
    if (next < m_unsent.size() && m_unsentOffset > 0) {
        const QByteArray &partly = m_unsent.at(next);
        m_device->write(partly.constData() + m_unsentOffset, partly.size() - m_unsentOffset);
        ++next;
    }
    for (; next < m_unsent.size(); ++next)
        m_device->write(m_unsent.at(next));
    dropUnsent();
}

void Socket::dropUnsent()
{
    m_unsent.clear();
    m_unsentOffset = 0;
    m_unsentBytes = 0;
    updateHandedBytes();
}

void Socket::updateHandedBytes()
{
    m_handedBytes = m_device ? m_device->bytesToWrite() + m_unsentBytes : 0;
}

void Socket::closeOverUnsentCap()
{
    if (!m_device)
        return;
    emit log(QStringLiteral("More than %1 bytes wait to be sent, connection closed").arg(maxUnsentBytes()), 0);
    closeSocket();
}

void Socket::watchSendProgress()
{
    if (m_device && (m_device->bytesToWrite() > 0 || !m_unsent.isEmpty()) && !m_flushRetryTimer->isActive())
        m_flushRetryTimer->start();
}

void Socket::dropWaitingFrames()
{
    // The scheduled flag stays: the flush step under way clears it when it finds nothing to write.
    QMutexLocker lock(&m_queueLock);
    clearQueues();
    m_queueOverflow = false;
}

QList<QByteArray> Socket::takeWaitingFrames()
{
    // Whatever waits leaves in one write, channel after channel in the order they first had a frame.
    QList<QByteArray> chunks;
    for (const quint32 channel : qAsConst(m_channelOrder))
        chunks += m_sendQueues.take(channel);
    clearQueues();
    return chunks;
}

void Socket::clearQueues()
{
    m_sendQueues.clear();
    m_channelOrder.clear();
    m_queuedBytes = 0;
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
    if (!m_device)
        return;
    QList<QByteArray> chunks;
    {
        QMutexLocker lock(&m_queueLock);
        if (m_queueOverflow)
            return; // the connection is about to close
        if (m_queuedBytes + m_device->bytesToWrite() + m_unsentBytes + bytes.size() > maxUnsentBytes()) {
            // Closed by the flush step, not here: the caller may hold locks that the report of the loss takes.
            m_queueOverflow = true;
            lock.unlock();
            postFlushStep();
            return;
        }
        // Topic frames queued before these bytes leave before them: a call never overtakes the values
        // published before it, even while the connection is blocked.
        chunks = takeWaitingFrames();
    }
    chunks.append(bytes);
    m_unsent += chunks;
    m_unsentBytes += chunkBytes(chunks);
    // Bytes the kernel has not taken yet go first; the device's written signal pushes the rest on.
    if (m_device->bytesToWrite() == 0)
        pushUnsent();
    updateHandedBytes();
    watchSendProgress();
}

void Socket::letPostedMessagesPassTheFlushStep()
{
    m_flushPriority = Qt::LowEventPriority;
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

void Socket::resetReader()
{
    m_expected = headerSize;
    m_bodyPart = WholeBody;
    m_partRead = 0;
    m_infoLength = 0;
    m_body = QByteArray();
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
    const bool topic = m_frameType == quint8(messages::MessageType::Topic);
    if (topic && !messages::Frame::isTopicBodyValid(length, 0)) {
        refuseFrame(QStringLiteral("Topic frame body of %1 bytes is too short, connection closed").arg(length));
        return false;
    }
    m_expected = length;
    m_partRead = 0;
    if (topic) {
        m_bodyPart = TopicFixedPart;
        if (quint32(m_readBuffer.size()) < headerSize + topicFixedSize)
            m_readBuffer.resize(int(headerSize + topicFixedSize));
    } else {
        m_bodyPart = WholeBody;
        m_body = startBody(length);
    }
    m_readerState = AwaitingBody;
    return true;
}

QByteArray Socket::startBody(quint32 length)
{
    // Empty bodies stay null arrays, as reading zero bytes from a device gives.
    return length > 0 ? QByteArray(int(qMin(length, initialBodyBuffer)), Qt::Uninitialized) : QByteArray();
}

bool Socket::fillPart(QByteArray &buffer, int offset, quint32 count)
{
    while (m_partRead < count) {
        quint32 room = quint32(buffer.size() - offset) - m_partRead;
        if (room == 0) {
            // Doubled, up to the part's length: a large body is copied seldom, and at its end the array is
            // exactly as long as the body.
            buffer.resize(offset + int(qMin(count, qMax(2 * m_partRead, initialBodyBuffer))));
            room = quint32(buffer.size() - offset) - m_partRead;
        }
        char *const target = buffer.data() + offset;
        const quint32 wanted = qMin(count - m_partRead, room);
        const qint64 buffered = m_device->bytesAvailable();
        if (buffered > 0) {
            const qint64 got = m_device->read(target + m_partRead, qMin(buffered, qint64(wanted)));
            if (got <= 0)
                return false;
            m_partRead += quint32(got);
            continue;
        }
#ifdef Q_OS_LINUX
        // The device's buffer is empty: the rest of a large part comes straight from the kernel, without a
        // detour through a buffer of the device's. An end of stream or an error is left for the device to
        // find, the descriptor stays readable for it.
        const qintptr descriptor = wanted >= directReadMinimum ? descriptorForDirectIo() : -1;
        if (descriptor >= 0) {
            const ssize_t got = ::recv(int(descriptor), target + m_partRead, wanted, MSG_DONTWAIT);
            if (got > 0) {
                m_partRead += quint32(got);
                if (quint32(got) < wanted)
                    return false; // the kernel had no more
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
        }
#endif
        return false;
    }
    m_partRead = 0;
    return true;
}

bool Socket::readBody()
{
    const quint32 length = m_expected;
    if (m_bodyPart == WholeBody) {
        if (!fillPart(m_body, 0, length))
            return false;
        const quint8 type = m_frameType;
        const QByteArray body = std::exchange(m_body, QByteArray());
        m_expected = headerSize;
        m_readerState = AwaitingHeader;
        frameRead(type, body);
        return true;
    }

    if (m_bodyPart == TopicFixedPart) {
        if (!fillPart(m_readBuffer, int(headerSize), topicFixedSize))
            return false;
        const quint32 infoLength = qFromLittleEndian<quint32>(m_readBuffer.constData() + headerSize + 4);
        if (!messages::Frame::isTopicBodyValid(length, infoLength)) {
            refuseFrame(QStringLiteral("Topic publisher info of %1 bytes does not fit a body of %2 bytes, connection closed")
                            .arg(infoLength)
                            .arg(length));
            return false;
        }
        m_infoLength = infoLength;
        if (quint32(m_readBuffer.size()) < headerSize + topicFixedSize + infoLength)
            m_readBuffer.resize(int(headerSize + topicFixedSize + infoLength));
        m_bodyPart = TopicInfo;
    }
    const quint32 headLength = topicFixedSize + m_infoLength;
    const quint32 valueLength = length - headLength;
    if (m_bodyPart == TopicInfo) {
        if (!fillPart(m_readBuffer, int(headerSize + topicFixedSize), m_infoLength))
            return false;
        // The value gets an array of its own, so that it can be handed on without a copy.
        m_body = startBody(valueLength);
        m_bodyPart = TopicValue;
    }
    if (!fillPart(m_body, 0, valueLength))
        return false;
    // The handlers read the head before they return; no copy of it is needed.
    const QByteArray head = QByteArray::fromRawData(m_readBuffer.constData() + headerSize, int(headLength));
    const QByteArray value = std::exchange(m_body, QByteArray());
    m_expected = headerSize;
    m_bodyPart = WholeBody;
    m_readerState = AwaitingHeader;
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
    if (state == QAbstractSocket::ConnectedState) {
        m_established = true;
        disableSendDelay();
    }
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
    if (sender() != m_device)
        return;
    updateHandedBytes();
    if (m_device->bytesToWrite() > 0)
        return;
    // The kernel took the device's piece: it may take more of what waits.
    if (!m_unsent.isEmpty()) {
        pushUnsent();
        updateHandedBytes();
        if (!m_unsent.isEmpty())
            return;
    }
    // While the bytes drain, the retry timer keeps watching for progress; looking on every write would cost a
    // system call and a timer restart each. The next flush step starts once everything is written.
    if (m_flushRetryTimer->isActive() && m_device->bytesToWrite() == 0) {
        m_flushRetryTimer->stop();
        topicEvent();
    }
}

} // namespace rpc
} // namespace tiv
