#pragma once

#include "Path.h"

#include <QPointF>
#include <QVector>

/// One path as a path-network document describes it: plain values, made on any thread.
struct PathRecord
{
    int id = -1;
    Path::PathType pathType = Path::PathType_OneWay;
    /// Already the width that a path takes from it (Path::acceptedCorridorWidth).
    double corridorWidth = Path::defaultCorridorWidth;
    QVector<QPointF> nodes;
};

/// One navigation area of a path-network document: its vertices, at least three.
struct NavAreaRecord
{
    QVector<QPointF> points;
};

/// What the path network and the navigation areas take from one path-network document, within the limits a peer's
/// document is held to: the paths in document order (a later path replaces an earlier one of its id), the areas in
/// document order.
struct PathNetworkDocument
{
    QVector<PathRecord> paths;
    QVector<NavAreaRecord> areas;
};
