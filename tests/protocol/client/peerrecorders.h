#pragma once

#include "protocolpeer.h"
#include "topicsamples.h"

#include "tiv/rpc/tiv_rpc_RPCFunction.h"
#include "tiv/rpc/tiv_rpc_TopicListener.h"

#include <QIODevice>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QTest>

// What reaches a ProtocolPeer from its clients, as the bytes they sent: topic values and remote-call
// parameters.
namespace protocoltest {

/// A payload that keeps every byte it is decoded from.
class CapturedBytes : public Serializable
{
public:
    void deserialize(QDataStream &stream) override { bytes = stream.device()->readAll(); }

    QByteArray bytes;
};

/// The values that arrived, by topic or function name; filled by the server's threads, read by the test's.
class Arrivals
{
public:
    void add(const QString &name, const QByteArray &bytes)
    {
        QMutexLocker lock(&m_mutex);
        m_names.append(name);
        m_bytes.append(bytes);
    }

    QStringList names() const
    {
        QMutexLocker lock(&m_mutex);
        return m_names;
    }

    /// The payloads that arrived under the name, in arrival order.
    QList<QByteArray> on(const QString &name) const
    {
        QMutexLocker lock(&m_mutex);
        QList<QByteArray> found;
        for (int i = 0; i < m_names.size(); ++i) {
            if (m_names.at(i) == name)
                found.append(m_bytes.at(i));
        }
        return found;
    }

    /// Runs the event loop until a value arrived under the name (true) or five seconds have passed.
    bool waitFor(const QString &name) const
    {
        return QTest::qWaitFor([&] { return !on(name).isEmpty(); });
    }

    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_names.clear();
        m_bytes.clear();
    }

private:
    mutable QMutex m_mutex;
    QStringList m_names;
    QList<QByteArray> m_bytes;
};

/// A server-side topic listener that records the raw payload of every value published on its topic.
class CapturingListener : public tiv::rpc::TopicListenerBase
{
public:
    CapturingListener(const QString &topic, Arrivals *into) : m_topic(topic), m_into(into) {}

    SerializablePtr createData() const override { return SerializablePtr(new CapturedBytes); }

    void listen(const Serializable &data, const tiv::rpc::ClientInfo &, tiv::rpc::ErrorCode) const override
    {
        m_into->add(m_topic, static_cast<const CapturedBytes &>(data).bytes);
    }

private:
    const QString m_topic;
    Arrivals *const m_into;
};

/// A remote function that records the raw parameter of each call and answers with fixed bytes. With a gate
/// it holds the answer (and the server's thread) until the gate is released, at most 30 s.
class RecordingFunction : public tiv::rpc::RPCFunctionBase
{
public:
    RecordingFunction(const QString &name, const QByteArray &answer, Arrivals *into, QSemaphore *gate = nullptr)
        : m_name(name), m_answer(answer), m_into(into), m_gate(gate)
    {
    }

    SerializablePtr createParam() const override { return SerializablePtr(new CapturedBytes); }
    SerializablePtr createResult() const override { return SerializablePtr(new RawPayload(m_answer)); }

    void invoke(const Serializable &param, Serializable &, const tiv::rpc::ClientInfo &) const override
    {
        m_into->add(m_name, static_cast<const CapturedBytes &>(param).bytes);
        if (m_gate)
            m_gate->tryAcquire(1, 30000);
    }

private:
    const QString m_name;
    const QByteArray m_answer;
    Arrivals *const m_into;
    QSemaphore *const m_gate;
};

/// Records what clients publish on the named topics of the peer.
inline void recordTopics(ProtocolPeer &peer, const QStringList &wireNames, Arrivals *into)
{
    peer.inServerThread([&](tiv::rpc::Server &server) {
        for (const QString &name : wireNames)
            server.registerTopicListener(name, QSharedPointer<tiv::rpc::TopicListenerBase>(
                                                   new CapturingListener(name, into)));
    });
}

/// Offers the remote function on the peer (replacing one of the same name).
inline void offerFunction(ProtocolPeer &peer, const QString &name, const QByteArray &answer, Arrivals *into,
                          QSemaphore *gate = nullptr)
{
    peer.inServerThread([&](tiv::rpc::Server &server) {
        server.registerFunction(name, QSharedPointer<tiv::rpc::RPCFunctionBase>(
                                          new RecordingFunction(name, answer, into, gate)));
    });
}

} // namespace protocoltest
