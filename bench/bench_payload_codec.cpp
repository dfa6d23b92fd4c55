// Serialisation and decoding of the two payloads the console handles most: a laser scan of 1081 points
// (tiv_korvella_rpc_scan_t) and a 60 KB camera image (tiv_korvella_rpc_image_t), per second, through the
// transport's payload classes against the same fields written and read with a plain QDataStream.

#include "bench_Comparison.h"
#include "bench_Table.h"

#include "tiv/rpc/tiv_rpc_serialization_Serializer.h"
#include "tiv_korvella_rpc_structures.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QVariantMap>
#include <QVector>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

using tiv::rpc::serialization::Serializer;

constexpr int scanPoints = 1081;
constexpr int imageWidth = 160;
constexpr int imageHeight = 128;
// Bytes in one row, 160 * 3 = 480; the whole image is 480 * 128 = 61440 bytes, which is the 60 KB.
constexpr int imageStep = imageWidth * 3; // 60 KB of rgb8
constexpr int durationMs = 400;
// Writer and reader must set the same version, because it decides the byte layout. At this version
// a float takes 4 bytes; from Qt 4.6 on, the stream's default precision would write it as an
// 8-byte double.
constexpr int streamVersion = QDataStream::Qt_4_5;

// Results are added here because a volatile write has to happen, which keeps the compiler from
// dropping the measured work.
volatile qint64 sink = 0;

/// Calls per second of `operation`, run in batches until `durationMs` passed.
double callsPerSecond(const std::function<void()> &operation)
{
    // Warm-up calls outside the clock, so first-call costs such as allocations and cold caches
    // stay out of the rate.
    for (int i = 0; i < 20; ++i)
        operation();
    QElapsedTimer clock;
    clock.start();
    qint64 calls = 0;
    // The clock is read once per batch of 50, which keeps its cost small beside short operations;
    // the run may overshoot the limit by up to a batch.
    while (clock.elapsed() < durationMs) {
        for (int i = 0; i < 50; ++i)
            operation();
        calls += 50;
    }
    // Divides by the time really spent, overshoot included: 100000 calls in 0.4 s give 250000 per
    // second. The factor 1e9 makes the arithmetic floating point.
    return calls * 1e9 / clock.nsecsElapsed();
}

/// The fields of one payload as plain values: what the baseline writes and reads with QDataStream alone.
struct PlainScan
{
    QString typeName;
    QVector<float> ranges;
    QVector<float> intensities;
    // The map iterates in key order, so the order of insertion does not affect the bytes written.
    QVariantMap parameters;

    QByteArray write() const
    {
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(streamVersion);
        // The order of the fields is the format: read() must follow it, and it must match the
        // payload's own order or measure() reports different bytes.
        stream << typeName << ranges << intensities << parameters;
        return bytes;
    }
    bool read(const QByteArray &bytes)
    {
        QDataStream stream(bytes);
        stream.setVersion(streamVersion);
        stream >> typeName >> ranges >> intensities >> parameters;
        // A buffer that ends early leaves the status at ReadPastEnd and gives false; bytes left
        // over after the last field go unnoticed.
        return stream.status() == QDataStream::Ok;
    }
};

struct PlainImage
{
    QString typeName;
    QByteArray data;
    quint32 width = 0;
    quint32 height = 0;
    quint32 step = 0;
    QString format;

    QByteArray write() const
    {
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(streamVersion);
        stream << typeName << data << width << height << step << format;
        return bytes;
    }
    bool read(const QByteArray &bytes)
    {
        QDataStream stream(bytes);
        stream.setVersion(streamVersion);
        stream >> typeName >> data >> width >> height >> step >> format;
        return stream.status() == QDataStream::Ok;
    }
};

PlainScan makeScan()
{
    PlainScan scan;
    // Taken from the payload class itself, so the baseline starts with the same name.
    scan.typeName = tiv_korvella_rpc_scan_t().typeName();
    for (int i = 0; i < scanPoints; ++i) {
        // Ranges swing between 1 and 3 as the angle runs from 0 to 10.8 rad.
        scan.ranges.append(2.0f + std::sin(i * 0.01f));
        scan.intensities.append(float(i % 256));
    }
    // 1081 points have 1080 gaps, so 270 degrees gives 0.25 degrees, about 0.00436 rad, per step.
    const float increment = float(M_PI * 1.5 / (scanPoints - 1));
    // Each value's C++ type is stored with it in the stream, so changing a float to a double or
    // dropping a u suffix changes the bytes.
    scan.parameters = {{QStringLiteral("seq"), 4711u},
                       {QStringLiteral("stamp"), 123456u},
                       {QStringLiteral("angle_min"), -0.75 * M_PI},
                       {QStringLiteral("angle_max"), 0.75 * M_PI},
                       {QStringLiteral("angle_increment"), increment},
                       {QStringLiteral("time_increment"), 0.0000185f},
                       {QStringLiteral("scan_time"), 0.04f},
                       {QStringLiteral("range_min"), 0.05f},
                       {QStringLiteral("range_max"), 30.0f},
                       {QStringLiteral("frame_id"), QStringLiteral("laser_front")}};
    return scan;
}

PlainImage makeImage()
{
    PlainImage image;
    image.typeName = tiv_korvella_rpc_image_t().typeName();
    image.data = QByteArray(imageStep * imageHeight, '\x40');
    image.width = imageWidth;
    image.height = imageHeight;
    image.step = imageStep;
    image.format = QStringLiteral("rgb8");
    return image;
}

struct Rates
{
    double encodeTransport = 0;
    double encodeBaseline = 0;
    double decodeTransport = 0;
    double decodeBaseline = 0;
    int bytes = 0;
    // True when both encoders gave identical bytes; the rates compare like with like only then.
    bool sameBytes = false;
};

/// Encodes and decodes `payload` (already filled) and `plain` (the same fields) for the same bytes.
template <typename Payload, typename Plain>
Rates measure(const Payload &payload, Plain plain)
{
    Rates rates;
    // This one buffer is the reference for the equality check and the input of both decoders.
    const QByteArray encoded = Serializer::serializeData(payload);
    rates.bytes = encoded.size();
    rates.sameBytes = encoded == plain.write();
    rates.encodeTransport = callsPerSecond([&payload] { sink = sink + Serializer::serializeData(payload).size(); });
    rates.encodeBaseline = callsPerSecond([&plain] { sink = sink + plain.write().size(); });
    rates.decodeTransport = callsPerSecond([&encoded] {
        // A new object for each call, as in the baseline, so both decode rates include
        // construction and destruction.
        Payload decoded;
        Serializer::deserializeData(encoded, decoded);
    });
    rates.decodeBaseline = callsPerSecond([&encoded] {
        Plain decoded;
        // Adds 1 for each successful read.
        sink = sink + decoded.read(encoded);
    });
    return rates;
}

void addRows(bench::Table &table, const QString &name, const Rates &rates)
{
    using bench::Comparison;
    const QString perSecond = QStringLiteral("/s");
    table.addRow(Comparison{name + QStringLiteral(", serialise"), rates.encodeTransport, rates.encodeBaseline, perSecond}
                     .cells());
    table.addRow(Comparison{name + QStringLiteral(", decode"), rates.decodeTransport, rates.decodeBaseline, perSecond}
                     .cells());
    // The rows stay in the table even on a mismatch; the note marks them as not comparable.
    if (!rates.sameBytes)
        table.addNote(name + QStringLiteral(": the baseline's bytes differ from the payload's; the comparison is off."));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);

    const PlainScan plainScan = makeScan();
    tiv_korvella_rpc_scan_t scan;
    // The payload is filled from the plain struct, so both encoders get equal values.
    scan.ranges->value = plainScan.ranges;
    scan.intensities->value = plainScan.intensities;
    scan.parameters->value = plainScan.parameters;
    const Rates scanRates = measure(scan, plainScan);

    const PlainImage plainImage = makeImage();
    tiv_korvella_rpc_image_t image;
    image.data->value = plainImage.data;
    image.width->value = plainImage.width;
    image.height->value = plainImage.height;
    image.step->value = plainImage.step;
    image.format->value = plainImage.format;
    const Rates imageRates = measure(image, plainImage);

    bench::Table table(QStringLiteral("Payload serialisation and decoding, payloads per second"),
                       bench::Comparison::header(QStringLiteral("plain QDataStream")));
    addRows(table, QStringLiteral("scan, %1 points (%2 B)").arg(scanPoints).arg(scanRates.bytes), scanRates);
    addRows(table, QStringLiteral("image, %1 KB (%2 B)").arg(imageStep * imageHeight / 1024).arg(imageRates.bytes),
            imageRates);
    table.addNote(QStringLiteral("Baseline: the same fields written and read with a plain QDataStream of the wire's "
                                 "version (Qt's own container readers), giving the same bytes."));
    table.print();
    // The exit code reflects only whether the bytes matched for both payloads, not how fast either
    // side was.
    return scanRates.sameBytes && imageRates.sameBytes ? 0 : 1;
}
