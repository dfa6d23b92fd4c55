#pragma once

#include "tiv/rpc/client/tiv_rpc_client_DeliveryQueue.h"
#include "tiv/rpc/client/tiv_rpc_client_LatestDeliveries.h"
#include "tiv/rpc/client/tiv_rpc_client_SequenceNumber.h"
#include "tiv/rpc/tiv_rpc_ClientInfo.h"
#include "tiv/rpc/tiv_rpc_Exception.h"
#include "tiv/rpc/tiv_rpc_configuration_Configuration.h"
#include "tiv/rpc/tiv_rpc_serialization_Serializable.h"

#include <QAbstractSocket>
#include <QAtomicInt>
#include <QEvent>
#include <QHostAddress>
#include <QMap>
#include <QMutex>
#include <QSemaphore>
#include <QSharedPointer>
#include <QString>
#include <QThread>

#include <atomic>

class QSharedMemory;
class QTimer;

namespace tiv {
namespace rpc {

class NotifierBase;
class TopicListenerBase;

namespace client {

class PendingRequest;
class Serializer;
class Socket;

/// Engine behind tiv::rpc::Client: runs the connection life cycle in a thread of its own, keeps the server's
/// channel configuration and the topic listeners, publishes topics (through shared memory where a server on
/// this machine offers it) and makes remote calls. The object itself, its timers and every listener and
/// notifier call stay in the thread that created it.
class Client : public QThread
{
    Q_OBJECT
public:
    static constexpr QEvent::Type StartAutoReconnectEventType = QEvent::Type(1000);
    static constexpr QEvent::Type StopConnectTimerEventType = QEvent::Type(1002);

    /// The segment of one shared-memory topic on the current local connection.
    struct SharedMemInfo
    {
        /// Serial number of the last value written or read.
        int serial = 0;
        /// Null when the topic has no segment or attaching to it failed.
        QSharedPointer<QSharedMemory> memory;
    };

    /// Starts a connection attempt in the creating thread.
    class ConnectToHostEvent : public QEvent
    {
    public:
        static constexpr QEvent::Type Type = QEvent::Type(1001);
        ConnectToHostEvent(const QHostAddress &address, int port, unsigned int msTimeout)
            : QEvent(Type), address(address), port(port), msTimeout(msTimeout)
        {
        }
        const QHostAddress address;
        const int port;
        const unsigned int msTimeout;
    };

    /// Hands the result of a non-blocking call to its notifier in the creating thread.
    class NotifyEvent : public QEvent
    {
    public:
        static constexpr QEvent::Type Type = QEvent::Type(1003);
        NotifyEvent(const QSharedPointer<NotifierBase> &notifier, const serialization::SerializablePtr &result,
                    ErrorCode code)
            : QEvent(Type), notifier(notifier), result(result), code(code)
        {
        }
        const QSharedPointer<NotifierBase> notifier;
        const serialization::SerializablePtr result;
        const ErrorCode code;
    };

    /// Hands a received topic value to its listener in the creating thread.
    class ListenTopicEvent : public QEvent
    {
    public:
        static constexpr QEvent::Type Type = QEvent::Type(1004);
        ListenTopicEvent(const QSharedPointer<TopicListenerBase> &listener, const serialization::SerializablePtr &data,
                         const ClientInfo &publisher, ErrorCode code)
            : QEvent(Type), listener(listener), data(data), publisher(publisher), code(code)
        {
        }
        const QSharedPointer<TopicListenerBase> listener;
        const serialization::SerializablePtr data;
        const ClientInfo publisher;
        const ErrorCode code;
    };

    /// Hands a new greeting name to the socket.
    class SetNameEvent : public QEvent
    {
    public:
        static constexpr QEvent::Type Type = QEvent::Type(1005);
        explicit SetNameEvent(const QString &name) : QEvent(Type), name(name) {}
        const QString name;
    };

    /// Returns once the engine thread has made its socket and serializer.
    explicit Client(QObject *parent = nullptr);
    /// Closes the connection, ends the thread and waits for it.
    ~Client() override;

    QString name() const;
    /// An empty name stands for the application name; the next greeting uses it.
    void setName(const QString &name);
    bool isMultiThreadedSerializationEnabled() const { return m_multiThreadedSerialization; }
    void setMultiThreadedSerializationEnabled(bool enabled) { m_multiThreadedSerialization = enabled; }
    bool isLocalIPCEnabled() const { return m_localIPCEnabled; }
    void setLocalIPCEnabled(bool enabled) { m_localIPCEnabled = enabled; }
    /// Reconnect ms after each loss while enabled (at least 100 ms); takes effect at the next loss.
    void setAutoReconnectEnabled(bool enable, unsigned int ms);

    /// A numeric host address, optionally ":" and a port. May be called from any thread, as address().
    void setAddress(const QString &address);
    QString address() const;
    /// At most 1024 characters are kept; empty accepts any greeting.
    void setExpectedGreeting(const QString &greeting);
    QString expectedGreeting() const;

    QHostAddress localAddress() const;
    quint16 localPort() const;
    QHostAddress peerAddress() const;
    quint16 peerPort() const;
    /// The transport connection only: true before the greeting and the configuration have been checked.
    bool isConnected() const;

    void connectToServer(unsigned int msTimeout);
    void disconnectFromServer();

    /// Throws NoSuchTopic when the current connection's configuration lacks the name; before a configuration
    /// arrived the listener waits by name.
    void registerTopicListener(const QString &name, const QSharedPointer<TopicListenerBase> &listener);
    void unregisterTopicListener(const QString &name);
    bool isTopicListenerRegistered(const QString &name) const;

    /// Throws NoConnection, NoSuchTopic or AccessDenied; a null value is ignored. On a latest-value topic a value
    /// still waiting to be serialized gives way to the newer one; an enqueued topic sends every value.
    void publishTopic(const QString &name, const serialization::SerializablePtrConst &data);

    /// A remote call; a blocking one throws the code it ended with. Null pointers make it do nothing.
    void invoke(const QString &name, const serialization::SerializablePtrConst &param,
                const serialization::SerializablePtr &result, bool blocking);
    void registerNotifier(const QString &name, const QSharedPointer<NotifierBase> &notifier);
    void unregisterNotifier(const QString &name);
    bool isNotifierRegistered(const QString &name) const;
    /// Blocking call of the built-in version function; stores through every pointer that is not null.
    void getServerVersion(int *major, int *minor, int *patch, int *build, QString *suffix);
    unsigned int msTimeout() const { return m_msTimeout; }
    void setMsTimeout(unsigned int msTimeout) { m_msTimeout = msTimeout; }

signals:
    void stateChanged(QAbstractSocket::SocketState state);
    void error(QAbstractSocket::SocketError socketError, const QString &errorString);
    void connected();
    void disconnected(tiv::rpc::ErrorCode error);
    void log(const QString &message, int level);

protected:
    void run() override;
    void customEvent(QEvent *event) override;

private slots:
    void on_stateChanged(QAbstractSocket::SocketState state);
    void on_error(QAbstractSocket::SocketError socketError);
    void on_greetingReceived(const QString &greeting);
    void on_configurationReceived(const tiv::rpc::configuration::Configuration &config);
    void on_disconnected();
    void on_topicReceived(quint32 id, const tiv::rpc::ClientInfo &source, const QByteArray &data);
    void on_rpcResponseReceived(const QString &name, quint32 sequenceNumber, quint16 errorCode,
                                const QByteArray &serResult);
    void on_pendingRequest_timeout(tiv::rpc::client::PendingRequest *request);
    void on_serializerJobsDropped();
    void on_connectTimer_timeout();
    void on_autoReconnectTimer_timeout();
    void on_RPCRequestSerialized(const QString &name, quint32 sequenceNumber, const QByteArray &serParam);
    void on_topicDataSerialized(quint32 id, const QByteArray &serData);

private:
    using ListenerPtr = QSharedPointer<TopicListenerBase>;

    void handleEvent(QEvent *event);
    /// Queues a listener or notifier delivery for this object's thread, behind those that wait. Any thread.
    void postDelivery(QEvent *delivery);
    /// Calls the listeners and notifiers of every delivery that waits, oldest first.
    void deliverWaiting();
    void startConnectAttempt(const ConnectToHostEvent &event);
    void startAutoReconnect();
    /// True for the one caller that ends a running connect phase.
    bool endConnectPhase();
    /// Hands an event to the socket: synchronously inside the engine thread, posted from elsewhere.
    void sendToSocket(QEvent *event);
    /// Subscribes or unsubscribes a channel while the current connection is configured; listener lock held.
    void registerChannel(quint32 id, bool subscribe);
    /// Whether topic `id` travels through shared memory: a local connection and a topic with a local twin.
    bool usesSharedMemory(quint32 id) const;
    /// The engine lock for a caller outside the engine's thread; none inside it, where the socket is replaced
    /// and which would only make publishers in other threads wait on work done for every value.
    QRecursiveMutex *socketLockOutsideTheEngine() const;
    /// Attaches to the segment of topic `id` unless that was tried before on this connection; engine lock held.
    void prepareSharedMemory(quint32 id);
    /// Writes a value into its topic's segment and queues the notice; false when it must go as a frame.
    bool publishThroughSharedMemory(quint32 id, const QByteArray &serData);
    /// Reads the value a notice on the local twin of topic `id` announces into the payload.
    ErrorCode readLocalNotice(quint32 id, const QByteArray &notice, serialization::Serializable &payload);
    void abandonPendingRequests();
    void notify(const QString &name, const serialization::SerializablePtr &result, ErrorCode code);

    QString m_name;
    QString m_expectedGreeting;
    configuration::Configuration m_configuration;
    // Set from the accepted configuration of a connection until that connection is lost; listener lock.
    std::atomic<bool> m_configurationReceived{false};
    QHostAddress m_serverAddress;
    int m_serverPort = -1;
    // Guards the socket and serializer pointers, the server address and the names.
    mutable QRecursiveMutex m_engineLock;
    Socket *m_socket = nullptr;
    std::atomic<bool> m_multiThreadedSerialization{false};
    Serializer *m_serializer = nullptr;
    QSemaphore m_startup;

    QMap<QString, QSharedPointer<NotifierBase>> m_notifiers;
    mutable QMutex m_notifierLock;

    // Listeners are stored by topic name and bound to the ids of each accepted configuration afresh, so a
    // server that numbers its channels differently still reaches every listener. A name the configuration
    // lacks stays unbound and waits.
    QMap<quint32, ListenerPtr> m_listeners;
    QMap<QString, ListenerPtr> m_listenersByName;
    mutable QMutex m_listenerLock;
    // Values of latest-value channels waiting for their listener, a few per channel at most.
    LatestDeliveries m_latestDeliveries;
    // Topic values and call results on their way to this object's thread, in arrival order.
    DeliveryQueue m_deliveries;

    QTimer *m_connectTimer = nullptr;
    // Set while a connection attempt waits for its configuration; both its end and the time-out race for it.
    QAtomicInt m_connectPhase{0};

    QMutex m_pendingLock;
    QMap<quint32, PendingRequest *> m_pendingRequests;
    SequenceNumber m_sequenceNumber;
    std::atomic<unsigned int> m_msTimeout{2000};

    QAtomicInt m_disconnectReason{NoError};
    std::atomic<int> m_reconnectInterval{-1};
    QTimer *m_reconnectTimer = nullptr;
    std::atomic<bool> m_localIPCEnabled{true};
    // Segments of the current local connection, by topic id; engine lock.
    QMap<quint32, SharedMemInfo> m_sharedMemory;
};

} // namespace client
} // namespace rpc
} // namespace tiv
