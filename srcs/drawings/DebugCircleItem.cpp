/*
 * Places a circle drawing as a square item and shows it with a shared picture. sync copies the
 * drawing's values into the item and asks for a repaint; updatePaintNode then works from those
 * copies and fetches a texture only when the look has changed.
 */
#include "DebugCircleItem.h"

#include "CircleDebugObject.h"
#include "CirclePictures.h"
#include "DebugDrawingsLayer.h"
#include "DrawingPictureNode.h"
#include "MapScene.h"

#include <QQuickWindow>

DebugCircleItem::DebugCircleItem(CircleDebugObject* circle, DebugDrawingsLayer* layer)
    : DebugDrawingItem(circle, layer)
    , m_circle(circle)
{
    setObjectName(QStringLiteral("debugVisCircle"));
}

QRectF DebugCircleItem::rectOf(const CircleDebugObject& circle)
{
    const qreal radius = circle.radius();
    // The rectangle's top left corner comes from the map point at x - radius and y + radius: the
    // largest y is the top edge.
    return QRectF(MapScene::point(circle.x() - radius, circle.y() + radius),
                  QSizeF(2 * radius, 2 * radius) * MapScene::pixelsPerMetre);
}

void DebugCircleItem::sync()
{
    const QRectF rect = rectOf(*m_circle);
    setPosition(rect.topLeft());
    setSize(rect.size());
    m_color = QColor(m_circle->fillColor());
    m_borderColor = QColor(m_circle->color());
    m_borderWidth = MapScene::pixelsPerMetre * m_circle->lineWidth();
    emit lookChanged();
    update();
}

QSGNode* DebugCircleItem::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    // The old node must be deleted here, as returning null alone would leave it to leak.
    if (!isVisible() || width() <= 0) {
        delete oldNode;
        return nullptr;
    }
    auto* node = static_cast<DrawingPictureNode*>(oldNode);
    if (!node)
        node = new DrawingPictureNode(window());
    const CirclePictures::Look look = CirclePictures::look(width(), m_borderWidth, m_color, m_borderColor);
    // Comparing looks is not enough: after the item was hidden, a new node has no picture although
    // m_shownLook still holds the old look.
    if (!node->hasPicture() || !(look == m_shownLook)) {
        node->setPicture(layer()->circlePictures().texture(window(), look));
        m_shownLook = look;
    }
    node->setRect(boundingRect());
    return node;
}
