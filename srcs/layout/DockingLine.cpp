/*
 * Draws a bar between two points as a level rectangle that the item turns about its centre.
 * setLine() sets position, width and rotation, and updatePaintNode() creates the node once and
 * then only resizes it. The item starts hidden, so its user has to show it.
 */
#include "DockingLine.h"

#include <QQuickWindow>
#include <QSGRectangleNode>
#include <QtMath>

#include <cmath>

namespace {

constexpr qreal thickness = 10;

} // namespace

DockingLine::DockingLine(QQuickItem* layer)
    : QQuickItem(layer)
{
    setObjectName(QStringLiteral("dockingLine"));
    setFlag(ItemHasContents);
    setZ(-1);
    setOpacity(0.5);
    setHeight(thickness);
    setVisible(false);
}

void DockingLine::setLine(QPointF from, QPointF to)
{
    const QPointF along = to - from;
    // From (0, 0) to (0, 100) the length is 100, the position (-50, 45) and the rotation 90
    // degrees.
    const qreal length = std::hypot(along.x(), along.y());
    const QPointF middle = (from + to) / 2;
    // Turned about its centre, the middle of the two points.
    setPosition(QPointF(middle.x() - length / 2, middle.y() - thickness / 2));
    // Moving and turning are done by the item's transform; only a new length needs the node's
    // rectangle set again.
    if (!qFuzzyCompare(width(), length)) {
        setWidth(length);
        update();
    }
    setRotation(qRadiansToDegrees(std::atan2(along.y(), along.x())));
}

QSGNode* DockingLine::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    auto* bar = static_cast<QSGRectangleNode*>(oldNode);
    if (!bar) {
        bar = window()->createRectangleNode();
        bar->setColor(color());
    }
    bar->setRect(QRectF(0, 0, width(), height()));
    return bar;
}
