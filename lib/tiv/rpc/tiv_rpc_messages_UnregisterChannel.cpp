/*
 * Builds and reads the same four-byte body as RegisterChannel through the same Frame helpers, so
 * only the type byte, 5 instead of 4, tells the two frames apart.
 */
#include "tiv/rpc/tiv_rpc_messages_UnregisterChannel.h"

#include "tiv/rpc/tiv_rpc_messages_Frame.h"

namespace tiv {
namespace rpc {
namespace messages {

QByteArray UnregisterChannel::encode(unsigned int channelId)
{
    return Frame::streamed(MessageType::UnregisterChannel, [channelId](QDataStream &stream) { stream << quint32(channelId); });
}

unsigned int UnregisterChannel::decode(const QByteArray &body)
{
    return Frame::streamedChannelId(body);
}

} // namespace messages
} // namespace rpc
} // namespace tiv
