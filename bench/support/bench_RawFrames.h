#pragma once

#include <QByteArray>
#include <QtGlobal>

class QIODevice;

namespace bench {

/// Frames of the wire's layout (type byte, 32-bit little-endian body length, body) made and read with
/// plain byte handling, for the raw-socket baselines.
class RawFrames
{
public:
    static constexpr int headerSize = 5;
    static constexpr quint8 topicType = 3;
    /// Channel id, publisher-info length and the 9 bytes of an IPv4 publisher, as the server forwards them.
    static constexpr int topicHeadSize = 8 + 9;

    static QByteArray header(quint8 type, quint32 bodyLength);
    /// Everything of a topic frame before the value's content: header, topic head and the content's
    /// 32-bit big-endian length, so that the content follows as a serialized byte array would.
    static QByteArray topicPrefix(int contentSize);
    /// Offset of the value's content in a topic frame's body.
    static constexpr int contentOffsetInBody = topicHeadSize + 4;

    /// Takes one whole frame's body off the device once all of it has arrived; false until then.
    static bool takeFrame(QIODevice *device, QByteArray *body);
};

} // namespace bench
