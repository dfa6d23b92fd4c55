#pragma once

#include "tiv/rpc/tiv_rpc_serialization_Serializer.h"

#include <QEvent>

namespace tiv {
namespace rpc {
namespace serialization {

/// Serializes its jobs one after the other in its own thread, as events posted to itself: results keep the order of submission.
class SingleThreadedSerializer : public Serializer
{
    Q_OBJECT

public:
    class SerializeRPCRequestEvent : public QEvent
    {
    public:
        static constexpr QEvent::Type Type = QEvent::Type(1000);
        SerializeRPCRequestEvent(const QString &name, quint32 sequenceNumber, const SerializablePtrConst &parameter);

        const QString name;
        const quint32 sequenceNumber;
        const SerializablePtrConst parameter;
    };

    class SerializeRPCResponseEvent : public QEvent
    {
    public:
        static constexpr QEvent::Type Type = QEvent::Type(1001);
        SerializeRPCResponseEvent(const QString &name, quint32 sequenceNumber, tiv::rpc::ErrorCode code,
                                  const SerializablePtrConst &result, quintptr callerToken);

        const QString name;
        const quint32 sequenceNumber;
        const tiv::rpc::ErrorCode code;
        const SerializablePtrConst result;
        const quintptr callerToken;
    };

    class SerializeTopicDataEvent : public QEvent
    {
    public:
        static constexpr QEvent::Type Type = QEvent::Type(1002);
        SerializeTopicDataEvent(unsigned int channelId, const SerializablePtrConst &value);

        const unsigned int channelId;
        const SerializablePtrConst value;
    };

    explicit SingleThreadedSerializer(QObject *parent = nullptr);
    ~SingleThreadedSerializer() override;

    void serializeRPCRequest(const QString &name, unsigned int sequenceNumber,
                             const SerializablePtrConst &parameter) override;
    void serializeRPCResponse(const QString &name, unsigned int sequenceNumber, tiv::rpc::ErrorCode code,
                              const SerializablePtrConst &result, quintptr callerToken) override;
    void serializeTopicData(unsigned int channelId, const SerializablePtrConst &value) override;

protected:
    /// Serializes the job an event carries and emits its result; other events are ignored.
    void customEvent(QEvent *event) override;
};

} // namespace serialization
} // namespace rpc
} // namespace tiv
