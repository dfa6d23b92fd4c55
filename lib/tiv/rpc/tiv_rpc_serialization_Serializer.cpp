#include "tiv/rpc/tiv_rpc_serialization_Serializer.h"

#include <QBuffer>
#include <QDataStream>
#include <QScopeGuard>
#include <new>
#include <utility>

namespace tiv {
namespace rpc {
namespace serialization {

namespace {
constexpr int kWireStreamVersion = QDataStream::Qt_4_5;
// Values up to this size are written into an array the thread keeps and copied out at their size; a larger
// one takes the array with it, so that no thread holds on to the memory of its largest value.
constexpr int keptWriteCapacity = 64 * 1024;
constexpr int initialWriteCapacity = 1024;

// A fresh stream starts in this state; a reused one is put back into it before each payload.
void resetStream(QDataStream &stream)
{
    stream.resetStatus();
    stream.setVersion(kWireStreamVersion);
    stream.setByteOrder(QDataStream::BigEndian);
    stream.setFloatingPointPrecision(QDataStream::DoublePrecision);
}

// A stream on an open buffer device, kept by a thread for the payloads it writes or reads: building a stream
// and its device for every value cost more than a small value's bytes. Opening a device allocates too, so the
// device stays open and only its array and position change.
class ReusedStream
{
public:
    explicit ReusedStream(QIODevice::OpenMode mode)
    {
        m_device.setBuffer(&m_bytes);
        m_device.open(mode);
        m_stream.setDevice(&m_device);
    }

    QByteArray &bytes() { return m_bytes; }
    QDataStream &restart()
    {
        m_device.seek(0);
        resetStream(m_stream);
        return m_stream;
    }

    // Held while a payload uses the stream: a payload that writes or reads a nested payload through the same
    // call gets a stream of its own.
    class Claim
    {
    public:
        explicit Claim(ReusedStream &stream) : m_stream(stream), m_claimed(!std::exchange(stream.m_claimed, true)) {}
        ~Claim()
        {
            if (m_claimed)
                m_stream.m_claimed = false;
        }
        Claim(const Claim &) = delete;
        Claim &operator=(const Claim &) = delete;
        bool isClaimed() const { return m_claimed; }

    private:
        ReusedStream &m_stream;
        const bool m_claimed;
    };

private:
    QByteArray m_bytes;
    QBuffer m_device;
    QDataStream m_stream;
    bool m_claimed = false;
};

ReusedStream &threadWriter()
{
    thread_local ReusedStream writer(QIODevice::WriteOnly);
    return writer;
}

ReusedStream &threadReader()
{
    thread_local ReusedStream reader(QIODevice::ReadOnly);
    return reader;
}

QByteArray writeWithFreshStream(const Serializable &payload)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(kWireStreamVersion);
    payload.serialize(stream);
    return bytes;
}

QByteArray writeWithThreadStream(ReusedStream &writer, const Serializable &payload)
{
    QByteArray &bytes = writer.bytes();
    if (bytes.capacity() == 0)
        bytes.reserve(initialWriteCapacity);
    bytes.resize(0);
    payload.serialize(writer.restart());
    if (bytes.isEmpty())
        return QByteArray(); // as a fresh stream leaves it
    if (bytes.size() > keptWriteCapacity)
        return std::exchange(bytes, QByteArray());
    return QByteArray(bytes.constData(), bytes.size());
}

QDataStream::Status readWithStream(QDataStream &stream, Serializable &payload)
{
    try {
        payload.deserialize(stream);
    } catch (const std::bad_alloc &) {
        // Whatever a peer's bytes ask for, they are a bad payload, not the end of the process.
        throw Exception(WrongDataFormat);
    }
    return stream.status();
}
} // namespace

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
    ReusedStream &writer = threadWriter();
    const ReusedStream::Claim claim(writer);
    return claim.isClaimed() ? writeWithThreadStream(writer, payload) : writeWithFreshStream(payload);
}

void Serializer::deserializeData(const QByteArray &bytes, Serializable &payload)
{
    QDataStream::Status status = QDataStream::Ok;
    ReusedStream &reader = threadReader();
    const ReusedStream::Claim claim(reader);
    if (claim.isClaimed()) {
        reader.bytes() = bytes;
        // The thread lets go of the bytes when the payload is read, also when reading it threw.
        const auto release = qScopeGuard([&reader] { reader.bytes() = QByteArray(); });
        status = readWithStream(reader.restart(), payload);
    } else {
        QDataStream stream(bytes);
        stream.setVersion(kWireStreamVersion);
        status = readWithStream(stream, payload);
    }
    if (status != QDataStream::Ok)
        throw Exception(WrongDataFormat);
}

QByteArray Serializer::bytesOf(const SerializablePtrConst &payload)
{
    return payload ? serializeData(*payload) : QByteArray();
}

} // namespace serialization
} // namespace rpc
} // namespace tiv
