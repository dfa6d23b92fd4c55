#pragma once

#include <QHash>
#include <QPair>
#include <QPointF>
#include <QVector>

/// Points filed by square cell of their position, so that the points near a place or inside a rectangle are found
/// without looking at all of them. Points are named by their index in the list the grid was made from.
class PointGrid
{
public:
    PointGrid() = default;
    /// Points that are not finite are left out: they are never near anything nor inside any area.
    PointGrid(const QVector<QPointF>& points, double cellSide);

    /// The indices of the points in the cell of `p` and the eight around it, ascending: every point less than one
    /// cell side from `p` is among them.
    QVector<int> around(const QPointF& p) const;
    /// The indices of the points inside or on the edge of the rectangle, ascending. A rectangle with a bound that is
    /// not a number names every point, so that the caller's own test decides.
    QVector<int> inside(double left, double top, double right, double bottom) const;

private:
    using Cell = QPair<qint64, qint64>;
    qint64 cellOf(double coordinate) const;

    QVector<QPointF> m_points;
    double m_cellSide = 1;
    QHash<Cell, QVector<int>> m_cells;
};
