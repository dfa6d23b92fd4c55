/*
 * Forwards the public client calls to an engine object and re-emits the engine's signals from this
 * object. The engine is created in the constructor and owned until destruction, and connection,
 * notifier and listener state is kept there, not here. Calls go straight through in the caller's
 * thread, while signals come back through the event queue. There is no exception handling in
 * between, so what the engine throws reaches the caller unchanged.
 */
#include "tiv/rpc/tiv_rpc_Client.h"

#include "tiv/rpc/client/tiv_rpc_client_Client.h"

namespace tiv {
namespace rpc {

Client::Client(QObject *parent) : QObject(parent), m_engine(new client::Client)
{
    // Signal-to-signal connections, queued explicitly so that the application's slots run from the
    // event loop of this object's thread and not inside the engine's emit. Without a running event
    // loop none of these signals arrives. Queued delivery copies the arguments, so their types
    // must be known to Qt's meta-type system.
    connect(m_engine.get(), &client::Client::connected, this, &Client::connected, Qt::QueuedConnection);
    connect(m_engine.get(), &client::Client::disconnected, this, &Client::disconnected, Qt::QueuedConnection);
    connect(m_engine.get(), &client::Client::stateChanged, this, &Client::stateChanged, Qt::QueuedConnection);
    connect(m_engine.get(), &client::Client::error, this, &Client::error, Qt::QueuedConnection);
    connect(m_engine.get(), &client::Client::log, this, &Client::log, Qt::QueuedConnection);
}

// Defined here because deleting the engine needs its complete type, which the header only
// forward-declares. The engine is destroyed before the QObject base, so this object can still be a
// receiver while the engine shuts down; signals still queued at that point are dropped with it.
Client::~Client() = default;

QString Client::name() const
{
    return m_engine->name();
}

void Client::setName(const QString &name)
{
    m_engine->setName(name);
}

bool Client::isMultiThreadedSerializationEnabled() const
{
    return m_engine->isMultiThreadedSerializationEnabled();
}

void Client::setMultiThreadedSerializationEnabled(bool enabled)
{
    m_engine->setMultiThreadedSerializationEnabled(enabled);
}

bool Client::isLocalIPCEnabled() const
{
    return m_engine->isLocalIPCEnabled();
}

void Client::setLocalIPCEnabled(bool enabled)
{
    m_engine->setLocalIPCEnabled(enabled);
}

bool Client::isConnected() const
{
    return m_engine->isConnected();
}

QString Client::address() const
{
    return m_engine->address();
}

void Client::setAddress(const QString &address)
{
    m_engine->setAddress(address);
}

QHostAddress Client::localAddress() const
{
    return m_engine->localAddress();
}

QHostAddress Client::peerAddress() const
{
    return m_engine->peerAddress();
}

quint16 Client::localPort() const
{
    return m_engine->localPort();
}

quint16 Client::peerPort() const
{
    return m_engine->peerPort();
}

QString Client::expectedGreeting() const
{
    return m_engine->expectedGreeting();
}

void Client::setExpectedGreeting(const QString &greeting)
{
    m_engine->setExpectedGreeting(greeting);
}

unsigned int Client::msTimeout() const
{
    return m_engine->msTimeout();
}

void Client::setMsTimeout(uint timeout)
{
    m_engine->setMsTimeout(timeout);
}

void Client::setAutoReconnectEnabled(bool enable, uint ms)
{
    // The interval is passed on as given; the lower limit is not applied here.
    m_engine->setAutoReconnectEnabled(enable, ms);
}

void Client::connectToServer(uint msTimeout)
{
    m_engine->connectToServer(msTimeout);
}

void Client::disconnectFromServer()
{
    m_engine->disconnectFromServer();
}

void Client::getServerVersion(int *major, int *minor, int *patch, int *build, QString *suffix)
{
    // The pointers are handed on unchecked, so leaving out a part by passing null relies on the
    // engine skipping it.
    m_engine->getServerVersion(major, minor, patch, build, suffix);
}

// Builds the text from the five-part overload, so it blocks and throws just as that one does. For
// example 2, 1, 0, build 77 and suffix "-beta" give "2.1.0-beta Build 77"; an empty suffix leaves
// "2.1.0 Build 77".
QString Client::getServerVersion()
{
    int major = 0, minor = 0, patch = 0, build = 0;
    QString suffix;
    m_engine->getServerVersion(&major, &minor, &patch, &build, &suffix);
    // One pass, so a suffix from the server cannot take the place of a later number.
    return QStringLiteral("%1.%2.%3%4 Build %5")
        .arg(QString::number(major), QString::number(minor), QString::number(patch), suffix, QString::number(build));
}

void Client::registerNotifier(const QString &name, const QSharedPointer<NotifierBase> &notifier)
{
    m_engine->registerNotifier(name, notifier);
}

void Client::unregisterNotifier(const QString &name)
{
    m_engine->unregisterNotifier(name);
}

bool Client::isNotifierRegistered(const QString &name) const
{
    return m_engine->isNotifierRegistered(name);
}

void Client::registerTopicListener(const QString &name, const QSharedPointer<TopicListenerBase> &listener)
{
    // Throws when the name is refused, so a caller that registers several listeners must expect
    // the earlier ones to remain registered.
    m_engine->registerTopicListener(name, listener);
}

void Client::unregisterTopicListener(const QString &name)
{
    m_engine->unregisterTopicListener(name);
}

bool Client::isTopicListenerRegistered(const QString &name) const
{
    return m_engine->isTopicListenerRegistered(name);
}

void Client::publishTopic(const QString &name, QSharedPointer<const serialization::Serializable> data)
{
    m_engine->publishTopic(name, data);
}

void Client::invoke(const QString &name, QSharedPointer<const serialization::Serializable> param,
                    QSharedPointer<serialization::Serializable> result, bool blocking)
{
    // Parameter and result travel as shared pointers, so a non-blocking call can keep them alive
    // after the caller's own references are gone. Until such a call has been reported as finished,
    // the caller should leave both objects alone.
    m_engine->invoke(name, param, result, blocking);
}

} // namespace rpc
} // namespace tiv
