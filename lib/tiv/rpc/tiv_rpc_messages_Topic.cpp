#include "tiv/rpc/tiv_rpc_messages_Topic.h"

#include "tiv/rpc/tiv_rpc_messages_Frame.h"

#include <QtEndian>

namespace tiv {
namespace rpc {
namespace messages {

namespace {
// An IPv4 publisher: the stream's protocol byte 0, the address and the port, both big-endian.
constexpr quint32 ipv4InfoLength = 9;
constexpr char ipv4Protocol = 0;
} // namespace

QByteArray Topic::encode(unsigned int channelId, int infoLength, int valueLength)
{
    const quint32 bodyLength = Frame::topicFixedSize + quint32(infoLength) + quint32(valueLength);
    // Sized once: this runs for every value published.
    QByteArray bytes(Frame::headerSize + int(Frame::topicFixedSize), Qt::Uninitialized);
    bytes[0] = char(MessageType::Topic);
    qToLittleEndian<quint32>(bodyLength, bytes.data() + 1);
    qToLittleEndian<quint32>(channelId, bytes.data() + Frame::headerSize);
    qToLittleEndian<quint32>(quint32(infoLength), bytes.data() + Frame::headerSize + 4);
    return bytes;
}

bool Topic::decode(const QByteArray &body, unsigned int *channelId, ClientInfo *publisher)
{
    const quint32 bodyLength = quint32(body.size());
    if (!Frame::isTopicBodyValid(bodyLength, 0))
        return false;
    const quint32 infoLength = qFromLittleEndian<quint32>(body.constData() + 4);
    if (!Frame::isTopicBodyValid(bodyLength, infoLength))
        return false;

    if (channelId)
        *channelId = qFromLittleEndian<quint32>(body.constData());
    if (!publisher)
        return true;
    if (infoLength == 0) {
        *publisher = ClientInfo(QHostAddress(), -1);
        return true;
    }
    const char *info = body.constData() + Frame::topicFixedSize;
    if (infoLength == ipv4InfoLength && info[0] == ipv4Protocol) {
        // What the server writes for every IPv4 peer, read without a stream: this runs once per value.
        publisher->address = QHostAddress(qFromBigEndian<quint32>(info + 1));
        publisher->port = qFromBigEndian<qint32>(info + 5);
        return true;
    }
    const QByteArray infoBytes = QByteArray::fromRawData(info, int(infoLength));
    QDataStream stream(infoBytes);
    // The name stays: ClientInfo's reader leaves it alone.
    stream >> *publisher;
    return true;
}

} // namespace messages
} // namespace rpc
} // namespace tiv
