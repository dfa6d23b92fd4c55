#include "tiv/rpc/tiv_rpc_serialization_Serializer.h"

#include <QDataStream>
#include <new>

namespace tiv {
namespace rpc {
namespace serialization {

namespace {
constexpr int kWireStreamVersion = QDataStream::Qt_4_5;
}

Serializer::Serializer(QObject *parent)
    : QObject(parent)
{
    // Results cross threads in queued connections, also in connections made by signature.
    qRegisterMetaType<tiv::rpc::ErrorCode>("tiv::rpc::ErrorCode");
    qRegisterMetaType<quintptr>("quintptr");
}

Serializer::~Serializer() = default;

QByteArray Serializer::serializeData(const Serializable &payload)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(kWireStreamVersion);
    payload.serialize(stream);
    return bytes;
}

void Serializer::deserializeData(const QByteArray &bytes, Serializable &payload)
{
    QDataStream stream(bytes);
    stream.setVersion(kWireStreamVersion);
    try {
        payload.deserialize(stream);
    } catch (const std::bad_alloc &) {
        // Whatever a peer's bytes ask for, they are a bad payload, not the end of the process.
        throw Exception(WrongDataFormat);
    }
    if (stream.status() != QDataStream::Ok)
        throw Exception(WrongDataFormat);
}

QByteArray Serializer::bytesOf(const SerializablePtrConst &payload)
{
    return payload ? serializeData(*payload) : QByteArray();
}

} // namespace serialization
} // namespace rpc
} // namespace tiv
