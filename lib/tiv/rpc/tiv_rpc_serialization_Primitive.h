#pragma once

#include "tiv/rpc/tiv_rpc_serialization_Serializable.h"
#include "tiv/rpc/tiv_rpc_serialization_StreamRead.h"

namespace tiv {
namespace rpc {
namespace serialization {

/// A payload of one value of T, in the data-stream form of T; the owner uses `value` directly.
template <typename T>
class Primitive : public Serializable
{
public:
    Primitive()
        : value()
    {
    }
    Primitive(const T &value)
        : value(value)
    {
    }

    void serialize(QDataStream &stream) const override { stream << value; }
    // Containers are read element by element, so a peer's count cannot make us allocate.
    void deserialize(QDataStream &stream) override { readValue(stream, value); }

    T value;
};

} // namespace serialization
} // namespace rpc
} // namespace tiv
