// Topic throughput from one publishing client through the server to one subscriber, on an enqueued topic
// so that every value counts, against raw streaming of the same frames through a relay on plain sockets.
// Both keep the same number of values in flight; the server end runs in a child process, whose peak
// memory growth during each run is read from /proc/<pid>/status (VmHWM, reset through clear_refs).

#include "bench_Comparison.h"
#include "bench_StreamSetups.h"
#include "bench_Table.h"

#include <QCoreApplication>

namespace {
constexpr int durationMs = 1000;
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    using bench::Comparison;
    bench::Table table(QStringLiteral("Topic throughput, 1 publisher -> server -> 1 subscriber, enqueued topic, TCP loopback"),
                       Comparison::header(QStringLiteral("raw streaming")));
    // Value sizes in bytes may be given as arguments, to look at one of them alone.
    QList<int> valueSizes;
    for (const QString &argument : app.arguments().mid(1))
        valueSizes.append(argument.toInt());
    if (valueSizes.isEmpty())
        valueSizes = {64, 4 << 10, 60 << 10, 4 << 20};
    bool allComplete = true;
    for (const int valueSize : qAsConst(valueSizes)) {
        bench::MeasuredStream transport = bench::measureTransportStream(valueSize, durationMs);
        bench::MeasuredStream raw = bench::measureRawStream(valueSize, durationMs);
        for (int round = 1; round < bench::comparisonRounds; ++round) {
            transport = bench::combineRounds(transport, bench::measureTransportStream(valueSize, durationMs));
            raw = bench::combineRounds(raw, bench::measureRawStream(valueSize, durationMs));
        }
        const QString size = bench::formatBytes(valueSize);
        // Small values cost per value, larger ones per byte: the goals differ.
        const double goalRatio = valueSize >= (4 << 10) ? 0.8 : 0.3;
        table.addRow(Comparison{size + QStringLiteral(" values, MB/s"), transport.stream.megabytesPerSecond(valueSize),
                                raw.stream.megabytesPerSecond(valueSize), QStringLiteral("MB/s"), Comparison::AtLeast,
                                goalRatio}
                         .cells());
        table.addRow(Comparison{size + QStringLiteral(" values, values/s"), transport.stream.valuesPerSecond(),
                                raw.stream.valuesPerSecond(), QStringLiteral("/s"), Comparison::AtLeast, goalRatio}
                         .cells());
        table.addRow(Comparison{size + QStringLiteral(" values, server peak growth"), transport.serverPeakGrowthMB,
                                raw.serverPeakGrowthMB, QStringLiteral("MB")}
                         .cells());
        for (const bench::MeasuredStream *measured : {&transport, &raw}) {
            const bench::StreamResult &stream = measured->stream;
            if (!stream.complete || stream.missing > 0 || stream.reordered > 0) {
                allComplete = false;
                table.addNote(QStringLiteral("%1 %2: %3 of %4 values arrived, %5 missing, %6 out of order")
                                  .arg(measured == &transport ? QStringLiteral("transport") : QStringLiteral("raw"), size)
                                  .arg(stream.delivered)
                                  .arg(stream.published)
                                  .arg(stream.missing)
                                  .arg(stream.reordered));
            }
        }
    }
    table.addNote(QStringLiteral("Best of %1 runs of %2 ms each, transport and raw taking turns, with about 8 MiB (4 "
                                 "to 1000 values) in flight; value sizes count the serialized value; raw frames carry "
                                 "the same bytes (header, publisher info, value).")
                      .arg(bench::comparisonRounds)
                      .arg(durationMs));
    table.addNote(QStringLiteral("Server peak growth: VmHWM of the server process (a child) above its size at the "
                                 "start of the run, the peak reset through /proc/<pid>/clear_refs; the highest of the runs."));
    table.print();
    return allComplete ? 0 : 1;
}
