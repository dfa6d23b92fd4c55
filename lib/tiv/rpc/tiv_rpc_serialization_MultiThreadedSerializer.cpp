#include "tiv/rpc/tiv_rpc_serialization_MultiThreadedSerializer.h"

#include <QMutex>
#include <QPointer>
#include <QThreadPool>

namespace tiv {
namespace rpc {
namespace serialization {

SerializeRunnable::SerializeRunnable(const SerializablePtrConst &payload)
    : m_payload(payload)
{
}

void SerializeRunnable::run()
{
    emitFinished(Serializer::bytesOf(m_payload));
}

SerializeRPCRequestRunnable::SerializeRPCRequestRunnable(const QString &name, quint32 sequenceNumber,
                                                         const SerializablePtrConst &parameter)
    : SerializeRunnable(parameter)
    , m_name(name)
    , m_sequenceNumber(sequenceNumber)
{
}

void SerializeRPCRequestRunnable::emitFinished(const QByteArray &bytes)
{
    emit finished(m_name, m_sequenceNumber, bytes);
}

SerializeRPCResponseRunnable::SerializeRPCResponseRunnable(const QString &name, quint32 sequenceNumber,
                                                           tiv::rpc::ErrorCode code,
                                                           const SerializablePtrConst &result, quintptr callerToken)
    : SerializeRunnable(result)
    , m_name(name)
    , m_sequenceNumber(sequenceNumber)
    , m_code(code)
    , m_callerToken(callerToken)
{
}

void SerializeRPCResponseRunnable::emitFinished(const QByteArray &bytes)
{
    emit finished(m_name, m_sequenceNumber, m_code, bytes, m_callerToken);
}

SerializeTopicDataRunnable::SerializeTopicDataRunnable(unsigned int channelId, const SerializablePtrConst &value)
    : SerializeRunnable(value)
    , m_channelId(channelId)
{
}

void SerializeTopicDataRunnable::emitFinished(const QByteArray &bytes)
{
    emit finished(m_channelId, bytes);
}

/// Lets pool threads hand results to the serializer only while it exists. A result is posted under the lock,
/// so it is either queued before the serializer starts dying (and then removed with its posted events) or not
/// at all. The job's signal connects to a plain function in the pool thread instead of to the serializer: a
/// connection between a sender dying in a pool thread and a receiver dying in its own thread is not safe.
class MultiThreadedSerializer::ResultGate
{
public:
    explicit ResultGate(MultiThreadedSerializer *serializer)
        : m_serializer(serializer)
    {
    }

    void close()
    {
        QMutexLocker lock(&m_mutex);
        m_serializer = nullptr;
    }

    void post(quint64 job, std::function<void()> emitResult)
    {
        QMutexLocker lock(&m_mutex);
        if (!m_serializer)
            return;
        MultiThreadedSerializer *serializer = m_serializer;
        QMetaObject::invokeMethod(
            serializer, [serializer, job, emitResult = std::move(emitResult)]() mutable {
                serializer->release(job, std::move(emitResult));
            },
            Qt::QueuedConnection);
    }

private:
    QMutex m_mutex;
    MultiThreadedSerializer *m_serializer;
};

MultiThreadedSerializer::MultiThreadedSerializer(QObject *parent)
    : Serializer(parent)
    , m_gate(std::make_shared<ResultGate>(this))
{
}

// Results of jobs still on the pool are dropped.
MultiThreadedSerializer::~MultiThreadedSerializer()
{
    m_gate->close();
}

void MultiThreadedSerializer::serializeRPCRequest(const QString &name, unsigned int sequenceNumber,
                                                  const SerializablePtrConst &parameter)
{
    auto runnable = new SerializeRPCRequestRunnable(name, sequenceNumber, parameter);
    const quint64 job = takeJobNumber();
    connect(runnable, &SerializeRPCRequestRunnable::finished,
            [this, gate = m_gate, job](const QString &name, quint32 sequenceNumber, const QByteArray &bytes) {
                gate->post(job, [=] { emit RPCRequestSerialized(name, sequenceNumber, bytes); });
            });
    start(runnable);
}

void MultiThreadedSerializer::serializeRPCResponse(const QString &name, unsigned int sequenceNumber,
                                                   tiv::rpc::ErrorCode code, const SerializablePtrConst &result,
                                                   quintptr callerToken)
{
    auto runnable = new SerializeRPCResponseRunnable(name, sequenceNumber, code, result, callerToken);
    const quint64 job = takeJobNumber();
    connect(runnable, &SerializeRPCResponseRunnable::finished,
            [this, gate = m_gate, job](const QString &name, quint32 sequenceNumber, tiv::rpc::ErrorCode code,
                                       const QByteArray &bytes, quintptr callerToken) {
                gate->post(job, [=] { emit RPCResponseSerialized(name, sequenceNumber, code, bytes, callerToken); });
            });
    start(runnable);
}

void MultiThreadedSerializer::serializeTopicData(unsigned int channelId, const SerializablePtrConst &value)
{
    auto runnable = new SerializeTopicDataRunnable(channelId, value);
    const quint64 job = takeJobNumber();
    connect(runnable, &SerializeTopicDataRunnable::finished,
            [this, gate = m_gate, job](unsigned int channelId, const QByteArray &bytes) {
                gate->post(job, [=] { emit topicDataSerialized(channelId, bytes); });
            });
    start(runnable);
}

void MultiThreadedSerializer::start(SerializeRunnable *runnable)
{
    QThreadPool::globalInstance()->start(runnable, 0);
}

void MultiThreadedSerializer::release(quint64 job, std::function<void()> emitResult)
{
    m_finished.emplace(job, std::move(emitResult));
    const QPointer<MultiThreadedSerializer> alive(this);
    // Looked up afresh each time: a receiver may re-enter the event loop and release more results.
    for (auto next = m_finished.find(m_nextRelease); next != m_finished.end(); next = m_finished.find(m_nextRelease)) {
        const std::function<void()> emitNext = std::move(next->second);
        m_finished.erase(next);
        ++m_nextRelease;
        emitNext();
        if (!alive)
            return; // a receiver destroyed us
    }
}

} // namespace serialization
} // namespace rpc
} // namespace tiv
