#pragma once

#include "tiv/rpc/tiv_rpc_Exception.h"
#include "tiv/rpc/tiv_rpc_serialization_Serializable.h"

#include <QByteArray>
#include <QObject>
#include <QString>

namespace tiv {
namespace rpc {
namespace serialization {

/// Turns payloads into bytes and back; subclasses run outgoing jobs asynchronously and signal each result.
class Serializer : public QObject
{
    Q_OBJECT

public:
    explicit Serializer(QObject *parent = nullptr);
    ~Serializer() override;

    /// Up to this size a value costs less to serialize where it is published than the wake-up of another
    /// thread: a byte array of 64 KB serializes in about 2 us, one hop to a waiting thread takes about 15 us,
    /// and structured payloads take several times longer per byte than a byte array.
    static constexpr int publisherThreadLimit = 64 * 1024;

    /// The payload's bytes in the wire's stream format (version 11, big-endian).
    static QByteArray serializeData(const Serializable &payload);
    /// Fills the payload from the bytes; throws Exception(WrongDataFormat) when they do not read back.
    /// Bytes left over after the payload are no error.
    static void deserializeData(const QByteArray &bytes, Serializable &payload);
    /// serializeData of a job's payload; a job without a payload has no bytes.
    static QByteArray bytesOf(const SerializablePtrConst &payload);

    // Each job's result arrives later as the matching signal, in the serializer's thread.
    virtual void serializeRPCRequest(const QString &name, unsigned int sequenceNumber,
                                     const SerializablePtrConst &parameter) = 0;
    virtual void serializeRPCResponse(const QString &name, unsigned int sequenceNumber, tiv::rpc::ErrorCode code,
                                      const SerializablePtrConst &result, quintptr callerToken) = 0;
    virtual void serializeTopicData(unsigned int channelId, const SerializablePtrConst &value) = 0;

signals:
    void RPCRequestSerialized(const QString &name, quint32 sequenceNumber, const QByteArray &parameter);
    void RPCResponseSerialized(const QString &name, quint32 sequenceNumber, tiv::rpc::ErrorCode code,
                               const QByteArray &result, quintptr callerToken);
    void topicDataSerialized(unsigned int channelId, const QByteArray &value);
};

} // namespace serialization
} // namespace rpc
} // namespace tiv
