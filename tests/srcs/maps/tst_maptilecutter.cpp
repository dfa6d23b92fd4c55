/*
 * Checks how a map is split into 512-pixel tiles over several levels of detail. Level n takes one
 * map pixel out of 2^n along each axis, so a full tile covers 512 * 2^n map pixels. A view asks
 * levelFor for the level at its zoom, tilesIn for the columns and rows that cover an area, then
 * tile and tileRect for the pixels and their place on the map. Those two take level, column and
 * row in that order.
 */
#include "MapTileCutter.h"

#include <QtTest>

// Tiles of a map: where they lie, which the view needs, and their pixels, checked against pixels set by hand.
class tst_MapTileCutter : public QObject
{
    Q_OBJECT

private slots:
    void levelFollowsTheZoom_data();
    void levelFollowsTheZoom();
    void tilesInAnArea_data();
    void tilesInAnArea();
    void tileOfTheFirstLevelKeepsEveryPixel();
    void coarserTileTakesEveryOtherPixel();
    void edgeTileIsCutToTheMap();
    void tileIsPremultiplied();
    void mapInAnotherFormatIsTiled();
};

void tst_MapTileCutter::levelFollowsTheZoom_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<qreal>("windowPixelsPerMapPixel");
    QTest::addColumn<int>("level");
    QTest::newRow("magnified") << 8192 << qreal(5) << 0;
    QTest::newRow("one to one") << 8192 << qreal(1) << 0;
    QTest::newRow("a little smaller") << 8192 << qreal(0.9) << 0;
    QTest::newRow("half") << 8192 << qreal(0.5) << 1;
    // The level rounds towards more detail: 0.3 lies between 1/2 and 1/4, so level 1 is used and
    // shrunk further when drawn.
    QTest::newRow("a third") << 8192 << qreal(0.3) << 1;
    QTest::newRow("an eighth") << 8192 << qreal(0.125) << 3;
    // Levels end where the whole map fits into one tile: 8192 / 16 is 512, so 4 is the coarsest.
    QTest::newRow("beyond the coarsest") << 8192 << qreal(0.001) << 4;
    // A map of 300 pixels already fits into one tile at level 0, so no zoom gives a coarser level.
    QTest::newRow("small map, far away") << 300 << qreal(0.01) << 0;
    // A scale of zero has no logarithm or reciprocal to work with, and must still give the
    // coarsest level.
    QTest::newRow("flattened to nothing") << 8192 << qreal(0) << 4;
}

void tst_MapTileCutter::levelFollowsTheZoom()
{
    QFETCH(int, side);
    QFETCH(qreal, windowPixelsPerMapPixel);
    QFETCH(int, level);
    const MapTileCutter cutter(QImage(side, side, QImage::Format_ARGB32));
    QCOMPARE(cutter.levelFor(windowPixelsPerMapPixel), level);
}

void tst_MapTileCutter::tilesInAnArea_data()
{
    QTest::addColumn<QRectF>("area");
    QTest::addColumn<int>("level");
    QTest::addColumn<QRect>("tiles");
    // A map of 1100 x 600 pixels: three columns and two rows of tiles at the first level.
    QTest::newRow("all of it") << QRectF(-50, -50, 2000, 2000) << 0 << QRect(0, 0, 3, 2);
    QTest::newRow("inside the first tile") << QRectF(10, 10, 100, 100) << 0 << QRect(0, 0, 1, 1);
    // The far edge is exclusive: an area ending exactly at 512 does not touch the tile that begins
    // there.
    QTest::newRow("up to the first edge") << QRectF(0, 0, 512, 512) << 0 << QRect(0, 0, 1, 1);
    QTest::newRow("across an edge") << QRectF(500, 500, 20, 20) << 0 << QRect(0, 0, 2, 2);
    QTest::newRow("the last column") << QRectF(1050, 0, 10, 10) << 0 << QRect(2, 0, 1, 1);
    // A tile now covers 1024 map pixels, so 1100 needs two columns and 600 one row.
    QTest::newRow("coarser level") << QRectF(0, 0, 1100, 600) << 1 << QRect(0, 0, 2, 1);
    // Column 2 would reach to 1536, but the map ends at 1100. The result must equal a default
    // QRect; another empty rectangle, such as one at column 2, would not compare equal.
    QTest::newRow("beside the map") << QRectF(1200, 0, 100, 100) << 0 << QRect();
}

void tst_MapTileCutter::tilesInAnArea()
{
    QFETCH(QRectF, area);
    QFETCH(int, level);
    QFETCH(QRect, tiles);
    const MapTileCutter cutter(QImage(1100, 600, QImage::Format_ARGB32));
    QCOMPARE(cutter.tilesIn(level, area), tiles);
}

namespace {

/// A map whose pixel at (x, y) is opaque with red x % 256 and green y % 256.
QImage numberedMap(int width, int height)
{
    QImage map(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        // Colours repeat after 256 pixels, so they show a position within that period; tileRect
        // checks settle which tile it is.
        for (int x = 0; x < width; ++x)
            map.setPixel(x, y, qRgba(x % 256, y % 256, 0, 255));
    }
    return map;
}

} // namespace

void tst_MapTileCutter::tileOfTheFirstLevelKeepsEveryPixel()
{
    const MapTileCutter cutter(numberedMap(1100, 600));
    const QImage tile = cutter.tile(0, 1, 0);
    QCOMPARE(tile.size(), QSize(512, 512));
    // The tile in column 1 starts at map pixel 512, so tile pixel (3, 7) is map pixel (515, 7),
    // with red 515 - 512 = 3.
    QCOMPARE(tile.pixel(0, 0), qRgba(512 % 256, 0, 0, 255));
    QCOMPARE(tile.pixel(3, 7), qRgba(515 % 256, 7, 0, 255));
    QCOMPARE(tile.pixel(511, 511), qRgba(1023 % 256, 511 % 256, 0, 255));
    QCOMPARE(cutter.tileRect(0, 1, 0), QRect(512, 0, 512, 512));
}

void tst_MapTileCutter::coarserTileTakesEveryOtherPixel()
{
    const MapTileCutter cutter(numberedMap(1100, 600));
    const QImage tile = cutter.tile(1, 0, 0);
    QCOMPARE(tile.size(), QSize(512, 300));
    QCOMPARE(cutter.tileRect(1, 0, 0), QRect(0, 0, 1024, 600));
    QCOMPARE(tile.pixel(0, 0), qRgba(0, 0, 0, 255));
    QCOMPARE(tile.pixel(1, 0), qRgba(2, 0, 0, 255));
    // Tile coordinates double at level 1: (200, 299) is map pixel (400, 598), giving red 144 and
    // green 86.
    QCOMPARE(tile.pixel(200, 299), qRgba(400 % 256, 598 % 256, 0, 255));
}

void tst_MapTileCutter::edgeTileIsCutToTheMap()
{
    const MapTileCutter cutter(numberedMap(1100, 600));
    // The last column has 1100 - 1024 = 76 pixels and the last row 600 - 512 = 88.
    QCOMPARE(cutter.tileRect(0, 2, 1), QRect(1024, 512, 76, 88));
    const QImage tile = cutter.tile(0, 2, 1);
    QCOMPARE(tile.size(), QSize(76, 88));
    QCOMPARE(tile.pixel(75, 87), qRgba(1099 % 256, 599 % 256, 0, 255));
    // Odd leftovers at a coarser level keep their last pixel.
    QCOMPARE(cutter.tile(1, 1, 0).size(), QSize(38, 300));
    // Columns run from 0 to 2 here, so column 3 gives a null image and not an empty tile.
    QVERIFY(cutter.tile(0, 3, 0).isNull());
}

void tst_MapTileCutter::tileIsPremultiplied()
{
    QImage map(2, 1, QImage::Format_ARGB32);
    map.setPixel(0, 0, 0x80FF0000);
    map.setPixel(1, 0, 0x00000000);
    // The cutter is a temporary that is gone after this statement, so the tile has to stay valid
    // without it.
    const QImage tile = MapTileCutter(map).tile(0, 0, 0);
    QCOMPARE(tile.format(), QImage::Format_ARGB32_Premultiplied);
    // Read as stored words: red 255 at alpha 0x80 is stored as 0x80 once multiplied by its alpha.
    QCOMPARE(reinterpret_cast<const QRgb*>(tile.constScanLine(0))[0], QRgb(0x80800000));
    QCOMPARE(reinterpret_cast<const QRgb*>(tile.constScanLine(0))[1], QRgb(0));
}

void tst_MapTileCutter::mapInAnotherFormatIsTiled()
{
    QImage grey(3, 2, QImage::Format_Grayscale8);
    grey.fill(0);
    // A greyscale row has one byte per pixel, so index 2 is x = 2, the bottom right corner.
    grey.scanLine(1)[2] = 0xFF;
    const QImage tile = MapTileCutter(grey).tile(0, 0, 0);
    QCOMPARE(tile.size(), QSize(3, 2));
    QCOMPARE(tile.pixel(2, 1), qRgb(255, 255, 255));
    QCOMPARE(tile.pixel(0, 0), qRgb(0, 0, 0));
}

// No application object is created, so code under test here cannot count on an event loop.
QTEST_APPLESS_MAIN(tst_MapTileCutter)
#include "tst_maptilecutter.moc"
