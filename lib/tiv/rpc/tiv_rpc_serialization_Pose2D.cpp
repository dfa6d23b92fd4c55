/*
 * Streams the position before the orientation; a short read shows only in the stream's status.
 */
#include "tiv/rpc/tiv_rpc_serialization_Pose2D.h"

namespace tiv {
namespace rpc {
namespace serialization {

Pose2D::Pose2D(const QPointF &position, float orientation)
    : position(position)
    , orientation(orientation)
{
}

void Pose2D::serialize(QDataStream &stream) const
{
    // The stream's version and byte order shape these bytes, so both ends must set them alike.
    stream << position << orientation;
}

void Pose2D::deserialize(QDataStream &stream)
{
    stream >> position >> orientation;
}

} // namespace serialization
} // namespace rpc
} // namespace tiv
