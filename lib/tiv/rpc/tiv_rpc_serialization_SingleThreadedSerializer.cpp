/*
 * Runs the three kinds of serialization job through Qt's event queue. The submitting methods pack
 * their arguments into an event and return at once; customEvent later makes the bytes in the
 * thread the object lives in and emits the matching signal there. That thread therefore needs a
 * running event loop, or no result comes. Jobs still queued when the object is destroyed are
 * dropped without a signal.
 */
#include "tiv/rpc/tiv_rpc_serialization_SingleThreadedSerializer.h"

#include <QCoreApplication>

namespace tiv {
namespace rpc {
namespace serialization {

// Copies the pointer to the payload, not the payload itself. The bytes are made only when the
// event is handled, so a payload changed after submission is serialized with the change.
SingleThreadedSerializer::SerializeRPCRequestEvent::SerializeRPCRequestEvent(const QString &name,
                                                                             quint32 sequenceNumber,
                                                                             const SerializablePtrConst &parameter)
    : QEvent(Type)
    , name(name)
    , sequenceNumber(sequenceNumber)
    , parameter(parameter)
{
}

SingleThreadedSerializer::SerializeRPCResponseEvent::SerializeRPCResponseEvent(const QString &name,
                                                                               quint32 sequenceNumber,
                                                                               tiv::rpc::ErrorCode code,
                                                                               const SerializablePtrConst &result,
                                                                               quintptr callerToken)
    : QEvent(Type)
    , name(name)
    , sequenceNumber(sequenceNumber)
    , code(code)
    , result(result)
    , callerToken(callerToken)
{
}

SingleThreadedSerializer::SerializeTopicDataEvent::SerializeTopicDataEvent(unsigned int channelId,
                                                                           const SerializablePtrConst &value)
    : QEvent(Type)
    , channelId(channelId)
    , value(value)
{
}

SingleThreadedSerializer::SingleThreadedSerializer(QObject *parent)
    : Serializer(parent)
{
}

SingleThreadedSerializer::~SingleThreadedSerializer() = default;

void SingleThreadedSerializer::serializeRPCRequest(const QString &name, unsigned int sequenceNumber,
                                                   const SerializablePtrConst &parameter)
{
    // The event must come from new, because postEvent takes ownership and Qt deletes it after
    // delivery. Posting is allowed from any thread.
    QCoreApplication::postEvent(this, new SerializeRPCRequestEvent(name, sequenceNumber, parameter));
}

void SingleThreadedSerializer::serializeRPCResponse(const QString &name, unsigned int sequenceNumber,
                                                    tiv::rpc::ErrorCode code, const SerializablePtrConst &result,
                                                    quintptr callerToken)
{
    QCoreApplication::postEvent(this, new SerializeRPCResponseEvent(name, sequenceNumber, code, result, callerToken));
}

void SingleThreadedSerializer::serializeTopicData(unsigned int channelId, const SerializablePtrConst &value)
{
    QCoreApplication::postEvent(this, new SerializeTopicDataEvent(channelId, value));
}

void SingleThreadedSerializer::customEvent(QEvent *event)
{
    // QObject::event passes types from QEvent::User (1000) upwards to this method. The number
    // alone justifies the casts below, so no other event sent to this object may use 1000 to 1002.
    switch (int(event->type())) {
    case SerializeRPCRequestEvent::Type: {
        const auto job = static_cast<SerializeRPCRequestEvent *>(event);
        emit RPCRequestSerialized(job->name, job->sequenceNumber, bytesOf(job->parameter));
        break;
    }
    case SerializeRPCResponseEvent::Type: {
        const auto job = static_cast<SerializeRPCResponseEvent *>(event);
        // A null result gives empty bytes and the signal still goes out, with the code and the
        // token as submitted.
        emit RPCResponseSerialized(job->name, job->sequenceNumber, job->code, bytesOf(job->result), job->callerToken);
        break;
    }
    case SerializeTopicDataEvent::Type: {
        const auto job = static_cast<SerializeTopicDataEvent *>(event);
        emit topicDataSerialized(job->channelId, bytesOf(job->value));
        break;
    }
    default:
        break;
    }
}

} // namespace serialization
} // namespace rpc
} // namespace tiv
