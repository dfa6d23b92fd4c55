#pragma once

#include <QObject>
#include <QPointF>
#include <QString>

/// Geometry helpers and search radii of the layout editors, and a way to show a file in the desktop's file browser.
class Utils : public QObject
{
    Q_OBJECT
public:
    explicit Utils(QObject* parent = nullptr);
    ~Utils() override;

    static Utils* _impl;

    // Metres.
    static const double pathNodeSearchRadius;
    static const double goalPoseSearchRadius;
    static const double stationSearchRadius;
    static const double minNodeDistance;
    static const double minPathCorridorWidth;

    static double distance(double x1, double y1, double x2, double y2);
    static double distance(const QPointF& a, const QPointF& b);

    /// Opens the folder that holds `path`, or `path` itself when it is a folder.
    Q_INVOKABLE void showInFolder(QString path);
};
