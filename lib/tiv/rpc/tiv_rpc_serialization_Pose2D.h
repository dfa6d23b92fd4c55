#pragma once

#include "tiv/rpc/tiv_rpc_serialization_Serializable.h"

#include <QPointF>

namespace tiv {
namespace rpc {
namespace serialization {

/// A position (two doubles) and an orientation (a float).
class Pose2D : public Serializable
{
public:
    Pose2D() = default;
    Pose2D(const QPointF &position, float orientation);

    void serialize(QDataStream &stream) const override;
    void deserialize(QDataStream &stream) override;

    QPointF position;
    float orientation = 0;
};

} // namespace serialization
} // namespace rpc
} // namespace tiv
