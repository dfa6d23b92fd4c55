#pragma once

#include "tiv/rpc/tiv_rpc_messages_MessageType.h"

#include <QByteArray>
#include <QDataStream>

namespace tiv {
namespace rpc {
namespace messages {

/// Frame layout, the helpers the codecs build and read bodies with, and the limits a reader
/// applies to frames from a peer before it trusts them.
class Frame
{
public:
    /// Type byte plus the 32-bit little-endian body length.
    static constexpr int headerSize = 5;
    /// Channel id and publisher-info length that open every topic body.
    static constexpr quint32 topicFixedSize = 8;
    static constexpr quint32 defaultMaxBodyLength = 256u * 1024u * 1024u;
    /// Lengths from here on are refused whatever the setting: they do not fit a signed int.
    static constexpr quint32 hardBodyLengthLimit = 0x80000000u;

    /// Body length from the 5 header bytes at `header`.
    static quint32 bodyLength(const char *header);

    /// Process-wide; readers in every thread see the latest value.
    static quint32 maxBodyLength();
    static void setMaxBodyLength(quint32 length);

    /// Whether a reader may wait for a body of this length: below 2^31 and not above the maximum.
    static bool isBodyLengthAcceptable(quint32 length);

    /// Whether a topic body can hold its fixed part and the publisher info it announces.
    /// With infoLength 0 it checks only the fixed part, so a reader can test a topic header
    /// before it reads the info length.
    static bool isTopicBodyValid(quint32 bodyLength, quint32 infoLength);

    /// Stream version of the bodies written through a QDataStream (they are big-endian).
    static constexpr int bodyStreamVersion = QDataStream::Qt_4_5;

    /// The 5 header bytes of a frame.
    static QByteArray header(MessageType type, quint32 bodyLength);

    /// A whole frame whose body `writeBody` writes to a stream of the body version.
    template <typename WriteBody>
    static QByteArray streamed(MessageType type, WriteBody writeBody)
    {
        QByteArray frame(headerSize, '\0');
        frame[0] = char(type);
        {
            QDataStream stream(&frame, QIODevice::Append);
            stream.setVersion(bodyStreamVersion);
            writeBody(stream);
        }
        writeBodyLength(&frame);
        return frame;
    }

    /// Reads the fields of a streamed body in order; false when a field does not decode or
    /// bytes remain after the last one.
    template <typename... Fields>
    static bool readStreamed(const QByteArray &body, Fields &...fields)
    {
        QDataStream stream(body);
        stream.setVersion(bodyStreamVersion);
        bool ok = true;
        ((ok = ok && (stream >> fields, stream.status() == QDataStream::Ok)), ...);
        return ok && stream.atEnd();
    }

    /// The big-endian channel id that opens a (un)subscribe body; 0 when fewer than 4 bytes are given.
    static quint32 streamedChannelId(const QByteArray &body);

private:
    static void writeBodyLength(QByteArray *frame);
};

} // namespace messages
} // namespace rpc
} // namespace tiv
