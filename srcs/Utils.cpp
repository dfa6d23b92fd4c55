/*
 * Defines the search radii and minimum distances, and measures straight-line distance; the point
 * overload passes its coordinates on, so (0, 0) to (3, 4) gives 5 either way.
 */
#include "Utils.h"

#include <QtMath>

const double Utils::pathNodeSearchRadius = 0.5;
const double Utils::goalPoseSearchRadius = 0.5;
const double Utils::stationSearchRadius = 0.5;
const double Utils::minNodeDistance = 0.1;
const double Utils::minPathCorridorWidth = 0.8;

double Utils::distance(double x1, double y1, double x2, double y2)
{
    return qSqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2));
}

double Utils::distance(const QPointF& a, const QPointF& b)
{
    return distance(a.x(), a.y(), b.x(), b.y());
}
