#pragma once

#include "tiv/rpc/tiv_rpc_serialization_Serializer.h"

#include <QObject>
#include <QRunnable>

#include <atomic>
#include <functional>
#include <map>
#include <memory>

namespace tiv {
namespace rpc {
namespace serialization {

/// A serialization job for the thread pool; it reports its bytes through the subclass's `finished` signal.
class SerializeRunnable : public QObject, public QRunnable
{
    Q_OBJECT

public:
    void run() final;

protected:
    explicit SerializeRunnable(const SerializablePtrConst &payload);
    virtual void emitFinished(const QByteArray &bytes) = 0;

private:
    const SerializablePtrConst m_payload;
};

/// Pool job that serializes the parameter of a remote-call request.
class SerializeRPCRequestRunnable : public SerializeRunnable
{
    Q_OBJECT

public:
    SerializeRPCRequestRunnable(const QString &name, quint32 sequenceNumber, const SerializablePtrConst &parameter);

signals:
    void finished(const QString &name, quint32 sequenceNumber, const QByteArray &parameter);

private:
    void emitFinished(const QByteArray &bytes) override;

    const QString m_name;
    const quint32 m_sequenceNumber;
};

/// Pool job that serializes the result of a remote-call response.
class SerializeRPCResponseRunnable : public SerializeRunnable
{
    Q_OBJECT

public:
    SerializeRPCResponseRunnable(const QString &name, quint32 sequenceNumber, tiv::rpc::ErrorCode code,
                                 const SerializablePtrConst &result, quintptr callerToken);

signals:
    void finished(const QString &name, quint32 sequenceNumber, tiv::rpc::ErrorCode code, const QByteArray &result,
                  quintptr callerToken);

private:
    void emitFinished(const QByteArray &bytes) override;

    const QString m_name;
    const quint32 m_sequenceNumber;
    const tiv::rpc::ErrorCode m_code;
    const quintptr m_callerToken;
};

/// Pool job that serializes a topic value.
class SerializeTopicDataRunnable : public SerializeRunnable
{
    Q_OBJECT

public:
    SerializeTopicDataRunnable(unsigned int channelId, const SerializablePtrConst &value);

signals:
    void finished(unsigned int channelId, const QByteArray &value);

private:
    void emitFinished(const QByteArray &bytes) override;

    const unsigned int m_channelId;
};

/// Serializes jobs in parallel on the global thread pool and emits their results in the order of
/// submission, so values published one after the other leave one after the other.
class MultiThreadedSerializer : public Serializer
{
    Q_OBJECT

public:
    explicit MultiThreadedSerializer(QObject *parent = nullptr);
    ~MultiThreadedSerializer() override;

    void serializeRPCRequest(const QString &name, unsigned int sequenceNumber,
                             const SerializablePtrConst &parameter) override;
    void serializeRPCResponse(const QString &name, unsigned int sequenceNumber, tiv::rpc::ErrorCode code,
                              const SerializablePtrConst &result, quintptr callerToken) override;
    void serializeTopicData(unsigned int channelId, const SerializablePtrConst &value) override;

private:
    class ResultGate;

    quint64 takeJobNumber() { return m_nextJob++; }
    void start(SerializeRunnable *runnable);
    /// Holds a finished job's result until every job submitted before it has been emitted.
    void release(quint64 job, std::function<void()> emitResult);

    std::atomic<quint64> m_nextJob{0};
    quint64 m_nextRelease = 0;
    std::map<quint64, std::function<void()>> m_finished;
    const std::shared_ptr<ResultGate> m_gate;
};

} // namespace serialization
} // namespace rpc
} // namespace tiv
