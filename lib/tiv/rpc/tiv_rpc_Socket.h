#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QElapsedTimer>
#include <QEvent>
#include <QHostAddress>
#include <QList>
#include <QLocalSocket>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>

class QIODevice;
class QTcpSocket;

namespace tiv {
namespace rpc {

/// An event that carries one encoded frame (or other bytes) to be written to a socket at once.
class SendMessageEvent : public QEvent
{
public:
    SendMessageEvent(QEvent::Type type, const QByteArray &message);
    ~SendMessageEvent() override;

    const QByteArray &message() const { return m_message; }

private:
    QByteArray m_message;
};

/// One end of a transport connection: holds a TCP or local socket, reads frames with the frame limits
/// applied, and writes topic frames through per-channel send queues with back-pressure.
class Socket : public QObject
{
    Q_OBJECT
public:
    /// Posted to the socket itself: write the waiting frames of one channel.
    static constexpr QEvent::Type TopicEventType = QEvent::Type(1100);

    enum ReaderState { AwaitingGreeting = 0, AwaitingHeader = 1, AwaitingBody = 2 };

    /// Bytes one connection may hold that its peer has not taken (waiting frames, answers, greetings);
    /// a connection that would hold more is closed with a log line at level 0.
    static constexpr qint64 defaultMaxUnsentBytes = 64 * 1024 * 1024;
    /// Process-wide; sockets in every thread see the latest value.
    static qint64 maxUnsentBytes();
    static void setMaxUnsentBytes(qint64 bytes);

    /// Process-wide source of local socket ids: 1 to 65535, then 1 again (never 0).
    class Id
    {
    public:
        static quint16 getNext();
    };

    explicit Socket(const QString &name, QObject *parent = nullptr);
    ~Socket() override;

    /// Adopts the socket as a child and makes it the current device. No socket may be held.
    void setTcpSocket(QTcpSocket *socket);
    /// As setTcpSocket; also draws a new local socket id.
    void setLocalSocket(QLocalSocket *socket);
    /// Closes and forgets the held socket; emits stateChanged(Unconnected) and, for a connection that
    /// had been established, disconnected(). Waiting topic frames belong to that connection and are dropped.
    void closeSocket();

    bool hasLocalSocket() const;

    // The queries may be called from other threads.
    QAbstractSocket::SocketState state() const;
    /// The held socket's error text; without a socket, the text of the last error reported.
    QString errorString() const;
    QHostAddress localAddress() const;
    QHostAddress peerAddress() const;
    /// The TCP ports, or the local socket id on a local connection.
    quint16 localPort() const;
    quint16 peerPort() const;

    QString socketName() const;
    /// Takes effect at the next greeting.
    void setSocketName(const QString &name);

    /// Queues one topic frame in up to three chunks (an empty info is left out). A channel that is not
    /// enqueued keeps only its newest waiting frame. May be called from any thread; in the socket's own
    /// thread, with nothing waiting or unwritten, a frame that is not enqueued is written at once.
    void publishTopic(quint32 channel, const QByteArray &header, const QByteArray &info, const QByteArray &data,
                      bool enqueued);
    /// One flush step: writes the waiting frames of the next channel once the device has written everything
    /// given to it before; closes a connection that passed the cap on unsent bytes or made no progress for
    /// Server::sendFailSocketTimeout ms. The only place where sending closes a connection: it runs from the
    /// event loop, where no caller holds a lock.
    void topicEvent();

    /// For tests only, null otherwise: called in the socket's thread when publishTopic writes a frame at once,
    /// after the queue lock is released and before the write, so that a test can act in between.
    static void (*testHookBeforeWriteAtOnce)(Socket *socket);

signals:
    void stateChanged(QAbstractSocket::SocketState state);
    void disconnected();
    void error(QAbstractSocket::SocketError socketError);
    void log(const QString &message, int level);

protected:
    /// Handles TopicEventType and accepts it; every other event is left unaccepted for derived classes.
    void customEvent(QEvent *event) override;

    QIODevice *device() const { return m_device; }
    QTcpSocket *tcpSocket() const { return m_tcpSocket; }
    QLocalSocket *localSocket() const { return m_localSocket; }

    int readerState() const { return m_readerState; }
    /// Leaving AwaitingGreeting bounds the device's read buffer: from then on frames are read as they arrive.
    void setReaderState(int state);
    void setLocalSocketId(quint16 id);

    /// Writes bytes behind every topic frame queued or unsent before them, under the same bounds as topic
    /// frames: the send time-out and the cap on unsent bytes. Dropped without a device. Never closes the
    /// connection itself: bytes beyond the cap leave that to a posted flush step, and later bytes are dropped.
    void writeNow(const QByteArray &bytes);
    /// Lets messages posted after a flush step run before it. Only for a socket whose every other posted
    /// message is written through writeNow, which takes the waiting frames along, and to which nothing
    /// posts a stream of further events: there the step can neither starve nor reorder a byte.
    void letPostedMessagesPassTheFlushStep();

    /// Reads what has arrived while the reader awaits headers or bodies: complete frames go to the handlers,
    /// a body under way is taken into a buffer of its length. A frame beyond the limits closes the connection
    /// with a log line at level 0.
    void readFrames();

    /// A topic frame was read. `head` holds the body's first 8 + info length bytes (channel id, info
    /// length, publisher info) and lasts only for the call, `value` the rest of the body. Only valid frames
    /// reach it.
    virtual void topicFrameRead(const QByteArray &head, const QByteArray &value);
    /// Any other frame was read; `body` is without the header. Ignores the frame by default.
    virtual void frameRead(quint8 type, const QByteArray &body);

private slots:
    void on_tcpSocket_stateChanged(QAbstractSocket::SocketState state);
    void on_tcpSocket_error(QAbstractSocket::SocketError socketError);
    void on_localSocket_stateChanged(QLocalSocket::LocalSocketState state);
    void on_localSocket_error(QLocalSocket::LocalSocketError socketError);
    void on_device_bytesWritten();

private:
    void adoptDevice(QIODevice *device);
    /// Sets TCP_NODELAY on a connected TCP socket.
    void disableSendDelay();
    void onHeldSocketStateChanged(QAbstractSocket::SocketState state);
    void reportError(QAbstractSocket::SocketError socketError);
    /// Bytes handed to the device that the peer has not taken yet, the kernel's send queue included where
    /// the platform tells it: what the send time-out watches for progress.
    qint64 untakenBytes() const;
    /// The connected socket's descriptor where bytes may pass it directly, bypassing the device's buffers
    /// (which the caller has found empty); -1 where they may not.
    qintptr descriptorForDirectIo() const;
    /// Writes the chunks after those still unsent, as far as the kernel takes them.
    void writeChunks(const QList<QByteArray> &chunks);
    /// Hands unsent bytes straight to the kernel while the device holds nothing unwritten; of what the kernel
    /// does not take, a leading piece goes through the device so that its written bytes tell when to go on.
    /// Where the descriptor cannot be used, everything goes through the device.
    void pushUnsent();
    void dropUnsent();
    /// Publishes what the device and the unsent chunks hold, for the cap checks of other threads.
    void updateHandedBytes();
    void postFlushStep();
    /// Writes the waiting frames; the part of a flush step that cannot close the connection.
    void writeWaitingFrames();
    void closeOverUnsentCap();
    /// While handed bytes wait, the retry timer keeps looking at their progress, so that a peer that takes
    /// nothing is closed after the send time-out whatever waits.
    void watchSendProgress();
    bool readHeader();
    bool readBody();
    /// The buffer of a body of this length before any of it has arrived.
    static QByteArray startBody(quint32 length);
    /// Moves arrived bytes into `buffer` from `offset` on until `count` bytes are there, counting in
    /// m_partRead and growing the buffer as they arrive; true once they are, with the count reset for the
    /// next part.
    bool fillPart(QByteArray &buffer, int offset, quint32 count);
    void resetReader();
    void refuseFrame(const QString &reason);
    void dropWaitingFrames();
    // Callers hold the queue lock.
    /// Takes the chunks of every waiting frame out of the send queues.
    QList<QByteArray> takeWaitingFrames();
    void clearQueues();
    void removeQueuedBytes(const QList<QByteArray> &chunks);

    /// The parts of a body, read one after the other; a topic body is split so that its value gets an array
    /// of its own without a copy.
    enum BodyPart { WholeBody, TopicFixedPart, TopicInfo, TopicValue };

    int m_readerState = AwaitingGreeting;
    quint32 m_expected = 5;
    quint8 m_frameType = 0;
    BodyPart m_bodyPart = WholeBody;
    quint32 m_partRead = 0;
    quint32 m_infoLength = 0;
    // The header and a topic's fixed part and publisher info; kept between frames.
    QByteArray m_readBuffer;
    // The body (or topic value) under way; it grows to its full length as it arrives.
    QByteArray m_body;
    QString m_socketName;
    quint16 m_localSocketId = 0;
    QTcpSocket *m_tcpSocket = nullptr;
    QLocalSocket *m_localSocket = nullptr;
    QIODevice *m_device = nullptr;
    bool m_established = false;
    bool m_proxyInUse = false;
    QString m_lastErrorString;
    // Guards the socket pointers and the name against the queries of other threads.
    mutable QMutex m_socketLock;

    QMutex m_queueLock;
    QMap<quint32, QList<QByteArray>> m_sendQueues;
    QList<quint32> m_channelOrder;
    bool m_flushScheduled = false;
    int m_flushPriority = Qt::NormalEventPriority;
    qint64 m_queuedBytes = 0;
    // Set where a publisher or a write found the cap passed; the next flush step closes the connection.
    bool m_queueOverflow = false;

    // Written frames the kernel has not taken yet, uncopied; the first is taken up to the offset. Only the
    // socket's thread touches them.
    QList<QByteArray> m_unsent;
    qint64 m_unsentOffset = 0;
    qint64 m_unsentBytes = 0;
    // m_unsentBytes and the device's unwritten bytes, as last seen by the socket's thread.
    std::atomic<qint64> m_handedBytes{0};

    // Send time-out: counts time without progress, i.e. while the unwritten byte count does not go down.
    QElapsedTimer m_blockedSince;
    qint64 m_blockedBytes = 0;
    // While blocked, the next flush step waits for bytesWritten or this short timer.
    QTimer *const m_flushRetryTimer;
};

} // namespace rpc
} // namespace tiv
