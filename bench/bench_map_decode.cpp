// A 4000 x 4000 map through the localisation map's decoder thread to the in-memory map image (ARGB, unknown
// cells transparent), against a bare QImage::loadFromData of the same PNG bytes, milliseconds per map.

#include "bench_Comparison.h"
#include "bench_Table.h"

#include "MapDecompressor.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>

#include <algorithm>
#include <vector>

namespace {

constexpr int side = 4000;
// An odd count, so the median is one measured value: index 7 / 2 = 3, the fourth of seven sorted
// times.
constexpr int runs = 7;
// Opaque grey that the decoder has to turn into transparent cells; decoderMs checks this at the
// top left cell.
constexpr QRgb unknown = 0xFFCDCDCD;

/// A hall: the left 30% unexplored, walls every 200 cells, free floor with scattered obstacle cells.
QImage makeMap()
{
    // RGB32 keeps each pixel in 32 bits, which is what lets scanLine be written through a QRgb
    // pointer.
    QImage map(side, side, QImage::Format_RGB32);
    // The fixed seed gives the same obstacles on every start, so results stay comparable.
    quint32 noise = 12345;
    for (int y = 0; y < side; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(map.scanLine(y));
        for (int x = 0; x < side; ++x) {
            // Unsigned overflow wraps modulo 2^32, as this generator needs. The test below uses
            // the top byte: values 0 to 2 of 256 make about 1.2% of the cells obstacles.
            noise = noise * 1664525u + 1013904223u;
            QRgb cell = 0xFFFFFFFF;
            // Multiplying first keeps the integer result exact: 4000 * 3 / 10 = 1200, so columns 0
            // to 1199 are unknown and hold no walls.
            if (x < side * 3 / 10)
                cell = unknown;
            else if (x % 200 < 3 || y % 200 < 3 || (noise >> 24) < 3)
                cell = 0xFF000000;
            row[x] = cell;
        }
    }
    return map;
}

QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

/// Milliseconds from handing the bytes in until the map image is back in this thread.
double decoderMs(MapDecompressor& decompressor, const QByteArray& bytes)
{
    QEventLoop loop;
    QImage result;
    // With the loop as context the lambda runs in this thread, so the result needs no lock.
    const auto connection = QObject::connect(&decompressor, &MapDecompressor::mapChanged, &loop,
                                             [&](const QImage& image, const QVariantMap&) {
                                                 result = image;
                                                 loop.quit();
                                             });
    QElapsedTimer clock;
    clock.start();
    decompressor.setCompressedMap(bytes, QVariantMap());
    loop.exec();
    const double ms = clock.nsecsElapsed() / 1e6;
    QObject::disconnect(connection);
    // Checked after the clock was read. The size comes first, so pixel() is not asked of an empty
    // image; cell (0, 0) is unknown and must be fully transparent.
    if (result.size() != QSize(side, side) || result.pixel(0, 0) != 0)
        qFatal("the decoder did not produce the map image");
    return ms;
}

double baselineMs(const QByteArray& bytes)
{
    QElapsedTimer clock;
    clock.start();
    QImage image;
    image.loadFromData(bytes);
    const double ms = clock.nsecsElapsed() / 1e6;
    if (image.size() != QSize(side, side))
        qFatal("the baseline did not decode");
    return ms;
}

bench::Comparison measure(const QString& name, MapDecompressor& decompressor, const QByteArray& bytes)
{
    std::vector<double> decoder;
    std::vector<double> baseline;
    // One discarded run of each keeps first-use costs out of the medians.
    decoderMs(decompressor, bytes);
    baselineMs(bytes);
    // Taking turns spreads a drift in machine load over both series.
    for (int i = 0; i < runs; ++i) {
        decoder.push_back(decoderMs(decompressor, bytes));
        baseline.push_back(baselineMs(bytes));
    }
    return bench::Comparison{name, median(decoder), median(baseline), QStringLiteral("ms"),
                             bench::Comparison::AtMost, 1.3};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    qSetMessagePattern(QString());
    const QImage map = makeMap();
    const QByteArray rgb = png(map);
    // All map colours have equal red, green and blue, so the grey version shows the same cells.
    const QByteArray grey = png(map.convertToFormat(QImage::Format_Grayscale8));

    MapDecompressor decompressor(QStringLiteral("LocalisationMap"));
    bench::Table table(QStringLiteral("Map decoding, 4000 x 4000 cells with 30% unknown, median of %1 runs").arg(runs),
                       bench::Comparison::header(QStringLiteral("QImage::loadFromData")));
    table.addRow(measure(QStringLiteral("RGB PNG (%1 KB)").arg(rgb.size() / 1024), decompressor, rgb).cells());
    table.addRow(measure(QStringLiteral("grey PNG (%1 KB)").arg(grey.size() / 1024), decompressor, grey).cells());
    table.addNote(QStringLiteral("The decoder's figure includes the hand-over to its thread and back."));
    table.print();
    return 0;
}
