#pragma once

#include "tiv/rpc/tiv_rpc_serialization_Serializable.h"

#include <QString>

namespace tiv {
namespace rpc {
namespace serialization {

/// Notice that a topic's new value lies in a shared-memory segment (sent on the topic's local twin).
class LocalTopic : public Serializable
{
public:
    LocalTopic() = default;
    LocalTopic(bool flag, unsigned int serialNumber, const QString &key, int size);

    void serialize(QDataStream &stream) const override;
    void deserialize(QDataStream &stream) override;

    /// Publishers write true; no reader consults it.
    bool flag = false;
    /// The publisher's running count of values written to the segment; the first carries 1.
    quint32 serialNumber = 0xFFFFFFFF;
    QString key;
    /// Payload bytes the publisher wrote behind the segment's size word.
    qint32 size = 0;
};

} // namespace serialization
} // namespace rpc
} // namespace tiv
