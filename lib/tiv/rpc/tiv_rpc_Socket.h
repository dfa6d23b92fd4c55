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
    /// enqueued keeps only its newest waiting frame. May be called from any thread.
    void publishTopic(quint32 channel, const QByteArray &header, const QByteArray &info, const QByteArray &data,
                      bool enqueued);
    /// One flush step: writes the waiting frames of the next channel once the device has written everything
    /// given to it before; closes a connection that made no progress for Server::sendFailSocketTimeout ms.
    void topicEvent();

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
    void setReaderState(int state) { m_readerState = state; }
    void setLocalSocketId(quint16 id);

    /// Writes bytes to the held device at once, bypassing the send queues; dropped without a device.
    void writeNow(const QByteArray &bytes);

    /// Reads every complete frame that has arrived while the reader awaits headers or bodies. A frame
    /// beyond the limits closes the connection with a log line at level 0.
    void readFrames();

    /// A topic frame was read. `head` holds the body's first 8 + info length bytes (channel id, info
    /// length, publisher info), `value` the rest of the body. Only valid frames reach it.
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
    void onHeldSocketStateChanged(QAbstractSocket::SocketState state);
    void reportError(QAbstractSocket::SocketError socketError);
    /// Bytes handed to the device that the peer has not taken yet, the kernel's send queue included where
    /// the platform tells it: what the send time-out watches for progress.
    qint64 untakenBytes() const;
    bool readHeader();
    bool readBody();
    void refuseFrame(const QString &reason);
    void dropWaitingFrames();
    // Callers hold the queue lock.
    void clearQueues();

    int m_readerState = AwaitingGreeting;
    quint32 m_expected = 5;
    quint8 m_frameType = 0;
    QByteArray m_readBuffer;
    QString m_socketName;
    quint16 m_localSocketId = 0;
    QTcpSocket *m_tcpSocket = nullptr;
    QLocalSocket *m_localSocket = nullptr;
    QIODevice *m_device = nullptr;
    bool m_established = false;
    QString m_lastErrorString;
    // Guards the socket pointers and the name against the queries of other threads.
    mutable QMutex m_socketLock;

    QMutex m_queueLock;
    QMap<quint32, QList<QByteArray>> m_sendQueues;
    QList<quint32> m_channelOrder;
    bool m_flushScheduled = false;

    // Send time-out: counts time without progress, i.e. while the unwritten byte count does not go down.
    QElapsedTimer m_blockedSince;
    qint64 m_blockedBytes = 0;
    // While blocked, the next flush step waits for bytesWritten or this short timer.
    QTimer *const m_flushRetryTimer;
};

} // namespace rpc
} // namespace tiv
