#pragma once

#include <QImage>
#include <QRect>

/// Cuts a map image into square tiles for the scene graph. A tile of level L shows every 2^L-th map pixel of
/// every 2^L-th row (the map is drawn unsmoothed, so the nearest pixel is what the window would show anyway),
/// premultiplied, so that uploading it converts nothing. The map's data is shared, never copied whole.
class MapTileCutter
{
public:
    /// Texture pixels a side of a whole tile.
    static constexpr int tileSide = 512;

    MapTileCutter() = default;
    explicit MapTileCutter(const QImage& map);

    QSize mapSize() const;
    /// The coarsest level, whose one tile holds the whole map.
    int coarsestLevel() const;
    /// The coarsest level that still gives a window pixel at least one texture pixel, for a view that shows
    /// `windowPixelsPerMapPixel` window pixels for each map pixel.
    int levelFor(qreal windowPixelsPerMapPixel) const;
    /// The map pixels that the tile at `column` and `row` of `level` covers.
    QRect tileRect(int level, int column, int row) const;
    /// The columns and rows of the level's tiles that reach into `mapArea` (map pixels).
    QRect tilesIn(int level, const QRectF& mapArea) const;
    QImage tile(int level, int column, int row) const;

private:
    QImage m_map;
};
