#pragma once

#include <QDataStream>
#include <QSharedPointer>

namespace tiv {
namespace rpc {
namespace serialization {

class Serializable;
using SerializablePtr = QSharedPointer<Serializable>;
using SerializablePtrConst = QSharedPointer<const Serializable>;

/// Root of every payload: writes itself to and reads itself from a data stream; a bare one is zero bytes.
class Serializable
{
public:
    virtual ~Serializable();

    virtual void serialize(QDataStream &stream) const;
    /// A read failure is left in the stream's status; nothing is thrown.
    virtual void deserialize(QDataStream &stream);

    /// The one bare payload shared by the process: data-less topics, parameterless calls.
    static const SerializablePtr empty;
};

} // namespace serialization
} // namespace rpc
} // namespace tiv
