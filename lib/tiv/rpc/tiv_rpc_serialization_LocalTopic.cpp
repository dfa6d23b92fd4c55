/*
 * Streams four fields in an order that both methods must share, since nothing on the wire names
 * them.
 */
#include "tiv/rpc/tiv_rpc_serialization_LocalTopic.h"

namespace tiv {
namespace rpc {
namespace serialization {

LocalTopic::LocalTopic(bool flag, unsigned int serialNumber, const QString &key, int size)
    : flag(flag)
    , serialNumber(serialNumber)
    , key(key)
    , size(size)
{
}

void LocalTopic::serialize(QDataStream &stream) const
{
    stream << flag << serialNumber << key << size;
}

void LocalTopic::deserialize(QDataStream &stream)
{
    stream >> flag;
    // Each read waits for the one before it: if serialNumber is cut short, key and size keep their
    // values, where QDataStream would otherwise clear them.
    if (stream.status() == QDataStream::Ok)
        stream >> serialNumber;
    if (stream.status() == QDataStream::Ok)
        stream >> key;
    if (stream.status() == QDataStream::Ok)
        stream >> size;
}

} // namespace serialization
} // namespace rpc
} // namespace tiv
