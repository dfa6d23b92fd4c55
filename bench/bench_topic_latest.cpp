// Latest-value topics: a publisher (a child process) offers values faster than they can be carried or
// handled, and only the newest waiting value should go on, so that stale values are dropped and memory stays
// bounded. Reported per value size: what arrives and how old it is, against raw streaming of the same size,
// and the peak memory growth of the server (a child process) and of the subscriber (this process), read from
// /proc/<pid>/status VmHWM after resetting it through clear_refs; and against a plain socket that writes each
// value in a call of its own, which bounds any path that must send the newest value as soon as it can. Then the
// same with a subscriber whose listener is slower than its publisher.

#include "bench_Comparison.h"
#include "bench_Names.h"
#include "bench_PeerProcess.h"
#include "bench_ProcessMemory.h"
#include "bench_RawValueWrites.h"
#include "bench_StreamSetups.h"
#include "bench_Table.h"
#include "bench_TransportEnds.h"
#include "bench_Wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>

namespace {

constexpr int floodMs = 1500;
constexpr int rawStreamMs = 1000;
// What is still on its way when the publisher stops may arrive until the subscriber is quiet this long.
constexpr int quietMs = 300;
constexpr int drainLimitMs = 5000;
// The size whose latest-value figure is held against the enqueued topic's.
constexpr int enqueuedGoalValueSize = 4 << 10;

struct Flood
{
    bool ok = false;
    quint64 published = 0;
    quint64 deliveredWhilePublishing = 0;
    quint64 delivered = 0;
    double medianAgeMs = 0;
    double maxAgeMs = 0;
    double serverPeakGrowthMB = 0;
    double subscriberPeakGrowthMB = 0;
    double publisherPeakGrowthMB = 0;

    double offeredPerSecond() const { return published * 1000.0 / floodMs; }
    double deliveredPerSecond() const { return deliveredWhilePublishing * 1000.0 / floodMs; }
};

void spin(int microseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.nsecsElapsed() < qint64(microseconds) * 1000) {
    }
}

/// Floods the latest-value topic at `rate` values/s for floodMs; each value costs the listener
/// `listenerCostUs` of busy time.
Flood flood(int valueSize, int rate, int listenerCostUs)
{
    Flood result;
    bench::PeerProcess server({QStringLiteral("transport")});
    bench::TransportSubscriber subscriber(bench::Names::latestTopic());
    if (!server.startServer() || !subscriber.connectToServer(server.port()))
        return result;
    bench::StreamCounter &counter = subscriber.counter();
    counter.setRecordingAges(true);
    if (listenerCostUs > 0)
        counter.arrived = [listenerCostUs] { spin(listenerCostUs); };

    bench::ProcessMemory subscriberMemory;
    server.memory().openPeakWindow();
    subscriberMemory.openPeakWindow();
    bench::PeerProcess publisher({QStringLiteral("publish"), QString::number(server.port()),
                                  QString::number(valueSize), QString::number(rate), QString::number(floodMs)});
    if (!publisher.start())
        return result;
    bench::waitUntil([&publisher] { return !publisher.isRunning(); }, floodMs + 30000);
    result.deliveredWhilePublishing = counter.received();

    quint64 lastCount = counter.received();
    QElapsedTimer quiet;
    quiet.start();
    bench::waitUntil(
        [&] {
            if (counter.received() != lastCount) {
                lastCount = counter.received();
                quiet.restart();
            }
            return quiet.elapsed() > quietMs;
        },
        drainLimitMs);

    result.published = quint64(qMax<qint64>(0, publisher.result(QStringLiteral("published"))));
    result.publisherPeakGrowthMB = publisher.result(QStringLiteral("peak_growth_kib")) / 1024.0;
    result.serverPeakGrowthMB = server.memory().peakGrowthKiB() / 1024.0;
    result.subscriberPeakGrowthMB = subscriberMemory.peakGrowthKiB() / 1024.0;
    result.delivered = counter.received();
    QVector<qint64> ages = counter.agesNs();
    std::sort(ages.begin(), ages.end());
    if (!ages.isEmpty()) {
        result.medianAgeMs = ages.at(ages.size() / 2) / 1e6;
        result.maxAgeMs = ages.last() / 1e6;
    }
    counter.arrived = nullptr;
    result.ok = result.published > 0 && result.delivered > 0;
    return result;
}

QStringList floodCells(const QString &name, const Flood &flood)
{
    return {name,
            bench::formatNumber(flood.offeredPerSecond()),
            bench::formatNumber(flood.deliveredPerSecond()),
            bench::formatNumber(flood.medianAgeMs) + QStringLiteral(" / ") + bench::formatNumber(flood.maxAgeMs),
            bench::formatNumber(flood.serverPeakGrowthMB),
            bench::formatNumber(flood.subscriberPeakGrowthMB),
            bench::formatNumber(flood.publisherPeakGrowthMB)};
}

const QStringList floodHeader = {QStringLiteral("case"),
                                 QStringLiteral("offered/s"),
                                 QStringLiteral("delivered/s"),
                                 QStringLiteral("age ms median / max"),
                                 QStringLiteral("server MB"),
                                 QStringLiteral("subscriber MB"),
                                 QStringLiteral("publisher MB")};

struct FastCase
{
    int valueSize;
    int rate;
};

struct SlowCase
{
    int valueSize;
    int rate;
    int listenerCostUs;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    bool allOk = true;

    // Offered rates above what the enqueued path carries (see bench_topic_throughput).
    const FastCase fastCases[] = {{4 << 10, 100000}, {60 << 10, 12000}, {4 << 20, 250}};
    using bench::Comparison;
    bench::Table throughput(QStringLiteral("Latest-value topic, publisher offering more than the path carries: "
                                           "delivered value bytes against raw streaming"),
                            Comparison::header(QStringLiteral("raw streaming")));
    bench::Table floods(QStringLiteral("Latest-value topic floods: rates, age of what arrives, peak memory growth"),
                        floodHeader);
    // Every value that leaves a latest-value channel leaves in a write of its own, on each of its two hops: at
    // best one socket's rate of such writes. Shown for the size held against the enqueued figure.
    bench::Table againstValueWrites(QStringLiteral("Latest-value topic against a plain socket writing each value "
                                                   "in a call of its own"),
                                    Comparison::header(QStringLiteral("raw, a write each")));
    // A latest-value topic with its path free should carry about what an enqueued one does.
    bench::Table againstEnqueued(QStringLiteral("Latest-value topic against the enqueued topic of the transport, "
                                                "same value size"),
                                 Comparison::header(QStringLiteral("enqueued")));
    for (const FastCase &fast : fastCases) {
        const Flood result = flood(fast.valueSize, fast.rate, 0);
        const bench::MeasuredStream raw = bench::measureRawStream(fast.valueSize, rawStreamMs);
        allOk = allOk && result.ok;
        const QString size = bench::formatBytes(fast.valueSize);
        const double deliveredMBps = result.deliveredPerSecond() * fast.valueSize / 1e6;
        throughput.addRow(Comparison{size + QStringLiteral(" values, delivered MB/s"), deliveredMBps,
                                     raw.stream.megabytesPerSecond(fast.valueSize), QStringLiteral("MB/s")}
                              .cells());
        floods.addRow(floodCells(size + QStringLiteral(" values"), result));
        if (fast.valueSize == enqueuedGoalValueSize) {
            againstValueWrites.addRow(Comparison{size + QStringLiteral(" values, delivered values/s"),
                                                 result.deliveredPerSecond(),
                                                 bench::measureRawValueWrites(fast.valueSize, rawStreamMs),
                                                 QStringLiteral("/s")}
                                          .cells());
            const bench::MeasuredStream enqueued = bench::measureTransportStream(fast.valueSize, rawStreamMs);
            againstEnqueued.addRow(Comparison{size + QStringLiteral(" values, delivered MB/s"), deliveredMBps,
                                              enqueued.stream.megabytesPerSecond(fast.valueSize),
                                              QStringLiteral("MB/s"), Comparison::AtLeast, 0.5}
                                       .cells());
        }
    }

    const SlowCase slowCases[] = {{4 << 10, 2000, 5000}, {60 << 10, 1000, 5000}};
    for (const SlowCase &slow : slowCases) {
        const Flood result = flood(slow.valueSize, slow.rate, slow.listenerCostUs);
        allOk = allOk && result.ok;
        floods.addRow(floodCells(QStringLiteral("%1 values, listener %2 ms a value")
                                     .arg(bench::formatBytes(slow.valueSize))
                                     .arg(slow.listenerCostUs / 1000),
                                 result));
    }
    throughput.addNote(QStringLiteral("Delivered while the publisher (a child process) published for %1 ms; raw "
                                      "streaming is the enqueued raw relay run of the same size. A publisher that "
                                      "offers more than its own client serializes and sends builds a backlog in its "
                                      "own process (publisher MB below), which then limits what is delivered.")
                           .arg(floodMs));
    floods.addNote(QStringLiteral("Ages: from the value's making in the publisher to its arrival at the listener. "
                                  "Memory: peak growth (VmHWM above the size at the start, reset through "
                                  "/proc/<pid>/clear_refs) of the server and publisher child processes and of this "
                                  "process, which holds only the subscriber."));
    againstEnqueued.addNote(QStringLiteral("The latest-value figure of the table above against an enqueued run of "
                                           "%1 ms through the transport (publisher and subscriber in this process, "
                                           "as in the topic throughput benchmark).")
                                .arg(rawStreamMs));
    againstValueWrites.addNote(QStringLiteral("Raw: a loopback TCP socket with TCP_NODELAY sends a value of the "
                                              "size per system call for %1 ms to a thread of this process that "
                                              "reads it away; no relay, no framing, no second hop.")
                                   .arg(rawStreamMs));
    throughput.print();
    againstValueWrites.print();
    againstEnqueued.print();
    floods.print();
    return allOk ? 0 : 1;
}
