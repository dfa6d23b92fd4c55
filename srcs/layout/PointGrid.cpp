/*
 * Files point indices in a hash keyed by column and row, so that a search reads only the cells
 * near its target. The constructor fills the hash once and nothing changes it later; cellOf()
 * turns coordinates into cell numbers for filing and searching alike, which is what makes the two
 * agree. Both searches collect indices cell by cell and sort them at the end, as neither cells nor
 * hash come in index order.
 */
#include "PointGrid.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

// Cell numbers stay well inside 64 bits, so that a cell and its neighbours never wrap around.
constexpr double farthestCell = 4503599627370496.0; // 2^52

} // namespace

PointGrid::PointGrid(const QVector<QPointF>& points, double cellSide)
    : m_points(points)
    , m_cellSide(cellSide)
{
    m_cells.reserve(points.size());
    for (int i = 0; i < points.size(); ++i) {
        const QPointF& point = points.at(i);
        if (qIsFinite(point.x()) && qIsFinite(point.y()))
            m_cells[Cell(cellOf(point.x()), cellOf(point.y()))] << i;
    }
}

// Rounds down rather than towards zero: with a cell side of 2, -0.5 falls in cell -1 and 0.5 in
// cell 0. Truncation would put both in cell 0 and make it twice as wide.
qint64 PointGrid::cellOf(double coordinate) const
{
    // Clamping keeps neighbours neighbours: two coordinates less than a cell apart stay at most one cell apart.
    return qint64(qBound(-farthestCell, std::floor(coordinate / m_cellSide), farthestCell));
}

QVector<int> PointGrid::around(const QPointF& p) const
{
    QVector<int> found;
    // Turning NaN or infinity into an integer cell has no useful meaning, so such a place has no
    // neighbours.
    if (!qIsFinite(p.x()) || !qIsFinite(p.y()))
        return found;
    const qint64 column = cellOf(p.x());
    const qint64 row = cellOf(p.y());
    for (qint64 c = column - 1; c <= column + 1; ++c) {
        for (qint64 r = row - 1; r <= row + 1; ++r)
            found << m_cells.value(Cell(c, r));
    }
    std::sort(found.begin(), found.end());
    return found;
}

QVector<int> PointGrid::inside(double left, double top, double right, double bottom) const
{
    QVector<int> found;
    if (qIsNaN(left) || qIsNaN(top) || qIsNaN(right) || qIsNaN(bottom)) {
        // Lists even the points that are not finite, which no cell holds.
        for (int i = 0; i < m_points.size(); ++i)
            found << i;
        return found;
    }
    // Cells on the rim reach beyond the rectangle, so each candidate is still tested exactly. With
    // left greater than right no point passes and the result is empty.
    const auto within = [&](const QPointF& point) {
        return point.x() >= left && point.x() <= right && point.y() >= top && point.y() <= bottom;
    };
    const qint64 firstColumn = cellOf(left);
    const qint64 lastColumn = cellOf(right);
    const qint64 firstRow = cellOf(top);
    const qint64 lastRow = cellOf(bottom);
    // Whichever is fewer: the cells the rectangle covers, or the cells that hold points.
    const double covered = (double(lastColumn) - double(firstColumn) + 1) * (double(lastRow) - double(firstRow) + 1);
    // Counted in double, as the product can exceed 64 bits. A rectangle over 10 by 10 cells counts
    // 100; if only 20 cells hold points, those 20 are walked instead. This also bounds the work
    // for infinite bounds.
    if (covered > m_cells.size()) {
        for (auto cell = m_cells.cbegin(); cell != m_cells.cend(); ++cell) {
            if (cell.key().first < firstColumn || cell.key().first > lastColumn || cell.key().second < firstRow
                || cell.key().second > lastRow)
                continue;
            for (int i : cell.value()) {
                if (within(m_points.at(i)))
                    found << i;
            }
        }
    } else {
        for (qint64 c = firstColumn; c <= lastColumn; ++c) {
            for (qint64 r = firstRow; r <= lastRow; ++r) {
                for (int i : m_cells.value(Cell(c, r))) {
                    if (within(m_points.at(i)))
                        found << i;
                }
            }
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}
