/*
 * Applies the whole displacement once it is longer than the threshold: 0.03 gives no position,
 * 0.06 moves by the full 0.06.
 */
#include "DragRule.h"

#include <QtMath>

std::optional<QPointF> DragRule::dragged(QPointF start, QPointF displacement)
{
    if (qSqrt(QPointF::dotProduct(displacement, displacement)) <= threshold)
        return std::nullopt;
    return start + displacement;
}

QVariant DragRule::draggedPosition(QPointF start, double dxMetres, double dyMetres) const
{
    const std::optional<QPointF> position = dragged(start, QPointF(dxMetres, dyMetres));
    // QML sees this as null; an empty QVariant would arrive as undefined.
    return position ? QVariant(*position) : QVariant::fromValue(nullptr);
}
