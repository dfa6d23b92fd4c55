/*
 * Draws the corridor handles of a line layer's visible lines and turns a drag on one into a new
 * corridor width for its path. Drawing and hit testing both go through shownLines() and
 * handleRect(), so that the mouse finds a handle where its picture stands. A press keeps the line,
 * its thickness and the pointer's height, which the moves then work from until the release or the
 * loss of the grab. The path's new width reaches the line, whose layer reports it through
 * linesChanged, and that repaints the handles.
 */
#include "PathLineHandles.h"

#include "MapPictures.h"
#include "MapScene.h"
#include "Path.h"
#include "PathLineItem.h"
#include "PathLineLayer.h"

#include <QImage>
#include <QMatrix4x4>
#include <QMouseEvent>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTransformNode>
#include <QTransform>

namespace {

// Translucent by its picture, like the bars, so that all handles are drawn in one go.
QImage handlePicture()
{
    const QImage arrow(QStringLiteral(":/adjustwidth"));
    QImage picture(arrow.size(), QImage::Format_ARGB32_Premultiplied);
    // A QImage made from a size starts with undefined pixels, which would show through around the
    // arrow.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setOpacity(PathLineItem::lineOpacity);
    painter.drawImage(0, 0, arrow);
    return picture;
}

} // namespace

PathLineHandles::PathLineHandles(QQuickItem* parent)
    : ShownContentItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
}

void PathLineHandles::setLineLayer(PathLineLayer* layer)
{
    if (layer == m_lineLayer)
        return;
    if (m_lineLayer)
        disconnect(m_lineLayer, nullptr, this, nullptr);
    m_lineLayer = layer;
    if (layer) {
        // Changes in the set that this item does not show need no repaint.
        connect(layer, &PathLineLayer::linesChanged, this, [this](bool live) {
            if (live == m_live)
                update();
        });
        connect(layer, &PathLineLayer::liveLayerChanged, this, &QQuickItem::update);
    }
    update();
    emit lineLayerChanged();
}

void PathLineHandles::setLive(bool live)
{
    if (live == m_live)
        return;
    m_live = live;
    update();
    emit liveChanged();
}

QRectF PathLineHandles::handleRect(const PathLineItem& line)
{
    // The bar's upper edge is y = 0 in its frame, so the square straddles it: a bar 200 long has
    // its handle from x 75 to 125 and y -25 to 25.
    return QRectF(line.width() / 2 - side / 2, -side / 2, side, side);
}

QList<PathLineItem*> PathLineHandles::shownLines() const
{
    QList<PathLineItem*> lines;
    // The layer reparents a line when it turns live or comes to rest, so the children of one item
    // make up one set.
    QQuickItem* drawing = !m_lineLayer ? nullptr : m_live ? m_lineLayer->liveLayer() : m_lineLayer.data();
    if (!drawing)
        return lines;
    for (QQuickItem* child : drawing->childItems()) {
        auto* line = qobject_cast<PathLineItem*>(child);
        if (line && line->isVisible())
            lines << line;
    }
    return lines;
}

PathLineItem* PathLineHandles::lineAt(const QPointF& point) const
{
    const QList<PathLineItem*> lines = shownLines();
    // The handle drawn last lies on top.
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        // Mapped into the line's turned frame, the point can be tested against an upright square.
        if (handleRect(**line).contains((*line)->mapFromItem(this, point)))
            return *line;
    }
    return nullptr;
}

bool PathLineHandles::contains(const QPointF& point) const
{
    return lineAt(point) != nullptr;
}

void PathLineHandles::draw(QSGNode& root) const
{
    QSGTexture* picture = MapPictures::of(window()).texture(QStringLiteral("pathLineHandle"), handlePicture);
    for (PathLineItem* line : shownLines()) {
        auto* turn = new QSGTransformNode;
        // The line's own frame in this item's.
        turn->setMatrix(QMatrix4x4(line->itemTransform(const_cast<PathLineHandles*>(this), nullptr)));
        turn->appendChildNode(imageNode(picture, handleRect(*line)));
        root.appendChildNode(turn);
    }
}

void PathLineHandles::mousePressEvent(QMouseEvent* event)
{
    m_pressed = lineAt(event->localPos());
    if (!m_pressed) {
        event->ignore();
        return;
    }
    m_pressThickness = m_pressed->height();
    m_pressY = m_pressed->mapFromItem(this, event->localPos()).y();
    // Accepting grabs the mouse, so moves arrive here even once the pointer has left the square.
    event->accept();
}

void PathLineHandles::mouseMoveEvent(QMouseEvent* event)
{
    // A line taken off the map is deleted only after the next frame, and its nodes may be gone already.
    if (m_pressed && !m_pressed->parentItem())
        m_pressed.clear();
    if (!m_pressed)
        return;
    // Measured in the bar's frame as it is now: the handle stays on the widened bar's upper edge.
    const qreal y = m_pressed->mapFromItem(this, event->localPos()).y();
    m_pressed->path()->setCorridorWidth((m_pressThickness + m_pressY - y) / MapScene::pixelsPerMetre);
}

void PathLineHandles::mouseReleaseEvent(QMouseEvent*)
{
    m_pressed.clear();
}

void PathLineHandles::mouseUngrabEvent()
{
    // When the grab is taken away in mid-drag, no release follows to end it.
    m_pressed.clear();
}
