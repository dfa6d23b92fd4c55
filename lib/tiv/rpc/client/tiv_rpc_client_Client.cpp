/*
 * Runs a client connection across two threads: the creating thread owns the timers and makes the
 * listener and notifier calls, while the engine thread, started by the constructor, owns the
 * socket and the serializer. Socket signals are handled directly in the engine thread, and work
 * for the creating thread comes back as events through customEvent. An attempt leads from
 * connectToServer through the greeting to the configuration, which binds the listeners and opens
 * the way for calls and publishing. Outgoing values pass through the serializer before they are
 * written. Where locks nest, the listener lock or a request's lock is taken before the engine
 * lock.
 */
#include "tiv/rpc/client/tiv_rpc_client_Client.h"

#include "tiv/rpc/client/tiv_rpc_client_PendingRequest.h"
#include "tiv/rpc/client/tiv_rpc_client_Serializer.h"
#include "tiv/rpc/client/tiv_rpc_client_Socket.h"
#include "tiv/rpc/tiv_rpc_NotifierBase.h"
#include "tiv/rpc/tiv_rpc_SharedMemorySegment.h"
#include "tiv/rpc/tiv_rpc_TopicListener.h"
#include "tiv/rpc/tiv_rpc_common.h"
#include "tiv/rpc/tiv_rpc_messages_RPCRequest.h"
#include "tiv/rpc/tiv_rpc_messages_RegisterChannel.h"
#include "tiv/rpc/tiv_rpc_messages_Topic.h"
#include "tiv/rpc/tiv_rpc_messages_UnregisterChannel.h"
#include "tiv/rpc/tiv_rpc_guardedCall.h"
#include "tiv/rpc/tiv_rpc_serialization_LocalTopic.h"
#include "tiv/rpc/tiv_rpc_serialization_VersionInfo.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSharedMemory>
#include <QTimer>

#include <climits>
#include <memory>

namespace tiv {
namespace rpc {
namespace client {

using configuration::LocalChannelFlag;

namespace {
constexpr int maxExpectedGreetingLength = 1024;
constexpr int minReconnectIntervalMs = 100;
// Time limit of each automatic attempt; the limit given to an earlier connectToServer is not
// reused.
constexpr unsigned int reconnectConnectTimeoutMs = 1000;

// Signals leave the engine thread, so receivers in other threads get them queued, and Qt can queue
// only argument types it knows. The static initializer runs once however many clients are made,
// even when they are made at the same time.
void registerMetaTypesOnce()
{
    static const bool registered = [] {
        qRegisterMetaType<QHostAddress>("QHostAddress");
        qRegisterMetaType<QAbstractSocket::SocketState>();
        qRegisterMetaType<QAbstractSocket::SocketError>();
        qRegisterMetaType<configuration::Configuration>();
        qRegisterMetaType<ErrorCode>("tiv::rpc::ErrorCode");
        return true;
    }();
    Q_UNUSED(registered)
}

QString applicationName()
{
    return QCoreApplication::applicationName();
}
} // namespace

Client::Client(QObject *parent)
    : QThread(parent), m_name(applicationName()), m_connectTimer(new QTimer(this)), m_reconnectTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("Client"));
    registerMetaTypesOnce();
    // Both timers are children of this object and live in the creating thread. They may be started
    // and stopped only there, which is why the engine thread posts events instead of touching
    // them.
    connect(m_connectTimer, &QTimer::timeout, this, &Client::on_connectTimer_timeout);
    connect(m_reconnectTimer, &QTimer::timeout, this, &Client::on_autoReconnectTimer_timeout);
    m_connectTimer->setSingleShot(true);
    m_reconnectTimer->setSingleShot(true);
    start(QThread::currentThread()->priority());
    // Waits until run() has made and connected the socket and serializer, so a method called right
    // after construction finds both.
    m_startup.acquire();
}

Client::~Client()
{
    // The close is requested while the engine's event loop still runs. After quit(), wait() keeps
    // the members alive until run() has deleted the socket and serializer that use them.
    disconnectFromServer();
    quit();
    wait();
}

void Client::run()
{
    {
        // Made here and not in the constructor, so that both objects belong to the engine thread
        // and events posted to the socket are handled there.
        QMutexLocker lock(&m_engineLock);
        m_serializer = new Serializer(m_multiThreadedSerialization);
        m_socket = new Socket(m_name);
    }
    // The connections are direct because this object lives in the creating thread: an automatic
    // connection would queue each slot there and move the protocol work out of the engine.
    connect(m_socket, &Socket::stateChanged, this, &Client::on_stateChanged, Qt::DirectConnection);
    connect(m_socket, &Socket::disconnected, this, &Client::on_disconnected, Qt::DirectConnection);
    connect(m_socket, &Socket::error, this, &Client::on_error, Qt::DirectConnection);
    connect(m_socket, &Socket::greetingReceived, this, &Client::on_greetingReceived, Qt::DirectConnection);
    connect(m_socket, &Socket::configurationReceived, this, &Client::on_configurationReceived, Qt::DirectConnection);
    connect(m_socket, &Socket::rpcResponseReceived, this, &Client::on_rpcResponseReceived, Qt::DirectConnection);
    connect(m_socket, &Socket::topicReceived, this, &Client::on_topicReceived, Qt::DirectConnection);
    connect(m_socket, &Socket::log, this, &Client::log, Qt::DirectConnection);
    connect(m_serializer, &Serializer::RPCRequestSerialized, this, &Client::on_RPCRequestSerialized,
            Qt::DirectConnection);
    connect(m_serializer, &Serializer::topicDataSerialized, this, &Client::on_topicDataSerialized,
            Qt::DirectConnection);
    connect(m_serializer, &Serializer::jobsDropped, this, &Client::on_serializerJobsDropped, Qt::DirectConnection);
    m_startup.release();

    exec();

    // Other threads test these pointers for null under the same lock, so none of them can be using
    // an object while it is deleted.
    QMutexLocker lock(&m_engineLock);
    delete m_socket;
    m_socket = nullptr;
    delete m_serializer;
    m_serializer = nullptr;
}

// ---- settings -------------------------------------------------------------------------------------------------

QString Client::name() const
{
    QMutexLocker lock(&m_engineLock);
    return m_name;
}

// name() returns the new name at once, but the socket learns it only when the creating thread
// handles the posted event.
void Client::setName(const QString &name)
{
    const QString effective = name.isEmpty() ? applicationName() : name;
    {
        QMutexLocker lock(&m_engineLock);
        m_name = effective;
    }
    QCoreApplication::postEvent(this, new SetNameEvent(effective));
}

void Client::setAutoReconnectEnabled(bool enable, unsigned int ms)
{
    // -1 means switched off. The cap keeps the value within int: 3000000000 is stored as
    // 2147483647 instead of turning negative and reading as off.
    m_reconnectInterval = enable ? int(qMin<unsigned int>(ms, INT_MAX)) : -1;
}

void Client::setAddress(const QString &address)
{
    const QStringList parts = address.split(QLatin1Char(':'));
    // Numeric only: a host name gives a null address, as no name lookup is made.
    const QHostAddress host(parts.first());
    // -1 records that no port was given, and address() then leaves the port out. Text that is not
    // a number gives port 0, as toUInt() returns 0 on failure.
    int port = -1;
    if (parts.size() > 1)
        port = int(parts.at(1).toUInt());
    // Host and port change under one lock, so connectToServer never combines the host of one
    // address with the port of another.
    QMutexLocker lock(&m_engineLock);
    m_serverAddress = host;
    m_serverPort = port;
}

QString Client::address() const
{
    QMutexLocker lock(&m_engineLock);
    QString text = m_serverAddress.toString();
    if (m_serverPort >= 0)
        text += QLatin1Char(':') + QString::number(m_serverPort);
    return text;
}

void Client::setExpectedGreeting(const QString &greeting)
{
    QMutexLocker lock(&m_engineLock);
    m_expectedGreeting = greeting.left(maxExpectedGreetingLength);
}

QString Client::expectedGreeting() const
{
    QMutexLocker lock(&m_engineLock);
    return m_expectedGreeting;
}

// ---- connection state -----------------------------------------------------------------------------------------

QHostAddress Client::localAddress() const
{
    QMutexLocker lock(&m_engineLock);
    return m_socket ? m_socket->localAddress() : QHostAddress();
}

quint16 Client::localPort() const
{
    QMutexLocker lock(&m_engineLock);
    return m_socket ? m_socket->localPort() : 0;
}

QHostAddress Client::peerAddress() const
{
    QMutexLocker lock(&m_engineLock);
    return m_socket ? m_socket->peerAddress() : QHostAddress();
}

quint16 Client::peerPort() const
{
    QMutexLocker lock(&m_engineLock);
    return m_socket ? m_socket->peerPort() : 0;
}

bool Client::isConnected() const
{
    QMutexLocker lock(&m_engineLock);
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

// ---- connection life cycle ------------------------------------------------------------------------------------

void Client::connectToServer(unsigned int msTimeout)
{
    if (isConnected())
        return;
    // The event carries the address as it is now; a later setAddress affects the next attempt, not
    // this one. It is posted because the attempt starts a timer of the creating thread.
    QMutexLocker lock(&m_engineLock);
    QCoreApplication::postEvent(this, new ConnectToHostEvent(m_serverAddress, m_serverPort, msTimeout));
}

void Client::startConnectAttempt(const ConnectToHostEvent &event)
{
    // The connection may have come up and been accepted since the attempt was asked for.
    if (m_configurationReceived)
        return;
    QMutexLocker lock(&m_engineLock);
    if (!m_socket)
        return;
    // A reconnect that is still waiting is overtaken by this attempt and must not fire in the
    // middle of it.
    m_reconnectTimer->stop();
    // The serialization setting is applied here, so a change made while connected counts from the
    // next attempt.
    m_serializer->setup(m_multiThreadedSerialization);
    // Set before the socket is asked to connect: the greeting and the configuration arrive in the
    // engine thread and are ignored while this is 0.
    m_connectPhase.storeRelease(1);
    // The qualified name picks the socket's own event type; unqualified, it would mean the class
    // nested in Client.
    QCoreApplication::postEvent(m_socket, new client::ConnectToHostEvent(event.address, event.port, m_localIPCEnabled));
    // Even if the configuration arrives before this line, the timer does not stay running: the
    // stop is an event for this same thread and is handled after this method returns.
    m_connectTimer->start(int(qMin<unsigned int>(event.msTimeout, INT_MAX)));
}

bool Client::endConnectPhase()
{
    // The configuration, a wrong greeting, a lost connection and the time-out may all try to end
    // the phase. The atomic change from 1 to 0 succeeds for one of them, and the others back off.
    if (!m_connectPhase.testAndSetOrdered(1, 0))
        return false;
    QCoreApplication::postEvent(this, new QEvent(StopConnectTimerEventType));
    return true;
}

void Client::on_greetingReceived(const QString &greeting)
{
    if (m_connectPhase.loadAcquire() == 0)
        return;
    const QString expected = expectedGreeting();
    // An acceptable greeting leaves the phase running, as the attempt is complete only with the
    // configuration.
    if (expected.isEmpty() || expected == greeting)
        return;
    if (!endConnectPhase())
        return;
    // Stored before the close is requested, so that on_disconnected finds it and reports it as the
    // reason.
    m_disconnectReason.storeRelease(IncompatibleServer);
    disconnectFromServer();
}

void Client::on_configurationReceived(const configuration::Configuration &config)
{
    // Only the configuration that completes an attempt counts; later ones on the same connection change nothing.
    if (!endConnectPhase())
        return;
    ErrorCode failure = NoError;
    {
        QMutexLocker lock(&m_listenerLock);
        // Must be set before the channels are registered below, since registerChannel does nothing
        // while it is false.
        m_configurationReceived = true;
        m_configuration = config;
        // Ids are bound afresh: a listener that had id 5 on the last server is entered under 9 if
        // this configuration gives its name that id.
        m_listeners.clear();
        for (auto it = m_listenersByName.cbegin(); it != m_listenersByName.cend(); ++it) {
            if (m_configuration.contains(it.key()))
                m_listeners.insert(m_configuration.id(it.key()), it.value());
        }
        try {
            const QList<quint32> ids = m_listeners.keys();
            for (quint32 id : ids)
                registerChannel(id, true);
        } catch (const Exception &e) {
            // The error is only noted here, so the disconnect happens after the listener lock has
            // been released.
            failure = e.errorCode();
        }
    }
    if (failure != NoError) {
        m_disconnectReason.storeRelease(failure);
        disconnectFromServer();
        return;
    }
    // Clears a reason left from an earlier attempt, which would otherwise be reported at the next
    // loss of this connection.
    m_disconnectReason.storeRelease(NoError);
    emit connected();
}

// The close itself is asynchronous and its clean-up follows in on_disconnected. Pending calls end
// at once: blocking callers get NoConnection, and non-blocking calls are deleted without their
// notifier being called.
void Client::disconnectFromServer()
{
    {
        QMutexLocker lock(&m_engineLock);
        if (m_socket)
            QCoreApplication::postEvent(m_socket, new CloseEvent);
    }
    // Called after the engine lock is released. invoke() takes that lock while holding a request's
    // lock, and this call takes request locks, so keeping the engine lock here could deadlock the
    // two.
    abandonPendingRequests();
}

// Also ends an attempt whose connection broke before the configuration came. Calls still pending
// are not ended here; their time-outs do that.
void Client::on_disconnected()
{
    endConnectPhase();
    {
        QMutexLocker lock(&m_listenerLock);
        m_configurationReceived = false;
    }
    {
        QMutexLocker lock(&m_engineLock);
        // Segments belong to one connection. Forgetting them, failed attaches included, makes the
        // next connection try each of them anew.
        m_sharedMemory.clear();
        // As the socket drops the frames queued for the connection, values not yet serialized go too.
        if (m_serializer)
            m_serializer->dropWaitingTopicData();
    }
    // Reading and resetting in one step reports a stored reason once; a later loss without a
    // stored reason is reported as NoError.
    const ErrorCode reason = ErrorCode(m_disconnectReason.fetchAndStoreOrdered(NoError));
    emit disconnected(reason);
    QCoreApplication::postEvent(this, new QEvent(StartAutoReconnectEventType));
}

void Client::on_connectTimer_timeout()
{
    // Unlike endConnectPhase, this posts no stop event, since the single-shot timer has just run
    // out.
    if (!m_connectPhase.testAndSetOrdered(1, 0))
        return;
    // Announce the time-out before closing: the close is reported from the engine thread and must
    // not overtake it on its way to the facade.
    emit disconnected(NoConnection);
    disconnectFromServer();
    // If the close also leads to on_disconnected, a second such event arrives, which merely
    // restarts the same reconnect timer.
    QCoreApplication::postEvent(this, new QEvent(StartAutoReconnectEventType));
}

void Client::startAutoReconnect()
{
    int interval = m_reconnectInterval;
    // Covers both the -1 of a disabled reconnect and an interval of 0.
    if (interval <= 0)
        return;
    // The raised value is stored as well: after a setting of 20, this loss and later ones wait 100
    // ms.
    if (interval < minReconnectIntervalMs) {
        interval = minReconnectIntervalMs;
        m_reconnectInterval = interval;
    }
    m_reconnectTimer->start(interval);
}

void Client::on_autoReconnectTimer_timeout()
{
    // A failed attempt leads back to startAutoReconnect, so the cycle goes on until a connection
    // holds. With an interval of 500, an attempt that times out after 1000 ms is followed by the
    // next one 500 ms later.
    connectToServer(reconnectConnectTimeoutMs);
}

void Client::on_stateChanged(QAbstractSocket::SocketState state)
{
    emit stateChanged(state);
}

void Client::on_error(QAbstractSocket::SocketError socketError)
{
    QString text;
    {
        QMutexLocker lock(&m_engineLock);
        if (m_socket)
            text = m_socket->errorString();
    }
    // Emitted without the lock, so a directly connected receiver does not hold up other threads
    // that need the engine.
    emit error(socketError, text);
}

// ---- events ---------------------------------------------------------------------------------------------------

void Client::customEvent(QEvent *event)
{
    // Handled outside the guarded call below because deliverWaiting guards each delivery by
    // itself.
    if (event->type() == DeliveryQueue::WakeUpEvent::Type) {
        deliverWaiting();
        return;
    }
    // Listeners and notifiers are application code; nothing they throw may leave the event loop.
    guardedCall(
        QStringLiteral("Delivery to a listener or notifier"),
        [this](const QString &message, int level) { emit log(message, level); }, [&] { handleEvent(event); });
}

void Client::postDelivery(QEvent *delivery)
{
    // The queue may return no wake-up; the delivery then stays queued for deliverWaiting without
    // another event being posted.
    if (QEvent *wakeUp = m_deliveries.add(delivery))
        QCoreApplication::postEvent(this, wakeUp);
}

void Client::deliverWaiting()
{
    // Reported before the queue is emptied, so that deliveries added from here on can ask for a
    // wake-up of their own.
    m_deliveries.wakeUpArrived();
    // Turns null when this object is destroyed. It is a local variable because after that neither
    // the queue nor any other member may be touched.
    const QPointer<Client> alive(this);
    while (const std::unique_ptr<QEvent> delivery = m_deliveries.take()) {
        // One failing listener must not cost the others their values.
        guardedCall(
            QStringLiteral("Delivery to a listener or notifier"),
            [this](const QString &message, int level) { emit log(message, level); },
            [&] { handleEvent(delivery.get()); });
        if (!alive)
            return; // a listener ended the client
    }
}

void Client::handleEvent(QEvent *event)
{
    // The cast lets the cases use event numbers that QEvent::Type does not name.
    switch (int(event->type())) {
    case StartAutoReconnectEventType:
        startAutoReconnect();
        break;
    case ConnectToHostEvent::Type:
        startConnectAttempt(*static_cast<ConnectToHostEvent *>(event));
        break;
    case StopConnectTimerEventType:
        m_connectTimer->stop();
        break;
    case NotifyEvent::Type: {
        const auto *notify = static_cast<NotifyEvent *>(event);
        // The result is never null here, as invoke() turns away calls without one.
        notify->notifier->notify(*notify->result, notify->code);
        break;
    }
    case ListenTopicEvent::Type: {
        const auto *delivery = static_cast<ListenTopicEvent *>(event);
        delivery->listener->listen(*delivery->data, delivery->publisher, delivery->code);
        break;
    }
    case LatestDeliveries::Event::Type:
        // These events come from m_latestDeliveries.add() in on_topicReceived, so the same object
        // carries out the delivery.
        m_latestDeliveries.deliver(*static_cast<LatestDeliveries::Event *>(event));
        break;
    case SetNameEvent::Type: {
        // This runs in the creating thread, where only the lock keeps the ending engine from
        // deleting the socket during the call.
        QMutexLocker lock(&m_engineLock);
        if (m_socket)
            m_socket->setSocketName(static_cast<SetNameEvent *>(event)->name);
        break;
    }
    default:
        break;
    }
}

void Client::sendToSocket(QEvent *event)
{
    // This method owns the event from here on. sendEvent leaves ownership with the caller, so the
    // event is freed on return; postEvent takes it over, hence the release() below. Without a
    // socket the event is simply deleted.
    std::unique_ptr<QEvent> owned(event);
    if (QThread::currentThread() == this) {
        // The socket lives here and is only deleted here: written before this call returns.
        if (m_socket)
            QCoreApplication::sendEvent(m_socket, owned.get());
        return;
    }
    QMutexLocker lock(&m_engineLock);
    if (m_socket)
        QCoreApplication::postEvent(m_socket, owned.release());
}

// ---- topics ---------------------------------------------------------------------------------------------------

void Client::registerChannel(quint32 id, bool subscribe)
{
    // Nothing is lost by returning: on_configurationReceived subscribes every bound listener once
    // a configuration arrives.
    if (!m_configurationReceived)
        return;
    if (subscribe && !m_configuration.contains(id))
        throw Exception(NoSuchTopic, QString::number(id));
    // On a local connection a shared-memory topic is subscribed through its twin, which carries the notices.
    quint32 channel = id;
    // Topic 7 is then registered as 7 | LocalChannelFlag, while its segment is still kept under 7.
    if (usesSharedMemory(id)) {
        channel = id | LocalChannelFlag;
        // Callers already hold the listener lock, so code that holds the engine lock must not take
        // the listener lock. The segment is attached before the subscription goes out, so that the
        // first notice finds it.
        QMutexLocker lock(&m_engineLock);
        if (subscribe)
            prepareSharedMemory(id);
        else
            m_sharedMemory.remove(id);
    }
    if (subscribe)
        sendToSocket(new RegisterChannelEvent(messages::RegisterChannel::encode(channel)));
    else
        sendToSocket(new UnregisterChannelEvent(messages::UnregisterChannel::encode(channel)));
}

QRecursiveMutex *Client::socketLockOutsideTheEngine() const
{
    // A QMutexLocker given a null pointer locks nothing, so callers can use one statement in
    // either thread.
    return QThread::currentThread() == this ? nullptr : &m_engineLock;
}

bool Client::usesSharedMemory(quint32 id) const
{
    QMutexLocker lock(socketLockOutsideTheEngine());
    return m_socket && m_socket->hasLocalSocket() && m_configuration.contains(id | LocalChannelFlag);
}

void Client::prepareSharedMemory(quint32 id)
{
    if (m_sharedMemory.contains(id))
        return;
    // The entry is made before attaching. If the key is empty or the attach fails, it stays with
    // null memory, and the check above then prevents another try and another log message for every
    // value.
    SharedMemInfo &entry = m_sharedMemory[id];
    const QString key = m_configuration.item(id).sharedMemKey();
    if (key.isEmpty())
        return;
    auto memory = QSharedPointer<QSharedMemory>::create(key);
    // Attached for reading and writing because publishing and receiving share the one segment.
    if (!memory->attach(QSharedMemory::ReadWrite)) {
        emit log(tr("Error attaching to shared mem %1: %2").arg(key, memory->errorString()), 1);
        return;
    }
    entry.memory = memory;
}

bool Client::publishThroughSharedMemory(quint32 id, const QByteArray &serData)
{
    if (!usesSharedMemory(id))
        return false;
    // Held from here to the notice, so that writing the segment, raising the serial number and
    // sending the notice stay one step for other threads that use the engine lock.
    QMutexLocker lock(&m_engineLock);
    if (!m_socket)
        return false;
    prepareSharedMemory(id);
    SharedMemInfo &entry = m_sharedMemory[id];
    if (!entry.memory)
        return false;
    if (!SharedMemorySegment::fits(*entry.memory, serData.size())) {
        emit log(QStringLiteral("shared memory too small %1").arg(id), 1);
        return false;
    }
    // The value is in place before its notice is sent, so a reader that reacts to the notice finds
    // it there.
    if (!SharedMemorySegment::write(*entry.memory, serData))
        return false;
    // Counts successful writes only: after serial 4, the next value is announced as 5.
    ++entry.serial;
    const QByteArray notice = Serializer::serializeData(
        serialization::LocalTopic(true, quint32(entry.serial), entry.memory->key(), serData.size()));
    const quint32 twin = id | LocalChannelFlag;
    // The frame is addressed to the twin, and its header gives the size of the notice, not that of
    // the value. A value of 100000 bytes therefore stays in the segment, and only the short notice
    // crosses the socket.
    m_socket->publishTopic(twin, messages::Topic::encode(twin, 0, notice.size()), QByteArray(), notice, false);
    return true;
}

// Failures come back as a code instead of an exception, so that the listener can be told of them
// along with the payload.
ErrorCode Client::readLocalNotice(quint32 id, const QByteArray &notice, serialization::Serializable &payload)
{
    serialization::LocalTopic announced;
    try {
        Serializer::deserializeData(notice, announced);
    } catch (const Exception &e) {
        return e.errorCode();
    }
    if (announced.key.isEmpty())
        return WrongDataFormat;
    QSharedPointer<QSharedMemory> memory;
    {
        QMutexLocker lock(&m_engineLock);
        // The copied pointer keeps the segment attached during the read below, even if another
        // thread removes the entry meanwhile. An unknown id gives an entry with null memory.
        memory = m_sharedMemory.value(id).memory;
    }
    // Without a segment there is nothing to read: the listener learns that, not a default value as if it were one.
    if (!memory)
        return LocalTopicNullData;
    QByteArray value;
    const ErrorCode code = SharedMemorySegment::read(*memory, &value);
    if (code != NoError)
        return code;
    if (value.isEmpty())
        return LocalTopicNullData;
    {
        QMutexLocker lock(&m_engineLock);
        // Uses find() because operator[] would recreate an entry removed by an unsubscribe, and
        // prepareSharedMemory would take it for a segment already tried.
        const auto entry = m_sharedMemory.find(id);
        // Publishing continues from the number received: after a notice with 41, this client's
        // next value is announced as 42.
        if (entry != m_sharedMemory.end())
            entry->serial = int(announced.serialNumber);
    }
    try {
        Serializer::deserializeData(value, payload);
    } catch (const Exception &e) {
        return e.errorCode();
    }
    return NoError;
}

void Client::registerTopicListener(const QString &name, const QSharedPointer<TopicListenerBase> &listener)
{
    if (!listener)
        return;
    QMutexLocker lock(&m_listenerLock);
    // The configuration outlives its connection, so this branch also runs while disconnected. The
    // listener is then bound to the old id for now, and registerChannel sends nothing.
    if (m_configuration.contains(name)) {
        const quint32 id = m_configuration.id(name);
        // Replacing the listener of a bound topic needs no second subscription, since the channel
        // is already registered.
        const bool subscribed = m_listeners.contains(id);
        m_listeners.insert(id, listener);
        m_listenersByName.insert(name, listener);
        if (!subscribed)
            registerChannel(id, true);
    } else if (m_configurationReceived) {
        throw Exception(NoSuchTopic, name);
    } else {
        m_listenersByName.insert(name, listener);
    }
}

void Client::unregisterTopicListener(const QString &name)
{
    QMutexLocker lock(&m_listenerLock);
    // Removed by name first, so that the next configuration does not bind the listener again.
    m_listenersByName.remove(name);
    if (!m_configuration.contains(name))
        return;
    const quint32 id = m_configuration.id(name);
    // Unsubscribes only if a listener was bound, so repeating the call sends nothing.
    if (m_listeners.remove(id) > 0)
        registerChannel(id, false);
}

bool Client::isTopicListenerRegistered(const QString &name) const
{
    QMutexLocker lock(&m_listenerLock);
    // A listener that is still waiting by name counts as not registered.
    return m_configuration.contains(name) && m_listeners.contains(m_configuration.id(name));
}

void Client::on_topicReceived(quint32 id, const ClientInfo &source, const QByteArray &data)
{
    try {
        // The configuration receives the data as it arrived, which for a local twin is the notice
        // and not the value.
        if (!m_configuration.setData(id, data, source))
            return;
        // A notice on a local twin belongs to the twin's topic.
        const quint32 topicId = id & ~LocalChannelFlag;
        ListenerPtr listener;
        {
            QMutexLocker lock(&m_listenerLock);
            // The copied pointer keeps the listener alive without the lock. A value already on its
            // way can therefore still reach a listener that is unregistered in the meantime.
            listener = m_listeners.value(topicId);
        }
        if (!listener)
            return;
        const serialization::SerializablePtr payload = listener->createData();
        if (!payload)
            return;
        // A value that cannot be decoded is not dropped: the listener is called with the error
        // code.
        ErrorCode code = NoError;
        if (id & LocalChannelFlag) {
            code = readLocalNotice(topicId, data, *payload);
        } else {
            try {
                Serializer::deserializeData(data, *payload);
            } catch (const Exception &e) {
                code = e.errorCode();
            }
        }
        // Every value of an enqueued channel reaches the listener; a latest-value channel drops its oldest
        // waiting values for a listener that falls behind, so values neither pile up nor go stale.
        if (m_configuration.isEnqueuedTopic(id))
            postDelivery(new ListenTopicEvent(listener, payload, source, code));
        else
            postDelivery(m_latestDeliveries.add(id, {listener, payload, source, code}));
    } catch (const std::exception &e) {
        // The exception stops here, because this slot is called directly from the socket's signal
        // and must not throw back into it.
        emit log(QStringLiteral("Topic value on channel %1 dropped: %2").arg(id).arg(QString::fromLatin1(e.what())), 0);
    }
}

void Client::publishTopic(const QString &name, const serialization::SerializablePtrConst &data)
{
    if (!data)
        return;
    if (!isConnected())
        throw Exception(NoConnection);
    quint32 id = 0;
    bool enqueued = false;
    {
        // Keeps on_configurationReceived from replacing the configuration between the check and
        // the look-up.
        QMutexLocker lock(&m_listenerLock);
        // Until this connection's configuration arrives, the ids held are another server's.
        if (!m_configurationReceived)
            throw Exception(NoSuchTopic, name);
        // The item is a reference into the configuration, so the mutex is held while it is read.
        // Id and mode are copied out, and the serializer is called without these locks.
        QMutexLocker configurationLock(m_configuration.mutex());
        const configuration::Item &item = m_configuration.itemRef(name);
        if (item.isServerOnly())
            throw Exception(AccessDenied);
        id = item.id();
        enqueued = item.isEnqueued();
    }
    QMutexLocker lock(&m_engineLock);
    if (m_serializer)
        m_serializer->publishTopicData(id, data, enqueued);
}

void Client::on_topicDataSerialized(quint32 id, const QByteArray &serData)
{
    // False means the value was not passed on through shared memory, so it is sent as an ordinary
    // frame instead.
    if (publishThroughSharedMemory(id, serData))
        return;
    const QByteArray header = messages::Topic::encode(id, 0, serData.size());
    const bool enqueued = m_configuration.isEnqueuedTopic(id);
    QMutexLocker lock(socketLockOutsideTheEngine());
    if (m_socket)
        m_socket->publishTopic(id, header, QByteArray(), serData, enqueued);
}

// ---- remote calls ---------------------------------------------------------------------------------------------

void Client::invoke(const QString &name, const serialization::SerializablePtrConst &param,
                    const serialization::SerializablePtr &result, bool blocking)
{
    // A blocking call must not be made from the engine thread, for instance in a slot connected
    // directly to connected(): the answer and the time-out are both handled there and could not
    // end the wait.
    if (!param || !result)
        return;
    // Until the server has answered our greeting, it would read a request that arrives with the greeting as
    // part of it, and the call would be lost.
    if (!isConnected() || !m_configurationReceived)
        throw Exception(NoConnection);
    // Read once and kept, because the table, the request and the frame must all carry the same
    // number for the answer to be matched.
    const quint32 sequenceNumber = m_sequenceNumber;
    auto *request = new PendingRequest(name, sequenceNumber, blocking, result, m_msTimeout);
    // The request's timer and its later deletion then run in the engine thread.
    request->moveToThread(this);
    connect(request, &PendingRequest::timeout, this, &Client::on_pendingRequest_timeout, Qt::DirectConnection);

    // Locked before it is listed, so neither its answer nor the abandoning of calls can end it before we wait.
    QMutexLocker pendingLock(&m_pendingLock);
    // The order is the pending lock, then the request's lock, as in every method that ends
    // requests; reversing it in one place could deadlock.
    m_pendingRequests.insert(sequenceNumber, request);
    QMutexLocker requestLock(&request->lock());
    pendingLock.unlock();

    // Its time-out starts in the engine thread once the request is written.
    {
        QMutexLocker lock(&m_engineLock);
        if (m_serializer)
            m_serializer->serializeRPCRequest(name, sequenceNumber, param);
    }
    if (!blocking)
        return; // from here on the engine ends and deletes the request

    // The wait has to give up the request's lock while it sleeps, since whoever ends the call
    // takes that lock first.
    request->waitForEnd();
    const ErrorCode code = request->errorCode();
    // Unlocked before the deletion is scheduled, as the engine thread may destroy the request,
    // lock included, at any time afterwards.
    requestLock.unlock();
    request->deleteLater();
    if (code != NoError)
        throw Exception(code);
}

void Client::on_RPCRequestSerialized(const QString &name, quint32 sequenceNumber, const QByteArray &serParam)
{
    {
        // Runs in the engine thread, where the request lives: its timer is started here, without an event.
        QMutexLocker pendingLock(&m_pendingLock);
        // Null if the call was abandoned during serialization. The frame is still sent, and
        // on_rpcResponseReceived finds no entry for its answer.
        if (PendingRequest *request = m_pendingRequests.value(sequenceNumber))
            request->start();
    }
    // A parameter of no bytes travels as a null byte array.
    const QByteArray parameter = serParam.isEmpty() ? QByteArray() : serParam;
    sendToSocket(new SendRPCRequestEvent(messages::RPCRequest::encode(name, sequenceNumber, parameter)));
}

void Client::on_rpcResponseReceived(const QString &name, quint32 sequenceNumber, quint16 errorCode,
                                    const QByteArray &serResult)
{
    QMutexLocker pendingLock(&m_pendingLock);
    // Taking the entry out gives this method the sole right to end the request; a time-out or
    // disconnect that comes later no longer finds it.
    PendingRequest *request = m_pendingRequests.take(sequenceNumber);
    if (!request)
        return; // answered already, timed out, abandoned or never made
    QMutexLocker requestLock(&request->lock());
    pendingLock.unlock();
    request->stop();

    // An error sent by the server wins over a decoding error. If it reports AccessDenied with a
    // result that cannot be decoded, the caller still gets AccessDenied.
    ErrorCode code = ErrorCode(errorCode);
    try {
        Serializer::deserializeData(serResult, *request->result());
    } catch (const Exception &e) {
        if (code == NoError)
            code = e.errorCode();
    } catch (const std::exception &) {
        if (code == NoError)
            code = WrongDataFormat;
    }

    if (request->isBlocking()) {
        // The waiting caller deletes it, later in this thread.
        request->settle(code);
        requestLock.unlock();
        request->wakeCaller();
        return;
    }
    // Copied first, because the request may be gone once its deletion is scheduled.
    const serialization::SerializablePtr result = request->result();
    requestLock.unlock();
    request->deleteLater();
    notify(name, result, code);
}

void Client::on_serializerJobsDropped()
{
    // Requests whose serialization was dropped were never written; they end by their time-out.
    QMutexLocker pendingLock(&m_pendingLock);
    // The timer normally starts in on_RPCRequestSerialized, which a dropped job never reaches;
    // without this a blocking caller would wait forever.
    for (PendingRequest *request : qAsConst(m_pendingRequests))
        request->start();
}

void Client::on_pendingRequest_timeout(PendingRequest *request)
{
    QMutexLocker pendingLock(&m_pendingLock);
    // A request that left the table has been ended by its answer or abandoned; whoever ended it deletes it.
    if (m_pendingRequests.value(request->sequenceNumber()) != request)
        return;
    m_pendingRequests.remove(request->sequenceNumber());
    QMutexLocker requestLock(&request->lock());
    pendingLock.unlock();

    if (request->isBlocking()) {
        request->settle(ExecutionTimeout);
        requestLock.unlock();
        request->wakeCaller();
        return;
    }
    const serialization::SerializablePtr result = request->result();
    const QString name = request->name();
    requestLock.unlock();
    request->deleteLater();
    notify(name, result, ExecutionTimeout);
}

void Client::abandonPendingRequests()
{
    // Held until the table is cleared, so no answer or time-out can pick up a request that is
    // being ended here.
    QMutexLocker pendingLock(&m_pendingLock);
    for (PendingRequest *request : qAsConst(m_pendingRequests)) {
        QMutexLocker requestLock(&request->lock());
        request->stop();
        if (request->isBlocking()) {
            // A blocking request is ended but not deleted; its caller wakes up in invoke(), reads
            // the code and deletes it there.
            request->end(NoConnection);
        } else {
            requestLock.unlock();
            request->deleteLater();
        }
    }
    m_pendingRequests.clear();
}

void Client::notify(const QString &name, const serialization::SerializablePtr &result, ErrorCode code)
{
    QSharedPointer<NotifierBase> notifier;
    {
        QMutexLocker lock(&m_notifierLock);
        // Looked up when the call ends, not when it is made, so a notifier registered in between
        // still gets the result. Without one the result is dropped.
        notifier = m_notifiers.value(name);
    }
    if (notifier)
        postDelivery(new NotifyEvent(notifier, result, code));
}

void Client::registerNotifier(const QString &name, const QSharedPointer<NotifierBase> &notifier)
{
    QMutexLocker lock(&m_notifierLock);
    m_notifiers.insert(name, notifier);
}

void Client::unregisterNotifier(const QString &name)
{
    QMutexLocker lock(&m_notifierLock);
    m_notifiers.remove(name);
}

bool Client::isNotifierRegistered(const QString &name) const
{
    QMutexLocker lock(&m_notifierLock);
    return m_notifiers.contains(name);
}

void Client::getServerVersion(int *major, int *minor, int *patch, int *build, QString *suffix)
{
    const auto version = QSharedPointer<serialization::VersionInfo>::create();
    // Throws if the call fails, before anything is stored, so the caller's variables then keep
    // their old values.
    invoke(Common::versionRequest, serialization::Serializable::empty, version, true);
    if (major)
        *major = version->majorVersion;
    if (minor)
        *minor = version->minorVersion;
    if (patch)
        *patch = version->patchVersion;
    if (build)
        *build = version->build;
    if (suffix)
        *suffix = version->suffix;
}

} // namespace client
} // namespace rpc
} // namespace tiv
