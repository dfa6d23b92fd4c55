/*
 * Shows a provider map as a set of scene-graph tiles, holding nodes only for what the window
 * shows. setSource() takes the map and schedules a paint; followView() does the same when the
 * item's place in the window has changed. updatePaintNode() then picks the level, drops tiles out
 * of view and adds missing ones, a few per frame. While a new level or picture fills in, the old
 * tiles wait in m_previous and are deleted once the new set is complete.
 */
#include "TiledMapImage.h"

#include "ContentRootNode.h"
#include "MapProvider.h"

#include <QQuickWindow>
#include <QSGImageNode>

namespace {

const QString providerHost = QStringLiteral("mapprovider");
// Tiles cut and uploaded in one frame: a few milliseconds, whatever the map's size.
const int tilesPerFrame = 4;

// The column takes the high half and the row the low half. Going through quint32 keeps a negative
// row from spreading its sign bits over the column.
quint64 tileKey(int column, int row)
{
    return (quint64(quint32(column)) << 32) | quint32(row);
}

QImage providedMap(const QUrl& source)
{
    if (source.scheme() != QLatin1String("image") || source.host() != providerHost || !MapProvider::_impl)
        return QImage();
    // The path starts with a slash, which is no part of the id: "/costMap3" asks for "costMap3".
    return MapProvider::_impl->image(source.path().mid(1));
}

} // namespace

TiledMapImage::TiledMapImage(QQuickItem* parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

QUrl TiledMapImage::source() const
{
    return m_source;
}

// Each setting takes the provider's map anew, as an uncached image would.
void TiledMapImage::setSource(const QUrl& source)
{
    // Size and status are derived from m_tiles, so the old values must be read before it is
    // replaced.
    const QSize oldSize = sourceSize();
    const Status oldStatus = status();
    const bool sourceDiffers = source != m_source;
    m_source = source;
    m_tiles = MapTileCutter(providedMap(source));
    // A new number makes updatePaintNode() replace the tiles even when the URL and level are the
    // same as before.
    ++m_picture;
    setImplicitSize(m_tiles.mapSize().width(), m_tiles.mapSize().height());
    update();
    if (sourceDiffers)
        emit sourceChanged();
    if (sourceSize() != oldSize)
        emit sourceSizeChanged();
    if (status() != oldStatus)
        emit statusChanged();
}

TiledMapImage::Status TiledMapImage::status() const
{
    return m_tiles.mapSize().isEmpty() ? Null : Ready;
}

QSize TiledMapImage::sourceSize() const
{
    return m_tiles.mapSize();
}

void TiledMapImage::itemChange(ItemChange change, const ItemChangeData& value)
{
    if (change == ItemSceneChange) {
        // Without this, an item moved to another window would go on following the old one.
        for (const QMetaObject::Connection& connection : qAsConst(m_windowConnections))
            disconnect(connection);
        m_windowConnections.clear();
        // Pans and zooms move an ancestor, which no item hears of: each frame's view is compared instead. A
        // resized window shows more or fewer tiles.
        if (value.window) {
            m_windowConnections = {
                connect(value.window, &QQuickWindow::afterAnimating, this, &TiledMapImage::followView),
                connect(value.window, &QQuickWindow::widthChanged, this, &QQuickItem::update),
                connect(value.window, &QQuickWindow::heightChanged, this, &QQuickItem::update)};
        }
    } else if (change == ItemVisibleHasChanged && value.boolValue) {
        // followView() ignores a hidden item, so the view may have changed unnoticed in the
        // meantime.
        update();
    }
    QQuickItem::itemChange(change, value);
}

// Where the origin and the two unit points land fixes the whole transform. If (0,0) lands on
// (100,40) and (1,0) on (100.25,40), the horizontal scale is 0.25 and the offset is (100,40).
QTransform TiledMapImage::toWindow() const
{
    const QPointF origin = mapToScene(QPointF(0, 0));
    const QPointF right = mapToScene(QPointF(1, 0));
    const QPointF down = mapToScene(QPointF(0, 1));
    return QTransform(right.x() - origin.x(), right.y() - origin.y(), down.x() - origin.x(), down.y() - origin.y(),
                      origin.x(), origin.y());
}

void TiledMapImage::followView()
{
    if (!isVisible() || status() != Ready)
        return;
    const QTransform view = toWindow();
    if (view != m_lastView) {
        m_lastView = view;
        update();
    }
}

// Deleting a node also takes it out of its parent, so the tree needs no separate call.
void TiledMapImage::dropShown()
{
    for (QSGImageNode* node : qAsConst(m_shown))
        delete node;
    m_shown.clear();
}

void TiledMapImage::dropPrevious()
{
    qDeleteAll(m_previous);
    m_previous.clear();
}

// Runs on the render thread in a threaded render loop, while the GUI thread is blocked; that is
// why the item's members can be used here without a lock.
QSGNode* TiledMapImage::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    QSGNode* root = oldNode;
    if (!root) {
        // A new scene graph: the tiles went with the old one.
        root = new ContentRootNode;
        m_shown.clear();
        m_previous.clear();
        // No level is -1, so the comparison below sees a change and records the level and picture
        // anew.
        m_shownLevel = -1;
    }
    const QTransform view = toWindow();
    bool invertible = false;
    const QTransform fromWindow = view.inverted(&invertible);
    // A view scaled to 0 has no inverse, and so no map area to cut tiles for.
    if (status() != Ready || !invertible || !window()) {
        dropShown();
        dropPrevious();
        return root;
    }
    // The length of one map pixel along x, so a rotation does not alter the level.
    const qreal windowPixelsPerMapPixel = QLineF(view.map(QPointF(0, 0)), view.map(QPointF(1, 0))).length();
    const int level = m_tiles.levelFor(windowPixelsPerMapPixel);
    if (level != m_shownLevel || m_picture != m_shownPicture) {
        // What is on screen stays until the new tiles cover the window; a half-made one in between is dropped.
        if (m_previous.isEmpty()) {
            // The nodes stay children of the root. New tiles are appended after them and so are
            // drawn over them.
            for (QSGImageNode* node : qAsConst(m_shown))
                m_previous.append(node);
            m_shown.clear();
        } else {
            dropShown();
        }
        m_shownLevel = level;
        m_shownPicture = m_picture;
    }

    // If no part of the map is in the window this is an empty rectangle: the tiles are all
    // deleted, the loops below do not run, and the set counts as complete.
    const QRect wanted = m_tiles.tilesIn(level, fromWindow.mapRect(QRectF(QPointF(0, 0), window()->size())));
    for (auto shown = m_shown.begin(); shown != m_shown.end();) {
        const QPoint tile(int(shown.key() >> 32), int(quint32(shown.key())));
        if (wanted.contains(tile)) {
            ++shown;
            continue;
        }
        delete shown.value();
        shown = m_shown.erase(shown);
    }

    int made = 0;
    bool complete = true;
    for (int row = wanted.top(); row <= wanted.bottom(); ++row) {
        for (int column = wanted.left(); column <= wanted.right(); ++column) {
            const quint64 key = tileKey(column, row);
            if (m_shown.contains(key))
                continue;
            // Only newly made tiles count. Ten missing ones take three frames: 4, 4 and 2.
            if (made == tilesPerFrame) {
                complete = false;
                continue;
            }
            // An image node draws with every scene-graph backend, the software one too.
            QSGImageNode* node = window()->createImageNode();
            node->setTexture(window()->createTextureFromImage(m_tiles.tile(level, column, row)));
            // The texture is freed with its node, so deleting the node is all the cleanup a tile
            // needs.
            node->setOwnsTexture(true);
            node->setFiltering(smooth() ? QSGTexture::Linear : QSGTexture::Nearest);
            // Item coordinates are map pixels, so a level 2 tile stretches its 512 texture pixels
            // over 2048.
            node->setRect(m_tiles.tileRect(level, column, row));
            root->appendChildNode(node);
            m_shown.insert(key, node);
            ++made;
        }
    }
    // The next update is queued because update() belongs to the GUI thread, and this code may be
    // running on the render thread.
    if (complete)
        dropPrevious();
    else
        QMetaObject::invokeMethod(this, &QQuickItem::update, Qt::QueuedConnection);
    return root;
}
