#include "PathLineItem.h"

#include "MapPictures.h"
#include "MapScene.h"
#include "Path.h"
#include "PathLineLayer.h"
#include "PathNode.h"
#include "ShapePicture.h"

#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace {

constexpr qreal plainThickness = 20;
// The strip leaves this much of the bar free at either end.
constexpr qreal stripInset = 20;
constexpr qreal plainStripHeight = 20;
constexpr qreal corridorStripHeight = 80;
// The bar's ends are halves of a disc of this diameter, its middle a column of the disc's centre.
constexpr int discSize = 64;
// A strip picture holds about this many pixels of repeated arrows; longer strips are drawn in several pieces.
constexpr int stripPictureLength = 2000;
// No hall needs more pieces than this; a longer strip (a node far off) stretches each piece over an equal share,
// so that its nodes stay few whatever its length.
constexpr int maxStripPieces = 256;
// The arrows' share of the strip's height.
constexpr qreal stripArrowHeight = 0.8;

QImage discPicture(const QColor& color)
{
    return shapePicture(discSize, color, PathLineItem::lineOpacity,
                        [](QPainter& painter, const QRectF& whole) { painter.drawEllipse(whole); });
}

// The rows of `pattern` that hold something, run by run: one run for each arrow of a strip pattern.
QVector<QPair<int, int>> drawnRows(const QImage& pattern)
{
    const QImage image = pattern.convertToFormat(QImage::Format_ARGB32);
    QVector<QPair<int, int>> runs;
    bool inRun = false;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const bool drawn = std::any_of(row, row + image.width(), [](QRgb pixel) { return qAlpha(pixel) > 0; });
        if (drawn && !inRun)
            runs.append({y, 0});
        if (drawn)
            runs.last().second = y + 1;
        inRun = drawn;
    }
    return runs;
}

// The arrows of the pattern side by side along the strip, each scaled to fill most of the strip's height, so that
// the direction shows on a plain bar as well as on a corridor. The picture holds whole rounds of the arrows, about
// stripPictureLength pixels of them.
QImage stripPicture(const QString& resource, int height)
{
    const QImage pattern(QLatin1Char(':') + resource);
    const QVector<QPair<int, int>> arrows = drawnRows(pattern);
    if (arrows.isEmpty()) {
        QImage empty(stripPictureLength, height, QImage::Format_ARGB32_Premultiplied);
        empty.fill(Qt::transparent);
        return empty;
    }
    const qreal scale = height * stripArrowHeight / (arrows.first().second - arrows.first().first);
    const int arrowWidth = std::max(1, qRound(pattern.width() * scale));
    const int cellWidth = 2 * arrowWidth;
    const int period = cellWidth * arrows.size();
    const int length = std::max(1, stripPictureLength / period) * period;
    QImage picture(length, height, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setOpacity(PathLineItem::lineOpacity);
    for (int i = 0; i < arrows.size(); ++i) {
        const auto& [top, bottom] = arrows.at(i);
        const QImage arrow = pattern.copy(0, top, pattern.width(), bottom - top)
                                 .scaled(arrowWidth, qRound((bottom - top) * scale), Qt::IgnoreAspectRatio,
                                         Qt::SmoothTransformation);
        for (int x = i * cellWidth + arrowWidth / 2; x < length; x += period)
            painter.drawImage(x, (height - arrow.height()) / 2, arrow);
    }
    return picture;
}

QString stripResource(int pathType)
{
    static const std::array<const char*, 3> names{"oneway", "twoway", "onewayexpress"};
    return pathType >= 0 && pathType < int(names.size()) ? QString::fromLatin1(names.at(size_t(pathType)))
                                                         : QString();
}

} // namespace

PathLineItem::PathLineItem(PathNode* n0, PathNode* n1, PathLineLayer& layer)
    : ShownContentItem(&layer)
    , m_n0(n0)
    , m_n1(n1)
    , m_layer(layer)
{
    setObjectName(QStringLiteral("line"));
    n0->watch(this);
    n1->watch(this);
    n1->setHasLineElement(true);
    place();
}

PathLineItem::~PathLineItem()
{
    stopWatching();
}

void PathLineItem::stopWatching()
{
    if (!std::exchange(m_watching, false))
        return;
    m_n0->unwatch(this);
    m_n1->unwatch(this);
}

void PathLineItem::nodeChanged(PathNode& node, Change change)
{
    switch (change) {
    case Change::Position: place(); break;
    // Both nodes tell of their path's changes; the line hears them once.
    case Change::CorridorWidth:
        if (&node == m_n0)
            place();
        break;
    case Change::PathType:
        if (&node == m_n0)
            update();
        break;
    case Change::Id: update(); break;
    }
}

void PathLineItem::nodeRemoved(PathNode& node)
{
    // The end node may take a line from another predecessor once this one's start goes.
    if (&node == m_n0)
        m_n1->setHasLineElement(false);
    stopWatching();
    m_layer.removeLine(*this);
}

Path* PathLineItem::path() const
{
    return m_n1->path();
}

void PathLineItem::setLive(bool live)
{
    if (live == m_live)
        return;
    m_live = live;
    emit liveChanged();
}

QRectF PathLineItem::stripRect() const
{
    const qreal stripHeight = m_layer.corridorShown() ? corridorStripHeight : plainStripHeight;
    return QRectF(stripInset, (height() - stripHeight) / 2, std::max(0.0, width() - 2 * stripInset), stripHeight);
}

void PathLineItem::place()
{
    const QPointF start = MapScene::point(m_n0->position()), end = MapScene::point(m_n1->position());
    const qreal thickness =
        m_layer.corridorShown() ? MapScene::pixelsPerMetre * path()->corridorWidth() : plainThickness;
    const qreal length = std::hypot(end.x() - start.x(), end.y() - start.y());
    const QPointF middle = (start + end) / 2;
    setSize(QSizeF(length, thickness));
    setPosition(QPointF(middle.x() - length / 2, middle.y() - thickness / 2));
    setRotation(std::atan2(end.y() - start.y(), end.x() - start.x()) * 180 / M_PI);
    m_layer.cull(this);
    m_layer.changed(*this);
    update();
    emit stripRectChanged();
}

void PathLineItem::setOnSelectedPath(bool selected)
{
    if (selected == m_onSelectedPath)
        return;
    m_onSelectedPath = selected;
    setZ(selected ? 1 : 0);
    update();
}

void PathLineItem::draw(QSGNode& root) const
{
    MapPictures& pictures = MapPictures::of(window());
    const auto image = [this, &root](QSGTexture* texture, const QRectF& target, const QRectF& source,
                                    QSGImageNode::TextureCoordinatesTransformMode transform = {}) {
        QSGImageNode* node = imageNode(texture, target, source);
        node->setTextureCoordinatesTransform(transform);
        root.appendChildNode(node);
    };

    // The bar, with its half-disc ends beyond the nodes.
    const QColor color = m_onSelectedPath ? QColor(QStringLiteral("aqua")) : QColor(QStringLiteral("lightblue"));
    QSGTexture* disc = pictures.texture(QStringLiteral("pathLineDisc") + color.name(),
                                        [color] { return discPicture(color); });
    const qreal radius = height() / 2;
    const qreal half = discSize / 2.0;
    image(disc, QRectF(-radius, 0, radius, height()), QRectF(0, 0, half, discSize));
    image(disc, QRectF(0, 0, width(), height()), QRectF(half - 1, 0, 2, discSize));
    image(disc, QRectF(width(), 0, radius, height()), QRectF(half, 0, half, discSize));

    // The direction strip, pieces of the strip picture from its start, mirrored from the bar's end where the
    // path runs against the nodes' ids.
    const int pathType = path()->pathType();
    const QString resource = stripResource(pathType);
    const QRectF strip = stripRect();
    // A node beyond the map's pixels leaves no length to measure a strip by.
    if (resource.isEmpty() || strip.width() <= 0 || !std::isfinite(strip.width()))
        return;
    const int stripHeight = int(strip.height());
    QSGTexture* texture = pictures.texture(QStringLiteral("pathLineStrip/%1/%2").arg(resource).arg(stripHeight),
                                           [resource, stripHeight] { return stripPicture(resource, stripHeight); });
    const bool mirrored = pathType != Path::PathType_TwoWay && m_n0->id() > m_n1->id();
    const qreal pictureLength = texture->textureSize().width();
    const bool stretched = strip.width() > maxStripPieces * pictureLength;
    const int pieces = stretched ? maxStripPieces : int(std::ceil(strip.width() / pictureLength));
    const qreal pieceLength = stretched ? strip.width() / maxStripPieces : pictureLength;
    for (int i = 0; i < pieces; ++i) {
        const qreal done = i * pieceLength;
        const qreal length = std::min(pieceLength, strip.width() - done);
        const qreal left = mirrored ? strip.right() - done - length : strip.left() + done;
        image(texture, QRectF(left, strip.top(), length, strip.height()),
              QRectF(0, 0, stretched ? pictureLength : length, strip.height()),
              mirrored ? QSGImageNode::MirrorHorizontally : QSGImageNode::NoTransform);
    }
}

void PathLineItem::itemChange(ItemChange change, const ItemChangeData& value)
{
    // Unparented, the line is on its way out, and the layer may be too.
    if (change == ItemVisibleHasChanged && parentItem())
        m_layer.changed(*this);
    ShownContentItem::itemChange(change, value);
}
