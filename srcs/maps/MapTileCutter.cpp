/*
 * Cuts tiles out of one map image on demand, at a resolution that halves with each level. A caller
 * picks the level with levelFor(), finds the tiles in view with tilesIn(), and gets the pixels
 * from tile() and their place from tileRect(). Columns and rows count in spans of 512 << level map
 * pixels, so they mean something only together with their level.
 */
#include "MapTileCutter.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

// tile() reads the map as 32-bit QRgb values, so any other format is converted once, here.
QImage inTileFormat(const QImage& map)
{
    switch (map.format()) {
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGB32:
        return map;
    default:
        return map.convertToFormat(QImage::Format_ARGB32);
    }
}

} // namespace

MapTileCutter::MapTileCutter(const QImage& map)
    : m_map(inTileFormat(map))
{
}

QSize MapTileCutter::mapSize() const
{
    return m_map.size();
}

int MapTileCutter::coarsestLevel() const
{
    const int side = std::max(m_map.width(), m_map.height());
    int level = 0;
    // A longest side of 4000 passes 512, 1024 and 2048 and stops at 4096, which is level 3.
    while ((qint64(tileSide) << level) < side)
        ++level;
    return level;
}

int MapTileCutter::levelFor(qreal windowPixelsPerMapPixel) const
{
    // Written as a negation so that NaN also ends here, at full resolution; 0 and negative scales
    // go to the coarsest level below.
    if (!(windowPixelsPerMapPixel < 1))
        return 0;
    if (!(windowPixelsPerMapPixel > 0))
        return coarsestLevel();
    // At 0.3 window pixels per map pixel, log2(3.33) is 1.74 and the level is 1: one texture pixel
    // for two map pixels, or 0.6 window pixels. Rounding up would leave the window short of
    // detail.
    const int level = int(std::floor(std::log2(1 / windowPixelsPerMapPixel)));
    return std::min(level, coarsestLevel());
}

QRect MapTileCutter::tileRect(int level, int column, int row) const
{
    const int span = tileSide << level;
    return QRect(column * span, row * span, span, span).intersected(m_map.rect());
}

QRect MapTileCutter::tilesIn(int level, const QRectF& mapArea) const
{
    const QRectF area = mapArea.intersected(QRectF(m_map.rect()));
    if (area.isEmpty())
        return QRect();
    const qreal span = tileSide << level;
    const int left = int(area.left() / span);
    const int top = int(area.top() / span);
    // The right edge is exclusive: an area from 0 to 1024 at level 0 gives columns 0 and 1, not 2.
    const int right = int(std::ceil(area.right() / span)) - 1;
    const int bottom = int(std::ceil(area.bottom() / span)) - 1;
    return QRect(QPoint(left, top), QPoint(std::max(left, right), std::max(top, bottom)));
}

QImage MapTileCutter::tile(int level, int column, int row) const
{
    const QRect source = tileRect(level, column, row);
    if (source.isEmpty())
        return QImage();
    const int step = 1 << level;
    // Rounded up so that a cut-off edge tile keeps its last pixels: 301 map pixels at step 2 give
    // 151, the last read from offset 300.
    QImage tile((source.width() + step - 1) / step, (source.height() + step - 1) / step,
                QImage::Format_ARGB32_Premultiplied);
    if (tile.isNull())
        return tile;
    const bool premultiply = m_map.format() == QImage::Format_ARGB32;
    for (int y = 0; y < tile.height(); ++y) {
        const QRgb* from = reinterpret_cast<const QRgb*>(m_map.constScanLine(source.top() + y * step)) + source.left();
        QRgb* to = reinterpret_cast<QRgb*>(tile.scanLine(y));
        for (int x = 0; x < tile.width(); ++x, from += step)
            to[x] = premultiply ? qPremultiply(*from) : *from;
    }
    return tile;
}
