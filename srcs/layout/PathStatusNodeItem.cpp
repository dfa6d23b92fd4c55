/*
 * Shows one status point as an item whose position is the point's place in the scene. showPoint()
 * copies place and colour from the point data, and only a new colour asks for a repaint. On the
 * repaint, updatePaintNode() keeps a single image node and gives it the picture for the present
 * colour, which squarePicture() paints.
 */
#include "PathStatusNodeItem.h"

#include "MapPictures.h"
#include "MapScene.h"
#include "PathStatusData.h"
#include "PathStatusLayer.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>

#include <array>

namespace {

constexpr qreal cornerRadius = 10;
constexpr qreal squareOpacity = 0.5;
// The picture is drawn at twice its scene size, so that its corners stay round when zoomed in.
constexpr int detail = 2;

// Outside 0 to 3 the result is an invalid colour, which showPoint() takes as "keep the old one": a
// first status of 4 leaves the square black.
QColor statusColor(int status)
{
    static const std::array<QColor, 4> colors{QColor(0xd3, 0xd3, 0xd3), QColor(Qt::red), QColor(0, 0x80, 0),
                                              QColor(Qt::yellow)};
    return status >= 0 && status < int(colors.size()) ? colors.at(size_t(status)) : QColor();
}

QImage squarePicture(const QColor& color)
{
    const int size = int(PathStatusNodeItem::side) * detail;
    QImage picture(size, size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.setOpacity(squareOpacity);
    painter.drawRoundedRect(QRectF(0, 0, size, size), cornerRadius * detail, cornerRadius * detail);
    return picture;
}

} // namespace

PathStatusNodeItem::PathStatusNodeItem(PathStatusData* point, PathStatusLayer* layer)
    : QQuickItem(layer)
    , m_point(point)
    , m_layer(layer)
{
    setObjectName(QStringLiteral("pathStatusNode"));
    setFlag(ItemHasContents);
    setSize(QSizeF(side, side));
    showPoint();
}

void PathStatusNodeItem::showPoint()
{
    setPosition(MapScene::point(m_point->x(), m_point->y()));
    m_layer->place(this);
    const QColor color = statusColor(m_point->status());
    // A move alone needs no repaint, since the scene graph moves the node with the item.
    if (color.isValid() && color != m_color) {
        m_color = color;
        QQuickItem::update();
        emit colorChanged();
    }
}

QSGNode* PathStatusNodeItem::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    auto* square = static_cast<QSGImageNode*>(oldNode);
    if (!square) {
        square = window()->createImageNode();
        square->setFiltering(QSGTexture::Linear);
        // Centred on the item's origin, from -15 to 15, so that the item's position is the
        // square's middle.
        square->setRect(QRectF(-side / 2, -side / 2, side, side));
    }
    // Set on each repaint, because the node outlives a colour change. The key carries the colour's
    // name, so two colours never ask for the same picture.
    square->setTexture(MapPictures::of(window()).texture(QStringLiteral("statusSquare") + m_color.name(),
                                                         [this] { return squarePicture(m_color); }));
    return square;
}
