/*
 * Runs an engine thread that owns a listener object and a serializer, and replaces both each time
 * its event loop ends, until exit() is called. Published values are serialized, stored in the
 * configuration and handed to the listener object. Remote functions, request handlers and
 * server-side topic listeners run through events posted to the Server object's own thread. The
 * slots run directly in whichever thread emits, so shared state sits behind mutexes. Where these
 * nest, the configuration lock comes before the general and listeners locks, and the general lock
 * before the wait lock.
 */
#include "tiv/rpc/server/tiv_rpc_server_Server.h"

#include "tiv/rpc/server/tiv_rpc_server_HttpResponse.h"
#include "tiv/rpc/server/tiv_rpc_server_Impl.h"
#include "tiv/rpc/tiv_rpc_common.h"
#include "tiv/rpc/tiv_rpc_guardedCall.h"
#include "tiv/rpc/tiv_rpc_messages_RPCResponse.h"
#include "tiv/rpc/tiv_rpc_messages_Topic.h"
#include "tiv/rpc/tiv_rpc_serialization_MultiThreadedSerializer.h"
#include "tiv/rpc/tiv_rpc_serialization_Primitive.h"
#include "tiv/rpc/tiv_rpc_serialization_SingleThreadedSerializer.h"
#include "tiv/rpc/tiv_rpc_serialization_VersionInfo.h"

#include <QCoreApplication>
#include <QDataStream>

#include <mutex>
#include <utility>

namespace tiv {
namespace rpc {
namespace server {

using configuration::InfoChannelFlag;
using configuration::LocalChannelFlag;
using serialization::Serializer;

namespace {
// Counted in QString characters, not in bytes of the encoded text.
constexpr int maxGreetingLength = 1024;
// Reserved inside names: "a__b" is refused by addTopic() and registerFunction(), while "a_b"
// passes.
const QString nameSeparator = QStringLiteral("__");

// Numbers the Server objects of this process 0, 1, 2 and so on, so each hands its shared memory
// topics a different id. The counter is atomic because servers may be constructed in several
// threads.
int nextInstanceId()
{
    static std::atomic<int> next{0};
    return next++;
}

// Queued connections can only carry argument types Qt knows, and these signals leave threads other
// than the one the Server object lives in. The once flag lets every constructor call this.
void registerMetaTypes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        qRegisterMetaType<QAbstractSocket::SocketState>();
        qRegisterMetaType<QAbstractSocket::SocketError>();
        qRegisterMetaType<ClientInfo>();
        qRegisterMetaType<configuration::Configuration>();
        // An alias needs its own registration, because Qt looks up a queued argument by the type
        // name written in the signal.
        qRegisterMetaType<quintptr>("quintptr");
        qRegisterMetaType<QList<unsigned int>>();
        qRegisterMetaType<ErrorCode>();
    });
}

QByteArray serialized(const ClientInfo &info)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << info;
    return bytes;
}

// Where program code fails, the engine's log says so.
auto logTo(Server *server)
{
    // Holds a bare pointer, so the returned function must not outlive the server. It is used here
    // only within calls the server itself is making.
    return [server](const QString &message, int level) { emit server->log(message, level); };
}

/// A remote function call waiting for the engine object's thread.
class InvokeRpcFunctionEvent : public QEvent
{
public:
    InvokeRpcFunctionEvent(const QString &name, quint32 seqNum, const QSharedPointer<RPCFunctionBase> &function,
                           const serialization::SerializablePtr &param, const serialization::SerializablePtr &result,
                           quintptr receiver, const ClientInfo &client)
        : QEvent(Server::InvokeRpcFunctionEventType)
        , name(name)
        , seqNum(seqNum)
        , function(function)
        , param(param)
        , result(result)
        , receiver(receiver)
        , client(client)
    {
    }
    const QString name;
    const quint32 seqNum;
    // Shared, so a call that is already queued still runs if the function is unregistered or
    // replaced in the meantime.
    const QSharedPointer<RPCFunctionBase> function;
    const serialization::SerializablePtr param;
    const serialization::SerializablePtr result;
    // A handle and not a usable pointer: the connection may end while the call waits, and the
    // answer is then dropped.
    const quintptr receiver;
    const ClientInfo client;
};

/// A value for a server-side topic listener, delivered in the engine object's thread.
class ListenTopicEvent : public QEvent
{
public:
    ListenTopicEvent(const QSharedPointer<TopicListenerBase> &listener, const serialization::SerializablePtrConst &data,
                     const ClientInfo &publisher, ErrorCode code)
        : QEvent(Server::ListenTopicEventType), listener(listener), data(data), publisher(publisher), code(code)
    {
    }
    // Keeps the listener alive until delivery, so a value queued before unregisterTopicListener()
    // still reaches it afterwards.
    const QSharedPointer<TopicListenerBase> listener;
    // Either the very object that was published in this process or a copy decoded from received
    // bytes.
    const serialization::SerializablePtrConst data;
    const ClientInfo publisher;
    const ErrorCode code;
};

/// An HTTP GET request waiting for the handler in the engine object's thread.
class InvokeHttpGetHandlerEvent : public QEvent
{
public:
    InvokeHttpGetHandlerEvent(const QUrl &url, const QString &host, quintptr receiver, const ClientInfo &client)
        : QEvent(Server::InvokeHttpGetHandlerEventType), url(url), host(host), receiver(receiver), client(client)
    {
    }
    const QUrl url;
    const QString host;
    const quintptr receiver;
    const ClientInfo client;
};

/// A custom request waiting for the handler in the engine object's thread.
class InvokeCustomRequestHandlerEvent : public QEvent
{
public:
    // The event holds its own request and client values, so the handler can run after the
    // connection has gone.
    InvokeCustomRequestHandlerEvent(const QByteArray &request, quintptr receiver, const ClientInfo &client)
        : QEvent(Server::InvokeCustomRequestHandlerEventType), request(request), receiver(receiver), client(client)
    {
    }
    const QByteArray request;
    const quintptr receiver;
    const ClientInfo client;
};
} // namespace

// A null address with port 0 stands for the server itself, both as publisher of its own values and
// as subscriber for its own topic listeners.
ClientInfo Server::serverInfo()
{
    static const ClientInfo info(QHostAddress(), 0, QString());
    return info;
}

QByteArray Server::serializedServerInfo()
{
    // Serialized once and reused, since every value the server publishes carries these bytes.
    static const QByteArray bytes = serialized(serverInfo());
    return bytes;
}

// Starts the engine thread and waits until run() has built the first listener object, so listen()
// can be called as soon as the constructor returns.
Server::Server(QObject *parent)
    : QThread(parent), m_instanceId(nextInstanceId()), m_sharedMemory(m_instanceId), m_greeting(QStringLiteral("TIV RPC Server %1").arg(getLibraryVersionString()))
{
    // Set before start(), because Qt takes the native thread's name from the object name at that
    // moment.
    setObjectName(QStringLiteral("tiv::rpc::server::Server"));
    registerMetaTypes();
    start(QThread::InheritPriority);
    m_startSemaphore.acquire();
}

Server::~Server()
{
    // The engine thread uses the members until run() returns, so it has to end before they are
    // destroyed.
    exit();
}

// --- lifecycle -------------------------------------------------------------------------------------

void Server::run()
{
    buildListener();
    // Released only after m_impl and m_serializer are set; earlier, a listen() straight after
    // construction could find no listener object and return false.
    m_startSemaphore.release();
    for (;;) {
        // Returns after quit(), which is called by on_closed(), on_serverError() and exit(). All
        // three continue with the same teardown.
        exec();
        // Emitted after a listener error and on exit too, not only after close(). The old listener
        // object still exists at this point.
        emit closed();
        dropListener();
        // Checked after the drop: exit() clears the flag before it quits, so a listener object
        // built meanwhile has had its exec() cut short and is dropped here too.
        if (!m_run)
            break;
        // The replacement does not listen yet. A new listen() is needed, while topics, functions
        // and listeners stay registered because they belong to the Server.
        buildListener();
        wakeWaiters();
    }
    // Releases callers still blocked in listen() or close() when the engine ends. With m_impl null
    // by now, a blocked listen() returns false.
    wakeWaiters();
}

void Server::dropListener()
{
    Impl *oldImpl = nullptr;
    Serializer *oldSerializer = nullptr;
    {
        // Taking the pointers out under the lock means no other thread is still using them through
        // m_impl or m_serializer, and later callers see null and give up.
        QMutexLocker lock(&m_generalLock);
        oldImpl = std::exchange(m_impl, nullptr);
        oldSerializer = std::exchange(m_serializer, nullptr);
    }
    // No lock is held while the connection threads end: they may need the engine's locks until then.
    if (oldImpl) {
        // The connection threads must end first, since they emit signals of the object that is
        // deleted below.
        oldImpl->disconnectAllClients();
        // Handles the dropped connections' disconnect and finish notices.
        QCoreApplication::processEvents();
        delete oldImpl;
    }
    // Answers the serializer still delivers up to here find m_impl null and are dropped in
    // answer().
    delete oldSerializer;
}

// Must run in the engine thread: the listener object then belongs to it, and the requests posted
// to that object are handled there. It gets no parent, so dropListener() is what deletes it.
void Server::buildListener()
{
    // The choice is read at each build, so a change of the setting takes effect only with the next
    // rebuild.
    Serializer *serializer = m_multiThreadedSerialization
                                 ? static_cast<Serializer *>(new serialization::MultiThreadedSerializer)
                                 : static_cast<Serializer *>(new serialization::SingleThreadedSerializer);
    // Built outside the general lock: it reads the configuration, whose lock comes first.
    auto *impl = new Impl(&m_configuration, greeting());
    // All these connections are direct because the Server object lives in another thread, and a
    // queued slot would wait for that thread's event loop. The slots therefore run in the emitting
    // thread and must lock what they share.
    connect(impl, &Impl::clientConnected, this, &Server::on_clientConnected, Qt::DirectConnection);
    connect(impl, &Impl::clientDisconnected, this, &Server::on_clientDisconnected, Qt::DirectConnection);
    connect(impl, &Impl::serverError, this, &Server::on_serverError, Qt::DirectConnection);
    connect(impl, &Impl::clientError, this, &Server::on_clientError, Qt::DirectConnection);
    connect(impl, &Impl::listening, this, &Server::on_listening, Qt::DirectConnection);
    connect(impl, &Impl::listenIgnored, this, &Server::on_listenIgnored, Qt::DirectConnection);
    connect(impl, &Impl::closed, this, &Server::on_closed, Qt::DirectConnection);
    connect(impl, &Impl::rpcRequestReceived, this, &Server::on_rpcRequestReceived, Qt::DirectConnection);
    connect(impl, &Impl::httpGetRequestReceived, this, &Server::on_httpGetRequestReceived, Qt::DirectConnection);
    connect(impl, &Impl::customRequestReceived, this, &Server::on_customRequestReceived, Qt::DirectConnection);
    connect(impl, &Impl::topicReceived, this, &Server::on_topicReceived, Qt::DirectConnection);
    connect(impl, &Impl::channelRegistered, this, &Server::on_channelRegistered, Qt::DirectConnection);
    connect(impl, &Impl::channelUnregistered, this, &Server::on_channelUnregistered, Qt::DirectConnection);
    connect(impl, &Impl::numClientsConnectedChanged, this, &Server::on_numClientsConnectedChanged,
            Qt::DirectConnection);
    connect(impl, &Impl::log, this, &Server::on_log, Qt::DirectConnection);
    connect(serializer, &Serializer::RPCResponseSerialized, this, &Server::on_RPCResponseSerialized,
            Qt::DirectConnection);
    connect(serializer, &Serializer::topicDataSerialized, this, &Server::on_topicDataSerialized,
            Qt::DirectConnection);

    QMutexLocker lock(&m_generalLock);
    // A greeting set while the object was being built must not be lost.
    impl->setGreeting(m_greeting);
    // Published together under the general lock, so no caller meets a listener object without its
    // serializer.
    m_impl = impl;
    m_serializer = serializer;
    m_inlineTopicSerialization.reset();
}

void Server::wakeWaiters()
{
    // A blocking caller holds this lock from before it posts until it waits. Taking it here means
    // the wake-up cannot fall into that gap and be lost.
    QMutexLocker lock(&m_waitLock);
    m_waitCondition.wakeAll();
}

// Without blocking, true only says that the request was posted. A blocking call must not come from
// the engine thread, because that thread has to carry out the request and do the waking.
bool Server::listen(bool blocking)
{
    QMutexLocker lock(&m_generalLock);
    if (!m_impl)
        return false;
    // The settings are copied into the request, so later changes do not reach a listener that is
    // already running.
    Config config;
    config.clientMsgWaitTime = m_clientMsgWaitTime;
    config.httpKeepAliveTimeout = m_httpKeepAliveTimeout;
    config.httpKeepAliveMaxRequests = m_httpKeepAliveMaxRequests;
    config.customTimeout = m_customTimeout;
    // Taken before posting, so the engine cannot reach wakeAll() before this thread waits.
    QMutexLocker waitLock(&m_waitLock);
    QCoreApplication::postEvent(m_impl, new Impl::ListenEvent(m_port, m_localIPCEnabled, config));
    if (!blocking)
        return true;
    // The engine needs the general lock to replace the listener object after a failure; holding it
    // while waiting would block both threads.
    lock.unlock();
    m_waitCondition.wait(&m_waitLock);
    waitLock.unlock();
    // Failure and an ignored request wake the caller as well, so the outcome is read from the
    // state and not from the wake-up.
    return isListening();
}

// Posts the request and, if blocking, waits for the wake-up that run() gives once the old listener
// object is gone and a new one is built. As with listen(), a blocking call must come from outside
// the engine thread.
void Server::close(bool blocking)
{
    QMutexLocker lock(&m_generalLock);
    if (!m_impl)
        return;
    QMutexLocker waitLock(&m_waitLock);
    QCoreApplication::postEvent(m_impl, new QEvent(Impl::CloseEventType));
    if (!blocking)
        return;
    // dropListener() and buildListener() both need this lock before the waiter can be woken.
    lock.unlock();
    m_waitCondition.wait(&m_waitLock);
}

void Server::exit()
{
    // Must precede quit(): if the loop returned while the flag was still set, run() would build
    // another listener object and enter exec() again.
    m_run = false;
    quit();
    // A thread cannot wait for itself; called from the engine thread, this only asks the loop to
    // end.
    if (QThread::currentThread() != this)
        wait();
    // Follows the wait because connection threads may use the segments, functions and listeners
    // until run() has dropped them.
    m_sharedMemory.clear();
    {
        QMutexLocker lock(&m_functionsLock);
        m_functions.clear();
    }
    QMutexLocker lock(&m_topicListenersLock);
    m_topicListeners.clear();
}

// Only posts the request, so clients may still be connected when this returns. Between rebuilds it
// does nothing, as the connections are being ended then anyway.
void Server::disconnectAllClients()
{
    QMutexLocker lock(&m_generalLock);
    if (m_impl)
        QCoreApplication::postEvent(m_impl, new QEvent(Impl::DisconnectAllClientsEventType));
}

void Server::disconnectClient(const QHostAddress &peerAddress, quint16 peerPort)
{
    QMutexLocker lock(&m_generalLock);
    if (m_impl)
        QCoreApplication::postEvent(m_impl, new Impl::DisconnectClientEvent(peerAddress, peerPort));
}

// False while the listener object is being replaced. The general lock keeps that object from being
// deleted during the query.
bool Server::isListening() const
{
    QMutexLocker lock(&m_generalLock);
    return m_impl && m_impl->isListening();
}

quint16 Server::serverPort() const
{
    QMutexLocker lock(&m_generalLock);
    return m_impl ? m_impl->serverPort() : 0;
}

int Server::numClientsConnected() const
{
    QMutexLocker lock(&m_generalLock);
    return m_impl ? m_impl->numClientsConnected() : 0;
}

QString Server::greeting() const
{
    QMutexLocker lock(&m_generalLock);
    return m_greeting;
}

// A blank text is ignored and the previous greeting stays. A text of 1500 characters is stored as
// its first 1024; surrounding spaces are kept, since trimming serves only the test.
void Server::setGreeting(const QString &greeting)
{
    if (greeting.trimmed().isEmpty())
        return;
    QMutexLocker lock(&m_generalLock);
    m_greeting = greeting.left(maxGreetingLength);
    if (m_impl)
        m_impl->setGreeting(m_greeting);
}

// --- topics ----------------------------------------------------------------------------------------

void Server::addTopic(const QString &name, int sharedMemorySize, bool serverOnly, bool permanent, bool enqueued)
{
    if (name.isEmpty() || name.contains(nameSeparator))
        throw Exception(ImproperTopicName);
    // Held to the end, so that no other thread can take the name or the id between the check and
    // the insertion, or see the topic without its companion channels.
    QMutexLocker lock(m_configuration.mutex());
    if (m_configuration.contains(name))
        throw Exception(TopicAlreadyExists);
    // One id serves up to three channels. With id 5 and a segment of 1024 bytes, the items are 5 |
    // LocalChannelFlag, 5 and 5 | InfoChannelFlag; with size 0 the local one is left out.
    const unsigned int id = m_configuration.nextId();
    QString sharedMemKey;
    if (sharedMemorySize > 0) {
        QString failure;
        sharedMemKey = m_sharedMemory.create(id, name, sharedMemorySize, &failure);
        // Only a segment that exists is announced; without one the topic travels like any other.
        if (sharedMemKey.isEmpty())
            emit log(QStringLiteral("shared memory for %1 not created: %2").arg(name, failure), 1);
        else
            m_configuration.addItem(id | LocalChannelFlag, name, false, false, false, QString());
    }
    m_configuration.addItem(id, name, serverOnly, permanent, enqueued, sharedMemKey);
    m_configuration.addItem(id | InfoChannelFlag, name, true, true, false, QString());
    // Gives the info channel a first value, so a subscriber to it has something to receive before
    // anyone subscribes to the topic.
    publishSubscriberSet(id, m_configuration.item(id).registeredClients());
}

void Server::beginAddTopicGroup()
{
    m_configuration.beginBatchJob();
}

void Server::endAddTopicGroup()
{
    m_configuration.endBatchJob();
}

void Server::publishTopic(const QString &name, const serialization::SerializablePtrConst &data)
{
    unsigned int id = 0;
    {
        QMutexLocker lock(m_configuration.mutex());
        if (!m_configuration.contains(name))
            throw Exception(NoSuchTopic, name);
        // Only the lookup is locked. Publishing takes the locks it needs itself, and serializing
        // should not hold up the configuration.
        id = m_configuration.id(name);
    }
    publishTopic(id, data);
}

// The object is shared with the serializer and with the server's own listener, which may read it
// after this returns, so the caller must not change it once published.
void Server::publishTopic(unsigned int id, const serialization::SerializablePtrConst &data)
{
    if (!m_configuration.contains(id))
        throw Exception(NoSuchTopic, QString::number(id));
    bool inPublisherThread = false;
    {
        // Keeps dropListener() from deleting the serializer during the call. Without a serializer
        // the value is not sent or stored, but the server's own listener still gets it.
        QMutexLocker lock(&m_generalLock);
        if (m_serializer) {
            inPublisherThread = m_inlineTopicSerialization.claim(id);
            if (!inPublisherThread)
                m_serializer->serializeTopicData(id, data);
        }
    }
    if (inPublisherThread) {
        QByteArray bytes;
        try {
            bytes = Serializer::bytesOf(data);
        } catch (...) {
            // Every claim needs its report, or the count would stay above zero and no later value
            // could be serialized in its publisher's thread. The size -1 also sends this channel's
            // next value through the serializer.
            m_inlineTopicSerialization.finished(id, -1);
            throw;
        }
        // Takes the same path as a value from the serializer, including the finished() call, but
        // in the publisher's thread.
        on_topicDataSerialized(id, bytes);
    }
    // The server's own listener gets the object itself, not a decoded copy.
    deliverToServerListener(id, data, serverInfo(), NoError);
}

void Server::on_topicDataSerialized(unsigned int id, const QByteArray &serData)
{
    publishTopicLocal(id, serverInfo(), serializedServerInfo(), serData);
    deliverToSubscribers(id, serverInfo(), serializedServerInfo(), serData);
    // Only now may a later value be serialized in its publisher's thread: it must not overtake this one.
    m_inlineTopicSerialization.finished(id, serData.size());
}

void Server::publishTopicLocal(unsigned int id, const ClientInfo &publisher, const QByteArray &serPublisher,
                               const QByteArray &serData)
{
    // Without a listener there are no local subscribers to notify, so the segment is left
    // untouched.
    if (!isListening())
        return;
    QByteArray notice;
    switch (m_sharedMemory.write(id, serData, &notice)) {
    case SharedMemoryTopics::WriteResult::NoSegment:
        return;
    case SharedMemoryTopics::WriteResult::Written:
        // Only the notice travels over the socket, on the local twin of the topic; its subscribers
        // fetch the value from the segment.
        deliverToSubscribers(id | LocalChannelFlag, publisher, serPublisher, notice);
        return;
    case SharedMemoryTopics::WriteResult::TooSmall:
        break;
    }
    emit log(QStringLiteral("shared memory too small: %1").arg(id), 1);
    // The value still reaches the local subscribers, as an ordinary frame of the topic.
    const bool enqueued = m_configuration.isEnqueuedTopic(id);
    // The enqueued flag is read before this lock, because the configuration lock must not be taken
    // after the general one.
    QMutexLocker lock(&m_generalLock);
    if (m_impl && m_impl->isListening())
        m_impl->publishTopicToLocalSubscribers(id, messages::Topic::encode(id, serPublisher.size(), serData.size()),
                                               serPublisher, serData, enqueued);
}

// Fetches the value that a notice on a local channel refers to and passes it on under the topic's
// ordinary id. If reading fails, nothing is stored or sent and the caller gets the error code.
ErrorCode Server::takeLocalNotice(unsigned int id, const ClientInfo &source, const QByteArray &serSource,
                                  const QByteArray &notice, QByteArray *value)
{
    const ErrorCode code = m_sharedMemory.read(id, notice, value);
    if (code == NoError)
        deliverToSubscribers(id, source, serSource, *value);
    return code;
}

void Server::deliverToSubscribers(unsigned int id, const ClientInfo &publisher, const QByteArray &serPublisher,
                                  const QByteArray &serData)
{
    // Storing the value and handing it to the subscribers is one step under the configuration lock,
    // so a subscription in between cannot get it twice (once replayed, once sent).
    QMutexLocker configurationLock(m_configuration.mutex());
    if (!m_configuration.contains(id))
        return;
    configuration::Item &item = m_configuration.itemRef(id);
    // Stored even while nothing listens, so someone who subscribes later can still be given the
    // latest value.
    item.setData(serData, publisher);
    const bool enqueued = item.isEnqueued();
    // Nested inside the configuration lock on purpose; taking the two the other way round anywhere
    // could deadlock with this.
    QMutexLocker lock(&m_generalLock);
    if (m_impl && m_impl->isListening())
        m_impl->publishTopic(id, messages::Topic::encode(id, serPublisher.size(), serData.size()), serPublisher,
                             serData, enqueued);
}

// Both callers hold the configuration lock, so the sets go out in the order in which the
// subscriptions changed. The set is serialized right here and does not pass through the
// serializer.
void Server::publishSubscriberSet(unsigned int baseId, const ClientInfoSet &subscribers)
{
    const unsigned int infoId = baseId | InfoChannelFlag;
    const auto set = QSharedPointer<serialization::Primitive<ClientInfoSet>>::create(subscribers);
    deliverToSubscribers(infoId, serverInfo(), serializedServerInfo(), Serializer::serializeData(*set));
    deliverToServerListener(infoId, set, serverInfo(), NoError);
}

void Server::changeSubscription(unsigned int id, const ClientInfo &info, bool subscribe)
{
    // Subscribers of an info channel are not counted; otherwise watching who subscribes would
    // itself change the set being watched.
    if (id & InfoChannelFlag)
        return;
    // Ordinary and local subscribers share one set: a client on 5 | LocalChannelFlag is recorded
    // under 5.
    const unsigned int baseId = id & ~LocalChannelFlag;
    // registerTopicListener() and unregisterTopicListener() already hold this mutex when they
    // call, so it has to be recursive.
    QMutexLocker lock(m_configuration.mutex());
    if (!m_configuration.contains(baseId))
        return;
    publishSubscriberSet(baseId, subscribe ? m_configuration.addRegisteredClient(baseId, info)
                                           : m_configuration.removeRegisteredClient(baseId, info));
}

void Server::on_channelRegistered(unsigned int id, const ClientInfo &info)
{
    // An empty name means the configuration does not know the channel; then neither the set nor
    // the signal is touched.
    const QString name = m_configuration.name(id);
    if (name.isEmpty())
        return;
    changeSubscription(id, info, true);
    emit registeredTopicListener(name, info);
}

void Server::on_channelUnregistered(unsigned int id, const ClientInfo &info)
{
    const QString name = m_configuration.name(id);
    if (name.isEmpty())
        return;
    changeSubscription(id, info, false);
    emit unregisteredTopicListener(name, info);
}

// A lost connection cancels its subscriptions here. They are taken out of the sets before
// clientDisconnected() is emitted, and no unregisteredTopicListener() is emitted for them.
void Server::on_clientDisconnected(const ClientInfo &info, const QList<unsigned int> &channels)
{
    for (unsigned int id : channels)
        changeSubscription(id, info, false);
    emit clientDisconnected(info);
}

void Server::on_topicReceived(unsigned int id, const ClientInfo &source, const QByteArray &serSource,
                              const QByteArray &serData)
{
    // On a local channel the client sends a notice about the segment, not the value, so its bytes
    // must not be decoded as the topic's data.
    if ((id & LocalChannelFlag) && !(id & InfoChannelFlag)) {
        const unsigned int topicId = id & ~LocalChannelFlag;
        QByteArray value;
        const ErrorCode code = takeLocalNotice(topicId, source, serSource, serData, &value);
        // Also called when reading failed: the listener then learns of the error through the code.
        decodeForServerListener(topicId, source, value, code);
        return;
    }
    publishTopicLocal(id, source, serSource, serData);
    decodeForServerListener(id, source, serData, NoError);
}

// Decodes in the calling thread and leaves only the listener's own work to the Server object's
// thread. The event is posted even after a failure, with the code telling the listener that the
// data is not to be relied on.
void Server::decodeForServerListener(unsigned int id, const ClientInfo &publisher, const QByteArray &serData,
                                     ErrorCode code)
{
    const QSharedPointer<TopicListenerBase> listener = topicListener(id);
    if (!listener)
        return;
    // A new object for each value, since earlier ones may still be queued for the listener.
    const serialization::SerializablePtr data = listener->createData();
    if (!data)
        return;
    try {
        Serializer::deserializeData(serData, *data);
    } catch (const Exception &e) {
        // An error passed in by the caller wins: a failed segment read is reported as such, not as
        // the decoding failure that its missing value may cause.
        if (code == NoError)
            code = e.errorCode();
    } catch (...) {
        if (code == NoError)
            code = WrongDataFormat;
    }
    QCoreApplication::postEvent(this, new ListenTopicEvent(listener, data, publisher, code));
}

void Server::deliverToServerListener(unsigned int id, const serialization::SerializablePtrConst &data,
                                     const ClientInfo &publisher, ErrorCode code)
{
    const QSharedPointer<TopicListenerBase> listener = topicListener(id);
    if (listener && data)
        QCoreApplication::postEvent(this, new ListenTopicEvent(listener, data, publisher, code));
}

// Returns a shared pointer, so the listener can be used after the lock is released even if it is
// unregistered meanwhile.
QSharedPointer<TopicListenerBase> Server::topicListener(unsigned int id) const
{
    QMutexLocker lock(&m_topicListenersLock);
    return m_topicListeners.value(id);
}

void Server::registerTopicListener(const QString &name, const QSharedPointer<TopicListenerBase> &listener)
{
    unsigned int id = 0;
    {
        QMutexLocker lock(m_configuration.mutex());
        // An unknown topic is ignored without a signal, whereas publishTopic() throws for one.
        if (!m_configuration.contains(name))
            return;
        id = m_configuration.id(name);
        changeSubscription(id, serverInfo(), true);
        QMutexLocker listenersLock(&m_topicListenersLock);
        // One listener per topic: a second registration replaces the first.
        m_topicListeners.insert(id, listener);
    }
    // Info channels are left out of this replay. An ordinary topic that has had no value yet has
    // nothing to replay.
    if (!(id & InfoChannelFlag) && m_configuration.isInitialized(id)) {
        // The new listener receives the stored value at once.
        ClientInfo publisher;
        const QByteArray stored = m_configuration.data(id, &publisher);
        decodeForServerListener(id, publisher, stored, NoError);
    }
    emit registeredTopicListener(name, serverInfo());
}

void Server::unregisterTopicListener(const QString &name)
{
    unsigned int id = 0;
    {
        QMutexLocker lock(m_configuration.mutex());
        if (!m_configuration.contains(name))
            return;
        id = m_configuration.id(name);
        // Takes the server itself out of the subscriber set, as a client would be on
        // unsubscribing.
        changeSubscription(id, serverInfo(), false);
    }
    bool removed = false;
    {
        QMutexLocker lock(&m_topicListenersLock);
        // The signal depends on this result, so it is not emitted when no listener was registered.
        removed = m_topicListeners.remove(id) > 0;
    }
    if (removed)
        emit unregisteredTopicListener(name, serverInfo());
}

bool Server::isTopicListenerRegistered(const QString &name) const
{
    unsigned int id = 0;
    {
        QMutexLocker lock(m_configuration.mutex());
        if (!m_configuration.contains(name))
            return false;
        id = m_configuration.id(name);
    }
    QMutexLocker lock(&m_topicListenersLock);
    return m_topicListeners.contains(id);
}

// --- remote functions ------------------------------------------------------------------------------

void Server::registerFunction(const QString &name, const QSharedPointer<RPCFunctionBase> &function)
{
    if (name.contains(nameSeparator))
        throw Exception(ImproperFunctionName);
    QMutexLocker lock(&m_functionsLock);
    // A function registered under the same name is replaced; calls already queued keep the old
    // one.
    m_functions.insert(name, function);
}

void Server::unregisterFunction(const QString &name)
{
    QMutexLocker lock(&m_functionsLock);
    m_functions.remove(name);
}

bool Server::isFunctionRegistered(const QString &name) const
{
    QMutexLocker lock(&m_functionsLock);
    return m_functions.contains(name);
}

void Server::on_rpcRequestReceived(const QString &name, quint32 seqNum, const QByteArray &serParam,
                                   quintptr receiver, const ClientInfo &client)
{
    // Answered before the lookup and without the Server object's thread, so a function registered
    // under this name is never called by clients.
    if (name == Common::versionRequest) {
        const serialization::VersionInfo version(getLibraryMajorVersion(), getLibraryMinorVersion(),
                                                 getLibraryPatchVersion(), getLibraryDate(), getLibraryVersionSuffix());
        answer(name, seqNum, NoError, Serializer::serializeData(version), receiver);
        return;
    }
    QSharedPointer<RPCFunctionBase> function;
    {
        // Held for the lookup only, so registering other functions is not delayed by decoding.
        QMutexLocker lock(&m_functionsLock);
        function = m_functions.value(name);
    }
    if (!function) {
        answer(name, seqNum, UnsupportedFunction, QByteArray(), receiver);
        return;
    }
    // Each call gets its own parameter and result objects, so calls waiting in the queue cannot
    // overwrite one another.
    const serialization::SerializablePtr param = function->createParam();
    const serialization::SerializablePtr result = function->createResult();
    if (!param || !result) {
        answer(name, seqNum, ExecutionCancelled, QByteArray(), receiver);
        return;
    }
    try {
        // Decoding happens before the call is queued, so malformed parameters are answered at once
        // and the function never sees them.
        Serializer::deserializeData(serParam, *param);
    } catch (const Exception &e) {
        answer(name, seqNum, e.errorCode(), QByteArray(), receiver);
        return;
    } catch (...) {
        answer(name, seqNum, WrongDataFormat, QByteArray(), receiver);
        return;
    }
    // From here the answer is due from invoke(), in the Server object's thread.
    QCoreApplication::postEvent(this, new InvokeRpcFunctionEvent(name, seqNum, function, param, result, receiver, client));
}

void Server::registerHttpGetHandler(const QSharedPointer<HTTPGetHandlerBase> &handler)
{
    QMutexLocker lock(&m_httpGetHandlerLock);
    m_httpGetHandler = handler;
}

void Server::registerCustomRequestHandler(const QSharedPointer<CustomRequestHandlerBase> &handler)
{
    QMutexLocker lock(&m_customRequestHandlerLock);
    m_customRequestHandler = handler;
}

void Server::on_httpGetRequestReceived(const QString &request, const QString &host, quintptr receiver,
                                       const ClientInfo &client)
{
    // The request text is parsed tolerantly, so small errors in its encoding are corrected instead
    // of making the URL invalid.
    QCoreApplication::postEvent(
        this, new InvokeHttpGetHandlerEvent(QUrl(request, QUrl::TolerantMode), host, receiver, client));
}

void Server::on_customRequestReceived(const QByteArray &request, quintptr receiver, const ClientInfo &client)
{
    QCoreApplication::postEvent(this, new InvokeCustomRequestHandlerEvent(request, receiver, client));
}

void Server::invokeHttpGetHandler(const QUrl &url, const QString &host, quintptr receiver, const ClientInfo &client)
{
    QSharedPointer<HTTPGetHandlerBase> handler;
    {
        QMutexLocker lock(&m_httpGetHandlerLock);
        // Copied under the lock and used outside it, so the handler may be replaced while it runs,
        // even by itself.
        handler = m_httpGetHandler;
    }
    // Also called with a null handler, so the client gets a response in that case too. It stays
    // ahead of the lock below because serverPort() takes the same lock.
    const HttpResponse response = HttpResponse::forRequest(handler.data(), url, host, client, serverPort());
    QMutexLocker lock(&m_generalLock);
    if (m_impl)
        m_impl->sendHTTPResponse(response.header, response.page, receiver);
}

void Server::invokeCustomRequestHandler(const QByteArray &request, quintptr receiver, const ClientInfo &client)
{
    QSharedPointer<CustomRequestHandlerBase> handler;
    {
        QMutexLocker lock(&m_customRequestHandlerLock);
        handler = m_customRequestHandler;
    }
    QByteArray response;
    // A handler that fails may leave half a response behind; it is cleared so that no part of it
    // is sent. With no handler registered the response is empty as well.
    if (handler && !guardedCall(QStringLiteral("Custom request handler"), logTo(this),
                                [&] { handler->handleRequest(request, response, client); }))
        response.clear();
    QMutexLocker lock(&m_generalLock);
    if (m_impl)
        m_impl->sendCustomRequestResponse(response, receiver);
}

// Runs one queued call in the Server object's thread. An Exception from the function becomes its
// error code, while any other failure that guardedCall() catches is logged and answered with
// ExecutionCancelled.
void Server::invoke(QEvent *event)
{
    const auto *call = static_cast<InvokeRpcFunctionEvent *>(event);
    ErrorCode code = NoError;
    const bool returned = guardedCall(QStringLiteral("Remote function %1").arg(call->name), logTo(this), [&] {
        try {
            call->function->invoke(*call->param, *call->result, call->client);
        } catch (const Exception &e) {
            // The function's own answer to the caller, not a fault of the program.
            code = e.errorCode();
        }
    });
    if (!returned)
        code = ExecutionCancelled;
    // The result goes back whatever the code, as the function left it. A single serializing thread would
    // only add two thread hops to the call: the result is serialized here, where the function ran.
    QMutexLocker lock(&m_generalLock);
    if (!m_serializer)
        return; // the engine is between rebuilds or has exited: no answer
    if (qobject_cast<serialization::MultiThreadedSerializer *>(m_serializer)) {
        // Called with the general lock held, which keeps the serializer alive. The answer follows
        // later through on_RPCResponseSerialized().
        m_serializer->serializeRPCResponse(call->name, call->seqNum, code, call->result, call->receiver);
        return;
    }
    // answer() takes this lock again, and serializing a large result should not hold up the other
    // threads.
    lock.unlock();
    answer(call->name, call->seqNum, code, Serializer::bytesOf(call->result), call->receiver);
}

void Server::on_RPCResponseSerialized(const QString &name, quint32 seqNum, ErrorCode errorCode,
                                      const QByteArray &serResult, quintptr receiver)
{
    answer(name, seqNum, errorCode, serResult, receiver);
}

void Server::answer(const QString &name, quint32 seqNum, ErrorCode code, const QByteArray &serResult,
                    quintptr receiver)
{
    // The sequence number goes back unchanged, so the caller can match the answer to its request.
    // The frame is built before locking to keep the locked part short.
    const QByteArray frame = messages::RPCResponse::encode(name, seqNum, quint16(code), serResult);
    QMutexLocker lock(&m_generalLock);
    if (m_impl)
        m_impl->sendRPCResponse(frame, receiver);
}

// Runs in the thread the Server object lives in, not in the engine thread, so that thread needs a
// running event loop. Calls, requests and deliveries are handled one after another; a slow one
// delays the rest.
void Server::customEvent(QEvent *event)
{
    // Qt deletes the event after this returns, so nothing may keep a reference into it.
    switch (int(event->type())) {
    case InvokeRpcFunctionEventType:
        invoke(event);
        break;
    case InvokeHttpGetHandlerEventType: {
        const auto *request = static_cast<InvokeHttpGetHandlerEvent *>(event);
        invokeHttpGetHandler(request->url, request->host, request->receiver, request->client);
        break;
    }
    case InvokeCustomRequestHandlerEventType: {
        const auto *request = static_cast<InvokeCustomRequestHandlerEvent *>(event);
        invokeCustomRequestHandler(request->request, request->receiver, request->client);
        break;
    }
    case ListenTopicEventType: {
        const auto *delivery = static_cast<ListenTopicEvent *>(event);
        // A listener's failure is its own; it must not end the program.
        guardedCall(QStringLiteral("Topic listener"), logTo(this),
                    [&] { delivery->listener->listen(*delivery->data, delivery->publisher, delivery->code); });
        break;
    }
    default:
        QThread::customEvent(event);
        break;
    }
}

// --- notices from the listener object --------------------------------------------------------------

void Server::on_clientConnected(const ClientInfo &info)
{
    emit clientConnected(info);
}

void Server::on_log(const QString &message, int level)
{
    emit log(message, level);
}

void Server::on_serverError(QAbstractSocket::SocketError error, const QString &errorString)
{
    emit serverError(error, errorString);
    // Makes run() drop the failed listener object and build a new one, then wake a blocked
    // listen(), which returns false because the new object is not listening.
    quit();
}

void Server::on_clientError(QAbstractSocket::SocketError error, const QString &errorString)
{
    emit clientError(error, errorString);
}

void Server::on_listening()
{
    // Emitted before the wake-up, so directly connected slots have finished when a blocking
    // listen() returns.
    emit listening();
    wakeWaiters();
}

void Server::on_listenIgnored()
{
    // Without this, a blocking listen() on a server that already listens would find nobody to wake
    // it. It then returns true.
    wakeWaiters();
}

void Server::on_closed()
{
    // The thread body emits closed() and rebuilds once the event loop has returned.
    quit();
}

void Server::on_numClientsConnectedChanged(int num)
{
    emit numClientsConnectedChanged(num);
}

} // namespace server
} // namespace rpc
} // namespace tiv
