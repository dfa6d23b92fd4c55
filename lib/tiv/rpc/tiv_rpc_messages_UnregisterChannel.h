#pragma once

#include <QByteArray>

namespace tiv {
namespace rpc {
namespace messages {

/// Codec of the frame by which a client unsubscribes from a channel: the channel id, big-endian.
class UnregisterChannel
{
public:
    static QByteArray encode(unsigned int channelId);
    /// Takes the body without header; a body shorter than 4 bytes gives 0, later bytes are ignored.
    static unsigned int decode(const QByteArray &body);
};

} // namespace messages
} // namespace rpc
} // namespace tiv
