/*
 * Gives the base payload empty read and write bodies, so a bare one adds no bytes to a stream and
 * takes none from it.
 */
#include "tiv/rpc/tiv_rpc_serialization_Serializable.h"

namespace tiv {
namespace rpc {
namespace serialization {

const SerializablePtr Serializable::empty = SerializablePtr::create();

Serializable::~Serializable() = default;

void Serializable::serialize(QDataStream &) const
{
}

void Serializable::deserialize(QDataStream &)
{
}

} // namespace serialization
} // namespace rpc
} // namespace tiv
