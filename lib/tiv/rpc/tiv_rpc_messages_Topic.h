#pragma once

#include "tiv/rpc/tiv_rpc_ClientInfo.h"

#include <QByteArray>

namespace tiv {
namespace rpc {
namespace messages {

/// Codec of the topic frame: little-endian channel id and publisher-info length, publisher info, value.
class Topic
{
public:
    /// Only the first 13 bytes (header, channel id, info length): the sender writes the
    /// publisher info and the value after them as pieces of their own.
    static QByteArray encode(unsigned int channelId, int infoLength, int valueLength);

    /// Channel id and, when `publisher` is given, the publisher from a topic body; the value that
    /// follows at 8 + info length is left to the caller. False, with nothing read, for a body
    /// that cannot hold its fixed part or the info it announces.
    static bool decode(const QByteArray &body, unsigned int *channelId, ClientInfo *publisher);
};

} // namespace messages
} // namespace rpc
} // namespace tiv
