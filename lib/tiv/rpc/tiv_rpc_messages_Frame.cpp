/*
 * Builds and reads the five-byte header of a frame and applies the length limits to what arrives.
 * The header's length is little-endian, while streamed bodies keep QDataStream's big-endian form.
 * The maximum body length is a single atomic that threads share without a lock.
 */
#include "tiv/rpc/tiv_rpc_messages_Frame.h"

#include <QtEndian>
#include <atomic>

namespace tiv {
namespace rpc {
namespace messages {

namespace {
std::atomic<quint32> s_maxBodyLength{Frame::defaultMaxBodyLength};
}

quint32 Frame::bodyLength(const char *header)
{
    return qFromLittleEndian<quint32>(header + 1);
}

quint32 Frame::maxBodyLength()
{
    return s_maxBodyLength.load(std::memory_order_relaxed);
}

void Frame::setMaxBodyLength(quint32 length)
{
    s_maxBodyLength.store(length, std::memory_order_relaxed);
}

bool Frame::isBodyLengthAcceptable(quint32 length)
{
    // The fixed limit is tested as well because setMaxBodyLength accepts any value, even
    // 0xFFFFFFFF.
    return length < hardBodyLengthLimit && length <= maxBodyLength();
}

bool Frame::isTopicBodyValid(quint32 bodyLength, quint32 infoLength)
{
    // The first test keeps the unsigned subtraction from wrapping: for a body of 5 bytes, 5 - 8
    // would give 4294967293 and nearly any info length would pass.
    return bodyLength >= topicFixedSize && infoLength <= bodyLength - topicFixedSize;
}

QByteArray Frame::header(MessageType type, quint32 bodyLength)
{
    QByteArray bytes(headerSize, '\0');
    bytes[0] = char(type);
    qToLittleEndian<quint32>(bodyLength, bytes.data() + 1);
    return bytes;
}

quint32 Frame::streamedChannelId(const QByteArray &body)
{
    QDataStream stream(body);
    stream.setVersion(bodyStreamVersion);
    quint32 channelId = 0;
    stream >> channelId;
    return channelId;
}

void Frame::writeBodyLength(QByteArray *frame)
{
    // streamed() learns the length only after the body is written, so it is filled in last: a
    // frame of 9 bytes gets 4.
    qToLittleEndian<quint32>(quint32(frame->size() - headerSize), frame->data() + 1);
}

} // namespace messages
} // namespace rpc
} // namespace tiv
