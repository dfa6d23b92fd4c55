#pragma once

#include "tiv_korvella_rpc_TopicCatalogue.h"

#include "tiv/rpc/tiv_rpc_ClientInfo.h"
#include "tiv/rpc/tiv_rpc_RPCFunction.h"
#include "tiv/rpc/tiv_rpc_Server.h"
#include "tiv/rpc/tiv_rpc_serialization_Primitive.h"

#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

#include <functional>

namespace protocoltest {

/// A transport server declaring the robot protocol's topics from the topic table, in a thread of its own so
/// that the remote call a protocol client makes on connecting, which blocks the test thread, is answered.
/// It records the client's parameter pushes and the channels that clients subscribe and unsubscribe.
class ProtocolPeer
{
public:
    using TopicFilter = std::function<bool(const tiv::korvella::rpc::TopicInfo &)>;

    explicit ProtocolPeer(const QString &greeting = QStringLiteral("Korvella RPC Server"),
                          const TopicFilter &declares = TopicFilter())
    {
        m_thread.start();
        m_home.moveToThread(&m_thread);
        QMetaObject::invokeMethod(&m_home, [&] { start(greeting, declares); }, Qt::BlockingQueuedConnection);
    }

    ~ProtocolPeer()
    {
        QMetaObject::invokeMethod(&m_home, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    quint16 port() const { return m_port; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

    /// The facade's topic operations may be called from any thread.
    tiv::rpc::Server &server() { return *m_server; }

    /// Runs the work in the server's thread and returns when it is done.
    void inServerThread(const std::function<void(tiv::rpc::Server &)> &work)
    {
        QMetaObject::invokeMethod(&m_home, [&] { work(*m_server); }, Qt::BlockingQueuedConnection);
    }

    QList<QVariantMap> parameterPushes() const
    {
        QMutexLocker lock(&m_mutex);
        return m_parameterPushes;
    }

    /// Channel names in the order of their subscriptions.
    QStringList subscriptions() const
    {
        QMutexLocker lock(&m_mutex);
        return m_subscriptions;
    }

    QStringList unsubscriptions() const
    {
        QMutexLocker lock(&m_mutex);
        return m_unsubscriptions;
    }

private:
    void start(const QString &greeting, const TopicFilter &declares)
    {
        using tiv::korvella::rpc::TopicInfo;
        m_server = new tiv::rpc::Server(nullptr);
        m_server->setGreeting(greeting);
        m_server->setPort(0);
        m_server->beginAddTopicGroup();
        for (const TopicInfo &topic : tiv::korvella::rpc::TopicCatalogue::topics()) {
            if (topic.kind == TopicInfo::Undeclared || (declares && !declares(topic)))
                continue;
            // The shared-memory segments are not what these tests are about: every topic is a plain one here.
            if (topic.kind == TopicInfo::Plain)
                m_server->addTopic(topic.wireName, 0, topic.serverOnly);
            else if (topic.kind == TopicInfo::Permanent)
                m_server->addPermanentTopic(topic.wireName, 0, topic.serverOnly);
            else
                m_server->addEnqueuedTopic(topic.wireName, topic.serverOnly);
        }
        m_server->endAddTopicGroup();
        using SetParameters = tiv::rpc::detail::RPCFunction<ProtocolPeer, tiv::rpc::serialization::Primitive<QVariantMap>,
                                                            tiv::rpc::serialization::Primitive<bool>>;
        m_server->registerFunction(QStringLiteral("tiv_korvella_rpc_set_parameters"),
                                   QSharedPointer<tiv::rpc::RPCFunctionBase>(
                                       new SetParameters(this, &ProtocolPeer::setParameters)));
        QObject::connect(m_server, &tiv::rpc::Server::registeredTopicListener, &m_home,
                         [this](const QString &name, const tiv::rpc::ClientInfo &) {
                             QMutexLocker lock(&m_mutex);
                             m_subscriptions.append(name);
                         });
        QObject::connect(m_server, &tiv::rpc::Server::unregisteredTopicListener, &m_home,
                         [this](const QString &name, const tiv::rpc::ClientInfo &) {
                             QMutexLocker lock(&m_mutex);
                             m_unsubscriptions.append(name);
                         });
        m_server->listen(true);
        m_port = quint16(m_server->serverPort());
    }

    // Runs in the server's thread.
    void setParameters(const tiv::rpc::serialization::Primitive<QVariantMap> &parameters,
                       tiv::rpc::serialization::Primitive<bool> &result, const tiv::rpc::ClientInfo &)
    {
        QMutexLocker lock(&m_mutex);
        m_parameterPushes.append(parameters.value);
        result.value = true;
    }

    QThread m_thread;
    QObject m_home;
    tiv::rpc::Server *m_server = nullptr;
    quint16 m_port = 0;
    mutable QMutex m_mutex;
    QList<QVariantMap> m_parameterPushes;
    QStringList m_subscriptions;
    QStringList m_unsubscriptions;
};

} // namespace protocoltest
