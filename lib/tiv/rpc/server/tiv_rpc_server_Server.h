#pragma once

#include "tiv/rpc/server/tiv_rpc_server_InlineTopicSerialization.h"
#include "tiv/rpc/server/tiv_rpc_server_SharedMemoryTopics.h"
#include "tiv/rpc/tiv_rpc_ClientInfo.h"
#include "tiv/rpc/tiv_rpc_CustomRequestHandlerBase.h"
#include "tiv/rpc/tiv_rpc_Exception.h"
#include "tiv/rpc/tiv_rpc_HTTPGetHandlerBase.h"
#include "tiv/rpc/tiv_rpc_RPCFunction.h"
#include "tiv/rpc/tiv_rpc_TopicListener.h"
#include "tiv/rpc/tiv_rpc_configuration_Configuration.h"
#include "tiv/rpc/tiv_rpc_serialization_Serializable.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QEvent>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QSemaphore>
#include <QSharedPointer>
#include <QString>
#include <QThread>
#include <QUrl>
#include <QWaitCondition>
#include <atomic>

namespace tiv {
namespace rpc {
namespace serialization {
class Serializer;
}
namespace server {

class Impl;

/// The server engine behind tiv::rpc::Server: a thread that owns the listener object and the serializer,
/// holds the channel configuration, subscriber sets, shared-memory segments, functions, server-side
/// listeners and request handlers, and runs program code (functions, listeners, handlers) as events in
/// the thread that created it.
class Server : public QThread
{
    Q_OBJECT
public:
    // Events posted to the engine object; they run in the thread the engine object lives in.
    static constexpr QEvent::Type InvokeRpcFunctionEventType = QEvent::Type(1000);
    static constexpr QEvent::Type ListenTopicEventType = QEvent::Type(1001);
    static constexpr QEvent::Type InvokeHttpGetHandlerEventType = QEvent::Type(1002);
    static constexpr QEvent::Type InvokeCustomRequestHandlerEventType = QEvent::Type(1003);

    /// Starts the engine thread; returns once its first listener object exists.
    explicit Server(QObject *parent = nullptr);
    /// exit().
    ~Server() override;

    /// The server's own identity: publisher of its values, subscriber entry of its listeners.
    static ClientInfo serverInfo();
    /// serverInfo() in its wire form.
    static QByteArray serializedServerInfo();

    /// Distinguishes the engines of one process.
    int instanceId() const { return m_instanceId; }

    // Settings; the port, local IPC flag and time values apply at the next listen, the serialization
    // kind at the next rebuild (after close).
    void setMultiThreadedSerializationEnabled(bool enabled) { m_multiThreadedSerialization = enabled; }
    bool isMultiThreadedSerializationEnabled() const { return m_multiThreadedSerialization; }
    void setPort(int port) { m_port = port; }
    int port() const { return m_port; }
    void setLocalIPCEnabled(bool enabled) { m_localIPCEnabled = enabled; }
    bool isLocalIPCEnabled() const { return m_localIPCEnabled; }
    void setClientMsgWaitTime(int ms) { m_clientMsgWaitTime = ms; }
    int clientMsgWaitTime() const { return m_clientMsgWaitTime; }
    void setHttpKeepAliveTimeout(int seconds) { m_httpKeepAliveTimeout = seconds; }
    int httpKeepAliveTimeout() const { return m_httpKeepAliveTimeout; }
    void setHttpKeepAliveMaxRequests(int requests) { m_httpKeepAliveMaxRequests = requests; }
    int httpKeepAliveMaxRequests() const { return m_httpKeepAliveMaxRequests; }
    void setCustomTimeout(int seconds) { m_customTimeout = seconds; }
    int customTimeout() const { return m_customTimeout; }
    QString greeting() const;
    /// Ignores a blank text; cuts it to 1024 characters. Reaches connections recognised afterwards.
    void setGreeting(const QString &greeting);

    /// Asks the listener object to listen; false without one (after exit). Blocking: waits for the
    /// outcome and returns whether the server listens.
    bool listen(bool blocking);
    /// Stops listening and drops every connection; blocking waits for the rebuild.
    void close(bool blocking);
    /// Ends the engine thread for good and empties the registries.
    void exit();
    void disconnectAllClients();
    /// Drops the connections of that peer (for a local peer: its local socket id).
    void disconnectClient(const QHostAddress &peerAddress, quint16 peerPort);
    bool isListening() const;
    /// The port the TCP listener really uses; 0 while not listening.
    quint16 serverPort() const;
    int numClientsConnected() const;

    /// Throws ImproperTopicName for an empty name or one containing "__", TopicAlreadyExists for a known one.
    /// A positive sharedMemorySize gives the topic a segment of that size rounded up to whole pages and a
    /// local twin; a segment that cannot be made is logged and the topic travels without one.
    void addTopic(const QString &name, int sharedMemorySize, bool serverOnly, bool permanent, bool enqueued);
    void beginAddTopicGroup();
    void endAddTopicGroup();
    /// Throws NoSuchTopic for an unknown topic.
    void publishTopic(const QString &name, const serialization::SerializablePtrConst &data);
    void publishTopic(unsigned int id, const serialization::SerializablePtrConst &data);
    /// One listener per channel; unknown names are ignored.
    void registerTopicListener(const QString &name, const QSharedPointer<TopicListenerBase> &listener);
    void unregisterTopicListener(const QString &name);
    bool isTopicListenerRegistered(const QString &name) const;

    /// Throws ImproperFunctionName for a name containing "__"; replaces a function of the same name.
    void registerFunction(const QString &name, const QSharedPointer<RPCFunctionBase> &function);
    void unregisterFunction(const QString &name);
    bool isFunctionRegistered(const QString &name) const;

    /// Each replaces the handler of its kind; null removes it.
    void registerHttpGetHandler(const QSharedPointer<HTTPGetHandlerBase> &handler);
    void registerCustomRequestHandler(const QSharedPointer<CustomRequestHandlerBase> &handler);

signals:
    void clientConnected(const tiv::rpc::ClientInfo &info);
    void clientDisconnected(const tiv::rpc::ClientInfo &info);
    void serverError(QAbstractSocket::SocketError error, const QString &errorString);
    void clientError(QAbstractSocket::SocketError error, const QString &errorString);
    void registeredTopicListener(const QString &name, const tiv::rpc::ClientInfo &info);
    void unregisteredTopicListener(const QString &name, const tiv::rpc::ClientInfo &info);
    void closed();
    void listening();
    void numClientsConnectedChanged(int num);
    void log(const QString &message, int level);

protected:
    void run() override;
    void customEvent(QEvent *event) override;

private slots:
    // Fed directly by the listener object and the serializer, in the thread that emits.
    void on_clientConnected(const tiv::rpc::ClientInfo &info);
    void on_clientDisconnected(const tiv::rpc::ClientInfo &info, const QList<unsigned int> &channels);
    void on_channelRegistered(unsigned int id, const tiv::rpc::ClientInfo &info);
    void on_channelUnregistered(unsigned int id, const tiv::rpc::ClientInfo &info);
    void on_topicReceived(unsigned int id, const tiv::rpc::ClientInfo &source, const QByteArray &serSource,
                          const QByteArray &serData);
    void on_rpcRequestReceived(const QString &name, quint32 seqNum, const QByteArray &serParam, quintptr receiver,
                               const tiv::rpc::ClientInfo &client);
    void on_httpGetRequestReceived(const QString &request, const QString &host, quintptr receiver,
                                   const tiv::rpc::ClientInfo &client);
    void on_customRequestReceived(const QByteArray &request, quintptr receiver, const tiv::rpc::ClientInfo &client);
    void on_log(const QString &message, int level);
    void on_serverError(QAbstractSocket::SocketError error, const QString &errorString);
    void on_clientError(QAbstractSocket::SocketError error, const QString &errorString);
    void on_listening();
    void on_listenIgnored();
    void on_closed();
    void on_numClientsConnectedChanged(int num);
    void on_RPCResponseSerialized(const QString &name, quint32 seqNum, tiv::rpc::ErrorCode errorCode,
                                  const QByteArray &serResult, quintptr receiver);
    void on_topicDataSerialized(unsigned int id, const QByteArray &serData);

private:
    /// Drops the listener object with all its connections, and the serializer.
    void dropListener();
    /// Builds a fresh serializer and listener object that does not listen.
    void buildListener();
    void wakeWaiters();
    /// Adds or removes a subscriber of the topic behind channel `id` and publishes the new set.
    void changeSubscription(unsigned int id, const ClientInfo &info, bool subscribe);
    /// Publishes the subscriber set of `baseId` on its info twin. The caller holds the configuration
    /// lock, so the sets leave in the order in which they changed.
    void publishSubscriberSet(unsigned int baseId, const ClientInfoSet &subscribers);
    /// Records a value in its channel and queues it for the channel's subscribers while listening.
    void deliverToSubscribers(unsigned int id, const ClientInfo &publisher, const QByteArray &serPublisher,
                              const QByteArray &serData);
    /// Writes a value into the segment of topic `id`, if it has one, and tells the local subscribers.
    void publishTopicLocal(unsigned int id, const ClientInfo &publisher, const QByteArray &serPublisher,
                           const QByteArray &serData);
    /// A client's notice on the local twin of `id`: passes the value in the segment on to the topic.
    ErrorCode takeLocalNotice(unsigned int id, const ClientInfo &source, const QByteArray &serSource,
                              const QByteArray &notice, QByteArray *value);
    void deliverToServerListener(unsigned int id, const serialization::SerializablePtrConst &data,
                                 const ClientInfo &publisher, ErrorCode code);
    /// Decodes a value for the server-side listener of `id`, if there is one; `code` stays unless it is NoError.
    void decodeForServerListener(unsigned int id, const ClientInfo &publisher, const QByteArray &serData,
                                 ErrorCode code);
    QSharedPointer<TopicListenerBase> topicListener(unsigned int id) const;
    void answer(const QString &name, quint32 seqNum, ErrorCode code, const QByteArray &serResult, quintptr receiver);
    void invoke(QEvent *event);
    void invokeHttpGetHandler(const QUrl &url, const QString &host, quintptr receiver, const ClientInfo &client);
    void invokeCustomRequestHandler(const QByteArray &request, quintptr receiver, const ClientInfo &client);

    const int m_instanceId;
    std::atomic<bool> m_run{true};
    Impl *m_impl = nullptr;
    std::atomic<bool> m_multiThreadedSerialization{false};
    serialization::Serializer *m_serializer = nullptr;
    InlineTopicSerialization m_inlineTopicSerialization;
    std::atomic<int> m_port{9280};
    std::atomic<bool> m_localIPCEnabled{true};
    std::atomic<int> m_clientMsgWaitTime{5000};
    std::atomic<int> m_httpKeepAliveTimeout{20};
    std::atomic<int> m_httpKeepAliveMaxRequests{10};
    std::atomic<int> m_customTimeout{2};
    QSemaphore m_startSemaphore;
    mutable QMutex m_generalLock{QMutex::Recursive};
    QMutex m_waitLock;
    QWaitCondition m_waitCondition;
    configuration::Configuration m_configuration;
    mutable QMutex m_functionsLock;
    QHash<QString, QSharedPointer<RPCFunctionBase>> m_functions;
    mutable QMutex m_topicListenersLock;
    QHash<unsigned int, QSharedPointer<TopicListenerBase>> m_topicListeners;
    mutable QMutex m_httpGetHandlerLock;
    QSharedPointer<HTTPGetHandlerBase> m_httpGetHandler;
    mutable QMutex m_customRequestHandlerLock;
    QSharedPointer<CustomRequestHandlerBase> m_customRequestHandler;
    SharedMemoryTopics m_sharedMemory;
    QString m_greeting;
};

} // namespace server
} // namespace rpc
} // namespace tiv
