#pragma once

#include <QColor>
#include <QQuickItem>

/// The bar from a station's pose point to the centre of its docking goal pose, half transparent, in the
/// stations' layer below their markers.
class DockingLine : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color CONSTANT)
public:
    explicit DockingLine(QQuickItem* layer);

    QColor color() const { return QColor(0, 255, 0); }
    /// Lays the bar from `from` to `to`, in the layer's coordinates.
    void setLine(QPointF from, QPointF to);

protected:
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*) override;
};
