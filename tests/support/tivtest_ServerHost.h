#pragma once

// A transport server for client tests, in a thread of its own, with a few topics and remote functions, and
// recorders of what reaches a client's listeners and notifiers.

#include "tiv/rpc/tiv_rpc_Exception.h"
#include "tiv/rpc/tiv_rpc_NotifierBase.h"
#include "tiv/rpc/tiv_rpc_RPCFunction.h"
#include "tiv/rpc/tiv_rpc_Server.h"
#include "tiv/rpc/tiv_rpc_TopicListener.h"
#include "tiv/rpc/tiv_rpc_serialization_Primitive.h"
#include "tivtest_errors.h"

#include <QObject>
#include <QSemaphore>
#include <QStringList>
#include <QThread>

#include <functional>
#include <memory>

namespace tivtest {

using tiv::rpc::ClientInfo;
using tiv::rpc::ErrorCode;
using tiv::rpc::Exception;
using tiv::rpc::Server;
using tiv::rpc::TopicListenerBase;
using tiv::rpc::serialization::Primitive;

// The server's remote functions; they run in the server's thread.
class Functions
{
public:
    QSemaphore release;

    void increment(const Primitive<int> &param, Primitive<int> &result, const ClientInfo &) { result.value = param.value + 1; }
    void refuse(const Primitive<int> &, Primitive<int> &, const ClientInfo &) { throw Exception(tiv::rpc::ExecutionCancelled); }
    // Answers only once the test lets it, long after the caller's time-out.
    void stall(const Primitive<int> &param, Primitive<int> &result, const ClientInfo &)
    {
        release.tryAcquire(1, 10000);
        result.value = param.value;
    }
};

using IntFunction = tiv::rpc::detail::RPCFunction<Functions, Primitive<int>, Primitive<int>>;

// A server living in a thread of its own, as the robots' servers do: its functions and listeners run there,
// so a blocking call from the test thread gets its answer.
class ServerHost
{
public:
    ServerHost(int port, const QStringList &plainTopics)
    {
        m_context.moveToThread(&m_thread);
        m_thread.start();
        run([&] {
            m_server.reset(new Server);
            m_server->setPort(port);
            m_server->beginAddTopicGroup();
            for (const QString &name : plainTopics)
                m_server->addTopic(name);
            m_server->addEnqueuedTopic(QStringLiteral("queue"));
            m_server->addPermanentTopic(QStringLiteral("kept"));
            m_server->addTopic(QStringLiteral("fromServer"), 0, true);
            m_server->endAddTopicGroup();
            m_server->registerFunction(QStringLiteral("increment"),
                                       QSharedPointer<IntFunction>::create(&functions, &Functions::increment));
            m_server->registerFunction(QStringLiteral("refuse"),
                                       QSharedPointer<IntFunction>::create(&functions, &Functions::refuse));
            m_server->registerFunction(QStringLiteral("stall"),
                                       QSharedPointer<IntFunction>::create(&functions, &Functions::stall));
            m_listening = m_server->listen(true);
            m_port = m_server->serverPort();
        });
    }

    ~ServerHost()
    {
        functions.release.release(100);
        run([&] { m_server.reset(); });
        m_thread.quit();
        m_thread.wait();
    }

    bool isListening() const { return m_listening; }
    quint16 port() const { return m_port; }
    void run(const std::function<void()> &job) { QMetaObject::invokeMethod(&m_context, job, Qt::BlockingQueuedConnection); }
    void publish(const QString &name, int value)
    {
        run([&] { m_server->publishTopic(name, QSharedPointer<Primitive<int>>::create(value)); });
    }

    Functions functions;

private:
    QThread m_thread;
    QObject m_context;
    std::unique_ptr<Server> m_server;
    bool m_listening = false;
    quint16 m_port = 0;
};

template <typename T>
class Recorder
{
public:
    QList<T> values;
    QList<ClientInfo> publishers;
    QList<ErrorCode> codes;

    void onValue(const Primitive<T> &data, const ClientInfo &publisher, ErrorCode code)
    {
        values.append(data.value);
        publishers.append(publisher);
        codes.append(code);
    }

    QSharedPointer<TopicListenerBase> listener()
    {
        return QSharedPointer<tiv::rpc::detail::TopicListener<Recorder<T>, Primitive<T>>>::create(this, &Recorder<T>::onValue);
    }
};

class NotifierRecorder : public tiv::rpc::NotifierBase
{
public:
    QList<int> values;
    QList<ErrorCode> codes;
    void notify(const tiv::rpc::serialization::Serializable &result, ErrorCode code) override
    {
        values.append(static_cast<const Primitive<int> &>(result).value);
        codes.append(code);
    }
};

inline QSharedPointer<Primitive<int>> intValue(int value)
{
    return QSharedPointer<Primitive<int>>::create(value);
}

} // namespace tivtest
