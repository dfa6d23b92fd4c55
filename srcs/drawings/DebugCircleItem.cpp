#include "DebugCircleItem.h"

#include "CircleDebugObject.h"
#include "CirclePictures.h"
#include "DebugDrawingsLayer.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

namespace {

// The shared picture stays alive while a node shows it.
class CircleNode : public QSGNode
{
public:
    explicit CircleNode(QSGImageNode* image) : image(image) { appendChildNode(image); }
    ~CircleNode() override { delete image; }

    QSGImageNode* const image;
    QSharedPointer<QSGTexture> texture;
    CirclePictures::Look look;
};

} // namespace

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
    auto* node = static_cast<CircleNode*>(oldNode);
    if (!node) {
        node = new CircleNode(window()->createImageNode());
        node->image->setFiltering(QSGTexture::Linear);
    }
    const CirclePictures::Look look = CirclePictures::look(width(), m_borderWidth, m_color, m_borderColor);
    if (!node->texture || !(look == node->look)) {
        const QSharedPointer<QSGTexture> texture = layer()->circlePictures().texture(window(), look);
        node->image->setTexture(texture.data());
        node->texture = texture;
        node->look = look;
    }
    node->image->setRect(boundingRect());
    return node;
}
