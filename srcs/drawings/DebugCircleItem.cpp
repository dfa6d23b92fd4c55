#include "DebugCircleItem.h"

#include "CircleDebugObject.h"
#include "CirclePictures.h"
#include "DebugDrawingsLayer.h"
#include "DrawingPictureNode.h"

#include <QQuickWindow>

DebugCircleItem::DebugCircleItem(CircleDebugObject* circle, DebugDrawingsLayer* layer)
    : DebugDrawingItem(circle, layer)
    , m_circle(circle)
{
    setObjectName(QStringLiteral("debugVisCircle"));
}

void DebugCircleItem::sync()
{
    // The map's scene: 100 pixels a metre, y down; the item is the square about the circle.
    const qreal radius = m_circle->radius();
    setPosition(QPointF(100 * (m_circle->x() - radius), -100 * (m_circle->y() + radius)));
    setSize(QSizeF(200 * radius, 200 * radius));
    m_color = QColor(m_circle->fillColor());
    m_borderColor = QColor(m_circle->color());
    m_borderWidth = 100 * m_circle->lineWidth();
    emit lookChanged();
    update();
}

QSGNode* DebugCircleItem::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    if (!isVisible() || width() <= 0) {
        delete oldNode;
        return nullptr;
    }
    auto* node = static_cast<DrawingPictureNode*>(oldNode);
    if (!node)
        node = new DrawingPictureNode(window());
    const CirclePictures::Look look = CirclePictures::look(width(), m_borderWidth, m_color, m_borderColor);
    if (!node->hasPicture() || !(look == m_shownLook)) {
        node->setPicture(layer()->circlePictures().texture(window(), look));
        m_shownLook = look;
    }
    node->setRect(boundingRect());
    return node;
}
