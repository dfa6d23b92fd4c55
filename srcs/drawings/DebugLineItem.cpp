/*
 * Shows a line drawing as a rectangle node turned about the item's centre. rectOf gives the
 * unturned bar, which sync applies along with the angle and colour; updatePaintNode then draws the
 * bar in the item's own coordinates.
 */
#include "DebugLineItem.h"

#include "LineDebugObject.h"
#include "MapScene.h"

#include <QQuickWindow>
#include <QSGRectangleNode>
#include <QtMath>

#include <cmath>

DebugLineItem::DebugLineItem(LineDebugObject* line, DebugDrawingsLayer* layer)
    : DebugDrawingItem(line, layer)
    , m_line(line)
{
    setObjectName(QStringLiteral("debugVisLine"));
}

QRectF DebugLineItem::rectOf(const LineDebugObject& line)
{
    const QPointF from = MapScene::point(line.x0(), line.y0());
    const QPointF to = MapScene::point(line.x1(), line.y1());
    const QPointF along = to - from;
    const qreal length = std::hypot(along.x(), along.y());
    const qreal thickness = MapScene::pixelsPerMetre * line.width();
    const QPointF centre = (from + to) / 2;
    // The bar lies level about the line's midpoint: scene points (0, 0) and (30, 40) with
    // thickness 10 give length 50, centre (15, 20) and a rectangle of 50 by 10 at (-10, 15).
    return QRectF(centre - QPointF(length / 2, thickness / 2), QSizeF(length, thickness));
}

void DebugLineItem::sync()
{
    const QRectF rect = rectOf(*m_line);
    setSize(rect.size());
    setPosition(rect.topLeft());
    const QPointF along = MapScene::point(m_line->x1(), m_line->y1()) - MapScene::point(m_line->x0(), m_line->y0());
    // The angle is taken between scene points, not map points, so it fits the item's coordinates;
    // for a step of (30, 40) it is about 53 degrees.
    setRotation(qRadiansToDegrees(std::atan2(along.y(), along.x())));
    const QColor color(m_line->color());
    if (color != m_color) {
        m_color = color;
        emit colorChanged();
    }
    update();
}

QSGNode* DebugLineItem::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    // A line whose two ends coincide has length 0 and so gets no node.
    if (!isVisible() || width() <= 0 || height() <= 0) {
        delete oldNode;
        return nullptr;
    }
    auto* bar = static_cast<QSGRectangleNode*>(oldNode);
    if (!bar)
        bar = window()->createRectangleNode();
    bar->setRect(boundingRect());
    bar->setColor(m_color);
    return bar;
}
