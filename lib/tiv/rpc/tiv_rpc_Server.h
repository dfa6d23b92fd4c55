#pragma once

#include "tiv/rpc/tiv_rpc_ClientInfo.h"
#include "tiv/rpc/tiv_rpc_CustomRequestHandlerBase.h"
#include "tiv/rpc/tiv_rpc_HTTPGetHandlerBase.h"
#include "tiv/rpc/tiv_rpc_RPCFunction.h"
#include "tiv/rpc/tiv_rpc_TopicListener.h"
#include "tiv/rpc/tiv_rpc_serialization_Serializable.h"

#include <QAbstractSocket>
#include <QHostAddress>
#include <QObject>
#include <QSharedPointer>
#include <QString>

#include <atomic>
#include <memory>

namespace tiv {
namespace rpc {
namespace server {
class Server;
}

/// Public server of the transport: topics that clients subscribe to and publish on, remote functions they
/// call, and on the same port HTTP GET and raw ("custom") requests. Forwards everything to its engine thread
/// and re-emits the engine's signals in its own thread; functions, server-side listeners and request
/// handlers run in the thread that created it, which must run an event loop.
class Server : public QObject
{
    Q_OBJECT
public:
    /// How long (ms) a connection's socket may stay unable to write queued frames before it is closed.
    /// Read by every connection's thread and changeable at run time, hence atomic.
    static std::atomic<int> sendFailSocketTimeout;

    explicit Server(QObject *parent = nullptr);
    ~Server() override;

    int port() const;
    bool isLocalIPCEnabled() const;
    bool isMultiThreadedSerializationEnabled() const;
    int clientMsgWaitTime() const;
    int httpKeepAliveTimeout() const;
    int httpKeepAliveMaxRequests() const;
    int customTimeout() const;
    QString greeting() const;
    bool isListening() const;
    /// The port the TCP listener really uses (useful after listening on port 0); 0 while not listening.
    quint16 serverPort() const;
    /// Connections whose protocol has been recognised.
    int numClientsConnected() const;

    /// Throw ImproperTopicName (empty or containing "__") or TopicAlreadyExists. A positive
    /// sharedMemorySize lets clients on this machine take the topic's values from a shared-memory segment
    /// of that size, rounded up to whole 4096-byte pages.
    void addTopic(const QString &name, int sharedMemorySize = 0, bool serverOnly = false);
    /// Every value reaches every subscriber.
    void addEnqueuedTopic(const QString &name, bool serverOnly = false);
    /// The last value is stored and sent to each new subscriber.
    void addPermanentTopic(const QString &name, int sharedMemorySize = 0, bool serverOnly = false);
    /// Bracket a batch of additions so that clients receive the configuration once, at the end.
    void beginAddTopicGroup();
    void endAddTopicGroup();
    /// Throws NoSuchTopic (detail: the name) for an unknown topic.
    void publishTopic(const QString &name, QSharedPointer<const serialization::Serializable> data);
    /// One listener per topic; a name the configuration does not hold is ignored.
    void registerTopicListener(const QString &name, QSharedPointer<TopicListenerBase> listener);
    void unregisterTopicListener(const QString &name);
    bool isTopicListenerRegistered(const QString &name) const;

    /// Throws ImproperFunctionName for a name containing "__"; replaces a function of the same name.
    void registerFunction(const QString &name, QSharedPointer<RPCFunctionBase> function);
    void unregisterFunction(const QString &name);
    bool isFunctionRegistered(const QString &name) const;

    /// Replaces the handler of HTTP GET requests; null removes it (every request is then answered 404).
    void registerHttpGetHandler(QSharedPointer<HTTPGetHandlerBase> handler);
    /// Replaces the handler of custom requests; null removes it (nothing is answered then).
    void registerCustomRequestHandler(QSharedPointer<CustomRequestHandlerBase> handler);

public slots:
    /// Not blocking: true once the request is handed over (failures arrive as serverError then closed).
    /// Blocking: waits for the outcome and returns isListening().
    bool listen(bool blocking = false);
    /// Stops listening and drops every connection; blocking returns after the engine has rebuilt.
    void close(bool blocking = false);
    /// Ends the engine thread for good.
    void exit();
    void disconnectAllClients();
    /// For a local connection the port is its local socket id.
    void disconnectClient(QHostAddress peerAddress, quint16 peerPort);
    // The port, local IPC flag and time values apply at the next listen; the serialization kind
    // after the next close.
    void setMultiThreadedSerializationEnabled(bool enabled);
    void setPort(int port = 9280);
    void setLocalIPCEnabled(bool enabled);
    void setClientMsgWaitTime(int clientMsgWaitTime = 5000);
    void setHttpKeepAliveTimeout(int httpKeepAliveTimeout = 20);
    void setHttpKeepAliveMaxRequests(int httpKeepAliveMaxRequests = 10);
    void setCustomTimeout(int customTimeout = 2);
    /// At most 1024 characters; a blank text is ignored. Reaches connections recognised afterwards.
    void setGreeting(QString greeting);

signals:
    void listening();
    void closed();
    void finished();
    void serverError(QAbstractSocket::SocketError error, QString errorString);
    void clientError(QAbstractSocket::SocketError error, QString errorString);
    void clientConnected(tiv::rpc::ClientInfo info);
    void clientDisconnected(tiv::rpc::ClientInfo info);
    void registeredTopicListener(QString name, tiv::rpc::ClientInfo info);
    void unregisteredTopicListener(QString name, tiv::rpc::ClientInfo info);
    void numClientsConnectedChanged(int num);
    void log(QString message, int level = 1);

private:
    const std::unique_ptr<server::Server> m_engine;
};

} // namespace rpc
} // namespace tiv
