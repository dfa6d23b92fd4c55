/*
 * Sends a channel id as a four-byte streamed body, nine bytes with the header; decode gives 0 for
 * a short body, the same as for a real id of 0.
 */
#include "tiv/rpc/tiv_rpc_messages_RegisterChannel.h"

#include "tiv/rpc/tiv_rpc_messages_Frame.h"

namespace tiv {
namespace rpc {
namespace messages {

QByteArray RegisterChannel::encode(unsigned int channelId)
{
    return Frame::streamed(MessageType::RegisterChannel, [channelId](QDataStream &stream) { stream << quint32(channelId); });
}

unsigned int RegisterChannel::decode(const QByteArray &body)
{
    return Frame::streamedChannelId(body);
}

} // namespace messages
} // namespace rpc
} // namespace tiv
