#pragma once

#include <QPointF>

/// The map's scene, in which every map item is placed: 100 pixels to the metre of the hall, its y axis pointing
/// down where the hall's points up.
namespace MapScene {

constexpr qreal pixelsPerMetre = 100;

/// Where the point (`x`, `y`) of the hall, in metres, lies in the scene.
inline QPointF point(qreal x, qreal y)
{
    return QPointF(pixelsPerMetre * x, -pixelsPerMetre * y);
}

inline QPointF point(QPointF metres)
{
    return point(metres.x(), metres.y());
}

/// The hall's displacement, in metres, that a displacement in the scene shows.
inline QPointF hallDisplacement(QPointF scene)
{
    return QPointF(scene.x() / pixelsPerMetre, -scene.y() / pixelsPerMetre);
}

} // namespace MapScene
