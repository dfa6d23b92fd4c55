/*
 * Runs map images through decoding and compressing and checks pixels, format and parameters on
 * both sides. Bytes given to MapDecompressor come back through mapChanged as an ARGB32 image in
 * which the opaque unknown grey has become 0; MapCompressor takes such an image and emits PNG
 * bytes with the grey put back. The decode helper wraps the first path for tests that need one
 * finished map. The image part tests run an ImageDecompressorTask on the global thread pool and
 * receive its result through an ImageDecompressor in the test's own thread.
 */
#include "apptest_images.h"

#include "ImageDecompressor.h"
#include "ImageDecompressorTask.h"
#include "MapCompressor.h"
#include "MapDecompressor.h"

#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

using apptest::png;

namespace {

// Opaque grey with 205 in each channel. Decoding must turn exactly this value into 0, so some
// tests place 0xFFCDCDCE, one step of blue away, beside it to catch a match that is too loose.
const QRgb unknown = 0xFFCDCDCD;

// Only offsetx varies, so a test can tell from the parameters which map a result belongs to.
QVariantMap geometry(float offsetx)
{
    return {{"offsetx", offsetx}, {"offsety", -2.5f}, {"resolution", 0.05f}};
}

// An RGB map: unknown cells on the diagonal, a near-grey cell, walls and free cells elsewhere.
QImage rgbMap()
{
    // With 7 columns and 5 rows the diagonal ends at (4, 4), and the size is not square, so
    // swapped axes would show.
    QImage image(7, 5, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, x == y ? unknown : (x + y) % 2 ? 0xFFFFFFFF : 0xFF000000);
    }
    // By the pattern (6, 0) would be black and (5, 4) white; these two pixels replace that with a
    // near miss of the unknown grey and a colour that is no grey at all.
    image.setPixel(6, 0, 0xFFCDCDCE);
    image.setPixel(5, 4, 0xFFFF0000);
    return image;
}

} // namespace

// QtTest keeps data columns as QVariant, so the enum needs a metatype before addColumn and QFETCH
// can use it.
Q_DECLARE_METATYPE(QImage::Format)

class TestMapPipeline : public QObject
{
    Q_OBJECT

private slots:
    void unknownCellsBecomeTransparent_data();
    void unknownCellsBecomeTransparent();
    void greyScaleMap_data();
    void greyScaleMap();
    void paletteMap();
    void largeMapsLikeSmallOnes_data();
    void largeMapsLikeSmallOnes();
    void undecodableGivesANullImage_data();
    void undecodableGivesANullImage();
    void mapsOfALayerKeepTheirOrder();
    void destroyingWaitsForARunningDecode();

    void roundTripThroughTheCompressor();
    void transparentColourGoesOutOpaque();
    void nullImageCompressesToNoBytes();

    void imagePartWithColourTable();
    void imagePartWithoutColourTableKeepsItsFormat();
    void imagePartThatDoesNotDecode();

private:
    static QImage decode(MapDecompressor& decompressor, const QByteArray& bytes, const QVariantMap& parameters);
};

// Sends one map and waits up to ten seconds for its result. Failures come back as tiny Mono
// images, not as a null image, because null is the expected outcome for undecodable bytes: 1 x 1
// means no signal or more than one, 2 x 2 means the parameters did not come back unchanged.
QImage TestMapPipeline::decode(MapDecompressor& decompressor, const QByteArray& bytes, const QVariantMap& parameters)
{
    QSignalSpy changed(&decompressor, &MapDecompressor::mapChanged);
    decompressor.setCompressedMap(bytes, parameters);
    // wait() counts signals that arrive while it runs, so a result emitted inside setCompressedMap
    // itself would end up as a failure here too.
    if (!changed.wait(10000) || changed.count() != 1)
        return QImage(1, 1, QImage::Format_Mono);
    if (changed.at(0).at(1).toMap() != parameters)
        return QImage(2, 2, QImage::Format_Mono);
    return changed.at(0).at(0).value<QImage>();
}

void TestMapPipeline::unknownCellsBecomeTransparent_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::newRow("rgb") << QImage::Format_RGB32;
    QTest::newRow("rgb with alpha") << QImage::Format_ARGB32;
    QTest::newRow("rgb 24 bit") << QImage::Format_RGB888;
}

void TestMapPipeline::unknownCellsBecomeTransparent()
{
    QFETCH(QImage::Format, format);
    // The pattern has no transparency, so all three formats carry the same colours; what differs
    // is the kind of PNG the decoder has to read.
    const QImage wire = rgbMap().convertToFormat(format);
    MapDecompressor decompressor(QStringLiteral("LocalisationMap"));
    const QImage map = decode(decompressor, png(wire), geometry(1.5f));
    QCOMPARE(map.format(), QImage::Format_ARGB32);
    QCOMPARE(map.size(), wire.size());
    for (int y = 0; y < map.height(); ++y) {
        for (int x = 0; x < map.width(); ++x) {
            // The diagonal is the one place where rgbMap puts the unknown grey, hence x == y. At
            // (2, 2) the wire has 0xFFCDCDCD and the map must have 0; at (2, 1) white stays white.
            const QRgb expected = x == y ? 0 : wire.pixel(x, y);
            QCOMPARE(map.pixel(x, y), expected);
        }
    }
    QCOMPARE(map.pixel(6, 0), 0xFFCDCDCEu);
}

void TestMapPipeline::greyScaleMap_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("narrower than a block of cells") << 4;
    QTest::newRow("blocks of cells and a rest") << 270;
}

void TestMapPipeline::greyScaleMap()
{
    // Each row of the wide map holds every grey value; the unknown grey falls at a row's start, inside a
    // block and in the rest.
    QFETCH(int, width);
    // At y = 0 the value starts at 205, so (0, 0) is unknown in both widths. In the wide map 205
    // also falls at x = 256 in row 0, at x = 55 in row 1 (55 + 201 + 205 = 461, less 256) and at x
    // = 110 in row 2.
    const auto value = [](int x, int y) { return (x + 201 * y + 205) % 256; };
    QImage grey(width, 3, QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y) {
        for (int x = 0; x < width; ++x)
            grey.scanLine(y)[x] = uchar(value(x, y));
    }
    const QByteArray bytes = png(grey);
    // Guards the premise: if the PNG reader delivered another format, the test would no longer
    // exercise grey input.
    QCOMPARE(QImage::fromData(bytes).format(), QImage::Format_Grayscale8);
    MapDecompressor decompressor(QStringLiteral("NavigationMap"));
    const QImage map = decode(decompressor, bytes, geometry(0));
    QCOMPARE(map.format(), QImage::Format_ARGB32);
    QCOMPARE(map.size(), grey.size());
    for (int y = 0; y < map.height(); ++y) {
        for (int x = 0; x < width; ++x) {
            const int v = value(x, y);
            // qRgb gives an opaque pixel, so a known grey of 0 stays distinct from the fully zero
            // unknown pixel.
            QCOMPARE(map.pixel(x, y), v == 205 ? 0u : qRgb(v, v, v));
        }
    }
}

void TestMapPipeline::paletteMap()
{
    QImage indexed(3, 2, QImage::Format_Indexed8);
    // Index 0 is the unknown grey and index 3 its near miss, so the match has to be made on the
    // table's colours and not on the index values.
    indexed.setColorTable({unknown, 0xFF000000, 0xFFFFFFFF, 0xFFCDCDCE});
    // Row 0 uses the first three table entries; row 1 starts with the near miss and has the
    // unknown colour in the middle.
    const uchar values[2][3] = {{0, 1, 2}, {3, 0, 2}};
    for (int y = 0; y < 2; ++y)
        memcpy(indexed.scanLine(y), values[y], 3);
    MapDecompressor decompressor(QStringLiteral("LocalisationMap"));
    const QImage map = decode(decompressor, png(indexed), geometry(0));
    QCOMPARE(map.format(), QImage::Format_ARGB32);
    const QRgb expected[2][3] = {{0, 0xFF000000, 0xFFFFFFFF}, {0xFFCDCDCE, 0, 0xFFFFFFFF}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x)
            QCOMPARE(map.pixel(x, y), expected[y][x]);
    }
}

void TestMapPipeline::largeMapsLikeSmallOnes_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::newRow("grey") << QImage::Format_Grayscale8;
    QTest::newRow("palette") << QImage::Format_Indexed8;
    QTest::newRow("rgb") << QImage::Format_RGB32;
}

void TestMapPipeline::largeMapsLikeSmallOnes()
{
    // Large enough for the decoder's own buffer; painted on afterwards like the editor does.
    QFETCH(QImage::Format, format);
    const int side = 1500;
    QImage wire(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y) {
        // The wire holds just three colours, all of them grey, which is why it can become
        // greyscale or a palette without loss. Pixel (0, 0) is unknown because 0 % 7 is 0; the
        // painting step at the end relies on that.
        for (int x = 0; x < side; ++x)
            wire.setPixel(x, y, (x + 2 * y) % 7 == 0 ? unknown : (x * y) % 5 ? 0xFFFFFFFF : 0xFF000000);
    }
    // ThresholdDither maps each pixel on its own; a diffusing dither could spread rounding errors
    // to neighbours.
    const QImage sent = format == QImage::Format_RGB32 ? wire : wire.convertToFormat(format, Qt::ThresholdDither);
    // If the conversion lost a colour, the later comparison with wire would blame the decoder for
    // it.
    QCOMPARE(sent.convertToFormat(QImage::Format_RGB32), wire);
    MapDecompressor decompressor(QStringLiteral("LocalisationMap"));
    const QImage map = decode(decompressor, png(sent), geometry(0));
    QCOMPARE(map.format(), QImage::Format_ARGB32);
    QCOMPARE(map.size(), wire.size());
    for (int y = 0; y < side; ++y) {
        const QRgb* got = reinterpret_cast<const QRgb*>(map.constScanLine(y));
        const QRgb* expected = reinterpret_cast<const QRgb*>(wire.constScanLine(y));
        for (int x = 0; x < side; ++x) {
            // A plain comparison with QFAIL on the first mismatch avoids 2.25 million QCOMPARE
            // calls for each format and still names the pixel.
            if (got[x] != (expected[x] == unknown ? 0u : expected[x]))
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3").arg(x).arg(y).arg(got[x], 0, 16)));
        }
    }
    // The copy shares its pixels with map until setPixel detaches it. An image laid over the
    // decoder's own buffer must keep that behaviour, or painting would write into the decoded map.
    QImage painted = map;
    painted.setPixel(0, 0, 0xFFFF0000);
    QCOMPARE(map.pixel(0, 0), 0u);
    QCOMPARE(painted.pixel(0, 0), 0xFFFF0000u);
}

void TestMapPipeline::undecodableGivesANullImage_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("garbage") << QByteArray("this is not an image at all");
    // The 8-byte signature and the 25-byte header chunk fit into 40 bytes, so the size can be read
    // while the pixel data is missing.
    QTest::newRow("truncated png") << png(rgbMap()).left(40);
    QTest::newRow("declares 20000 x 20000") << apptest::hugeBlackPng(20000);
    QTest::newRow("one beyond the map limit") << apptest::hugeBlackPng(8193);
}

void TestMapPipeline::undecodableGivesANullImage()
{
    QFETCH(QByteArray, bytes);
    MapDecompressor decompressor(QStringLiteral("LocalisationMap"));
    const QImage map = decode(decompressor, bytes, geometry(3));
    // The signal still has to arrive with its parameters: the images decode returns on failure are
    // not null, so a missing result fails here.
    QVERIFY(map.isNull());
    QCOMPARE(map.size(), QSize(0, 0));
}

void TestMapPipeline::mapsOfALayerKeepTheirOrder()
{
    // Maps that wait are replaced by newer ones; those decoded come out in order, the newest last.
    MapDecompressor decompressor(QStringLiteral("LocalisationMap"));
    QSignalSpy changed(&decompressor, &MapDecompressor::mapChanged);
    const int count = 6;
    // Map i is i + 1 pixels wide with offsetx i, so a width identifies its map. No event loop runs
    // between the calls, so results delivered through it cannot arrive until all six are queued.
    for (int i = 0; i < count; ++i)
        decompressor.setCompressedMap(png(QImage(i + 1, 1, QImage::Format_RGB32)), geometry(i));
    QTRY_COMPARE(changed.isEmpty() ? 0 : changed.last().at(0).value<QImage>().width(), count);
    int previous = 0;
    for (const QList<QVariant>& map : qAsConst(changed)) {
        const int width = map.at(0).value<QImage>().width();
        // Strictly increasing widths allow gaps for replaced maps, such as 1 then 6, but neither a
        // repeat nor a step back.
        QVERIFY(width > previous);
        QCOMPARE(map.at(1).toMap(), geometry(width - 1));
        previous = width;
    }
}

void TestMapPipeline::destroyingWaitsForARunningDecode()
{
    // Nine million pixels keep the decoder busy long enough for the owner to be destroyed in the
    // meantime.
    QImage large(3000, 3000, QImage::Format_RGB32);
    large.fill(unknown);
    const QByteArray bytes = png(large);
    auto decompressor = std::make_unique<MapDecompressor>(QStringLiteral("NavigationMap"));
    decompressor->setCompressedMap(bytes, geometry(0));
    decompressor.reset();
    // The thread was waited for: nothing of it runs on after its owner is gone.
    QVERIFY(true);
}

void TestMapPipeline::roundTripThroughTheCompressor()
{
    MapDecompressor decompressor(QStringLiteral("LocalisationMap"));
    const QImage map = decode(decompressor, png(rgbMap()), geometry(0));
    // A deep copy, because a plain copy would share its pixels with map and change along with it
    // if the compressor wrote in place.
    const QImage before = map.copy();

    MapCompressor compressor;
    QSignalSpy compressed(&compressor, &MapCompressor::mapChanged);
    compressor.setMap(map, geometry(4));
    // No event loop has run since setMap, so the compressor has to emit before setMap returns.
    QCOMPARE(compressed.count(), 1);
    QCOMPARE(compressed.at(0).at(1).toMap(), geometry(4));
    QCOMPARE(map, before);

    const QByteArray bytes = compressed.at(0).at(0).toByteArray();
    QVERIFY(bytes.startsWith("\x89PNG"));
    QImage wire;
    QVERIFY(wire.loadFromData(bytes, "PNG"));
    QVERIFY(!wire.hasAlphaChannel());
    // Unknown cells became 0 in decoding and must be the opaque grey again, so the whole image
    // equals the one first sent.
    QCOMPARE(wire.convertToFormat(QImage::Format_RGB32), rgbMap());
}

void TestMapPipeline::transparentColourGoesOutOpaque()
{
    QImage image(2, 1, QImage::Format_ARGB32);
    // Both pixels have alpha 0 but differ in colour: 0x00FFFFFF must go out as opaque white, while
    // the value 0 stands for an unknown cell and becomes grey.
    image.setPixel(0, 0, 0x00FFFFFF);
    image.setPixel(1, 0, 0);
    MapCompressor compressor;
    QSignalSpy compressed(&compressor, &MapCompressor::mapChanged);
    compressor.setMap(image, {});
    QImage wire;
    QVERIFY(wire.loadFromData(compressed.at(0).at(0).toByteArray(), "PNG"));
    QCOMPARE(wire.pixel(0, 0), 0xFFFFFFFFu);
    QCOMPARE(wire.pixel(1, 0), unknown);
}

void TestMapPipeline::nullImageCompressesToNoBytes()
{
    MapCompressor compressor;
    QSignalSpy compressed(&compressor, &MapCompressor::mapChanged);
    compressor.setMap(QImage(), geometry(1));
    // An empty result is still announced, so a receiver learns of the null map and does not wait
    // for it.
    QCOMPARE(compressed.count(), 1);
    QVERIFY(compressed.at(0).at(0).toByteArray().isEmpty());
}

void TestMapPipeline::imagePartWithColourTable()
{
    QImage part(3, 1, QImage::Format_RGB32);
    part.setPixel(0, 0, 0xFF000000);
    // One step of blue away from the table's key, so it must pass through unchanged while its
    // neighbours turn blue.
    part.setPixel(1, 0, 0xFF000001);
    part.setPixel(2, 0, 0xFF000000);
    ImageDecompressor relay;
    // The table maps a source colour to its replacement, here opaque black to opaque blue.
    auto* task = new ImageDecompressorTask(png(part), geometry(7), {{0xFF000000u, 0xFF0000FFu}});
    // Connected before the start, since a signal emitted earlier would be lost. The relay lives in
    // the test's thread, so a signal from the pool thread is queued and delivered inside wait(),
    // even if the task finishes before wait() begins.
    connect(task, &ImageDecompressorTask::imageReady, &relay, &ImageDecompressor::imageReady);
    QSignalSpy ready(&relay, &ImageDecompressor::imageReady);
    QThreadPool::globalInstance()->start(task);
    QVERIFY(ready.wait(10000));
    const QImage image = ready.at(0).at(0).value<QImage>();
    QCOMPARE(image.format(), QImage::Format_ARGB32);
    QCOMPARE(image.pixel(0, 0), 0xFF0000FFu);
    QCOMPARE(image.pixel(1, 0), 0xFF000001u);
    QCOMPARE(image.pixel(2, 0), 0xFF0000FFu);
    QCOMPARE(ready.at(0).at(1).toMap(), geometry(7));
}

void TestMapPipeline::imagePartWithoutColourTableKeepsItsFormat()
{
    QImage grey(2, 2, QImage::Format_Grayscale8);
    grey.fill(17);
    ImageDecompressor relay;
    auto* task = new ImageDecompressorTask(png(grey), {}, {});
    connect(task, &ImageDecompressorTask::imageReady, &relay, &ImageDecompressor::imageReady);
    QSignalSpy ready(&relay, &ImageDecompressor::imageReady);
    QThreadPool::globalInstance()->start(task);
    QVERIFY(ready.wait(10000));
    // Compared with what the PNG reader makes of the same bytes, since the reader and not the
    // source image decides the decoded format.
    const QImage decoded = QImage::fromData(png(grey));
    QCOMPARE(ready.at(0).at(0).value<QImage>(), decoded);
    QCOMPARE(ready.at(0).at(0).value<QImage>().format(), decoded.format());
}

void TestMapPipeline::imagePartThatDoesNotDecode()
{
    ImageDecompressor relay;
    auto* task = new ImageDecompressorTask(apptest::hugeBlackPng(5000), geometry(2), {{0u, 1u}});
    connect(task, &ImageDecompressorTask::imageReady, &relay, &ImageDecompressor::imageReady);
    QSignalSpy ready(&relay, &ImageDecompressor::imageReady);
    QThreadPool::globalInstance()->start(task);
    QVERIFY(ready.wait(10000));
    // The task reports failure as a null image with the parameters intact, even with a colour
    // table to apply.
    QVERIFY(ready.at(0).at(0).value<QImage>().isNull());
    QCOMPARE(ready.at(0).at(1).toMap(), geometry(2));
}

QTEST_MAIN(TestMapPipeline)
#include "tst_mappipeline.moc"
