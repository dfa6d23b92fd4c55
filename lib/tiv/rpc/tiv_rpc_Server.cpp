/*
 * Passes each call on the public server straight to one engine object and brings the engine's
 * signals back into the thread this object lives in. The class holds no state of its own but the
 * pointer to the engine and a static time-out. Calls go down directly in the caller's thread, and
 * exceptions the engine throws pass through unchanged. Signals come up through the event queue, so
 * they are delivered only once control is back in this thread's event loop.
 */
#include "tiv/rpc/tiv_rpc_Server.h"

#include "tiv/rpc/server/tiv_rpc_server_Server.h"

namespace tiv {
namespace rpc {

// One value for the whole process: a change affects the connections of all servers at once. A
// connection is given up when its time without progress exceeds the value, so at exactly 1000 ms
// it is still held.
std::atomic<int> Server::sendFailSocketTimeout{1000};

// The engine gets no QObject parent, as the unique_ptr alone owns it. The pointer is const: the
// same engine serves every listen and close of this object's life.
Server::Server(QObject *parent)
    : QObject(parent), m_engine(new server::Server)
{
    // Queued delivery is named explicitly so that slots of the application never run inside the
    // engine's emit, whichever thread that happens in. The arguments are copied into an event, so
    // their types must be known to the meta-type system.
    connect(m_engine.get(), &server::Server::listening, this, &Server::listening, Qt::QueuedConnection);
    connect(m_engine.get(), &server::Server::closed, this, &Server::closed, Qt::QueuedConnection);
    connect(m_engine.get(), &QThread::finished, this, &Server::finished, Qt::QueuedConnection);
    connect(m_engine.get(), &server::Server::clientConnected, this, &Server::clientConnected, Qt::QueuedConnection);
    connect(m_engine.get(), &server::Server::clientDisconnected, this, &Server::clientDisconnected, Qt::QueuedConnection);
    connect(m_engine.get(), &server::Server::serverError, this, &Server::serverError, Qt::QueuedConnection);
    connect(m_engine.get(), &server::Server::clientError, this, &Server::clientError, Qt::QueuedConnection);
    connect(m_engine.get(), &server::Server::registeredTopicListener, this, &Server::registeredTopicListener,
            Qt::QueuedConnection);
    connect(m_engine.get(), &server::Server::unregisteredTopicListener, this, &Server::unregisteredTopicListener,
            Qt::QueuedConnection);
    connect(m_engine.get(), &server::Server::numClientsConnectedChanged, this, &Server::numClientsConnectedChanged,
            Qt::QueuedConnection);
    connect(m_engine.get(), &server::Server::log, this, &Server::log, Qt::QueuedConnection);
}

Server::~Server()
{
    // Asks the engine to close without waiting for it here. The engine is destroyed after this
    // body but before the QObject base, so signals it still queues to this object are discarded
    // with it and reach nobody.
    m_engine->close(false);
}

int Server::port() const { return m_engine->port(); }
bool Server::isLocalIPCEnabled() const { return m_engine->isLocalIPCEnabled(); }
bool Server::isMultiThreadedSerializationEnabled() const { return m_engine->isMultiThreadedSerializationEnabled(); }
int Server::clientMsgWaitTime() const { return m_engine->clientMsgWaitTime(); }
int Server::httpKeepAliveTimeout() const { return m_engine->httpKeepAliveTimeout(); }
int Server::httpKeepAliveMaxRequests() const { return m_engine->httpKeepAliveMaxRequests(); }
int Server::customTimeout() const { return m_engine->customTimeout(); }
QString Server::greeting() const { return m_engine->greeting(); }
bool Server::isListening() const { return m_engine->isListening(); }
quint16 Server::serverPort() const { return m_engine->serverPort(); }
int Server::numClientsConnected() const { return m_engine->numClientsConnected(); }

void Server::addTopic(const QString &name, int sharedMemorySize, bool serverOnly)
{
    // The last two flags are permanent and enqueued, in that order; both are false for a plain
    // topic, where only the latest value counts.
    m_engine->addTopic(name, sharedMemorySize, serverOnly, false, false);
}

void Server::addEnqueuedTopic(const QString &name, bool serverOnly)
{
    // The size 0 asks for no shared memory: a segment holds a single value, which a newer one
    // overwrites, while an enqueued topic has to deliver each of them.
    m_engine->addTopic(name, 0, serverOnly, false, true);
}

void Server::addPermanentTopic(const QString &name, int sharedMemorySize, bool serverOnly)
{
    m_engine->addTopic(name, sharedMemorySize, serverOnly, true, false);
}

void Server::beginAddTopicGroup() { m_engine->beginAddTopicGroup(); }
void Server::endAddTopicGroup() { m_engine->endAddTopicGroup(); }

void Server::publishTopic(const QString &name, QSharedPointer<const serialization::Serializable> data)
{
    // Only the pointer is passed on, without a copy of the value here, so a publisher should not
    // go on changing the object through another pointer.
    m_engine->publishTopic(name, data);
}

void Server::registerTopicListener(const QString &name, QSharedPointer<TopicListenerBase> listener)
{
    m_engine->registerTopicListener(name, listener);
}

void Server::unregisterTopicListener(const QString &name) { m_engine->unregisterTopicListener(name); }
bool Server::isTopicListenerRegistered(const QString &name) const { return m_engine->isTopicListenerRegistered(name); }

void Server::registerFunction(const QString &name, QSharedPointer<RPCFunctionBase> function)
{
    m_engine->registerFunction(name, function);
}

void Server::unregisterFunction(const QString &name) { m_engine->unregisterFunction(name); }
bool Server::isFunctionRegistered(const QString &name) const { return m_engine->isFunctionRegistered(name); }

void Server::registerHttpGetHandler(QSharedPointer<HTTPGetHandlerBase> handler)
{
    m_engine->registerHttpGetHandler(handler);
}

void Server::registerCustomRequestHandler(QSharedPointer<CustomRequestHandlerBase> handler)
{
    m_engine->registerCustomRequestHandler(handler);
}

bool Server::listen(bool blocking) { return m_engine->listen(blocking); }
void Server::close(bool blocking) { m_engine->close(blocking); }
void Server::exit() { m_engine->exit(); }
void Server::disconnectAllClients() { m_engine->disconnectAllClients(); }

void Server::disconnectClient(QHostAddress peerAddress, quint16 peerPort)
{
    // The pair is the one clientConnected reports. ClientInfo keeps its port as an int, so an
    // unset port of -1 would arrive here as 65535.
    m_engine->disconnectClient(peerAddress, peerPort);
}

void Server::setMultiThreadedSerializationEnabled(bool enabled) { m_engine->setMultiThreadedSerializationEnabled(enabled); }
void Server::setPort(int port) { m_engine->setPort(port); }
void Server::setLocalIPCEnabled(bool enabled) { m_engine->setLocalIPCEnabled(enabled); }
void Server::setClientMsgWaitTime(int clientMsgWaitTime) { m_engine->setClientMsgWaitTime(clientMsgWaitTime); }
void Server::setHttpKeepAliveTimeout(int httpKeepAliveTimeout) { m_engine->setHttpKeepAliveTimeout(httpKeepAliveTimeout); }

void Server::setHttpKeepAliveMaxRequests(int httpKeepAliveMaxRequests)
{
    m_engine->setHttpKeepAliveMaxRequests(httpKeepAliveMaxRequests);
}

void Server::setCustomTimeout(int customTimeout) { m_engine->setCustomTimeout(customTimeout); }
void Server::setGreeting(QString greeting) { m_engine->setGreeting(greeting); }

} // namespace rpc
} // namespace tiv
