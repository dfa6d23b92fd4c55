#pragma once

#include <QObject>
#include <QPointF>

/// Geometry helpers and the distances that decide when layout objects meet.
class Utils : public QObject
{
    Q_OBJECT
public:
    static double distance(double x1, double y1, double x2, double y2);
    static double distance(const QPointF& a, const QPointF& b);

    static const double pathNodeSearchRadius;
    static const double goalPoseSearchRadius;
    static const double stationSearchRadius;
    static const double minNodeDistance;
    static const double minPathCorridorWidth;
};
