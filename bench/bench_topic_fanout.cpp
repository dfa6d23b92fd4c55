// Fan-out: one publisher, 20 subscribers, 4 KB values on an enqueued topic through the server, against a
// relay on plain sockets that copies the same frames to 20 raw subscribers. Both keep the same number of
// values in flight to the slowest subscriber; the server end runs in a child process, whose peak memory
// growth is read from /proc/<pid>/status (VmHWM, reset through clear_refs).

#include "bench_Comparison.h"
#include "bench_Names.h"
#include "bench_PeerProcess.h"
#include "bench_RawEnds.h"
#include "bench_StreamRun.h"
#include "bench_StreamSetups.h"
#include "bench_Table.h"
#include "bench_TransportEnds.h"

#include <QCoreApplication>

#include <memory>
#include <vector>

namespace {

constexpr int subscriberCount = 20;
constexpr int valueSize = 4 << 10;
// With 4 KB values this allows about 1 MB on the way to the slowest subscriber (256 x 4096 bytes).
// Changing it shifts both the throughput and the server's memory growth, for both kinds alike.
constexpr int window = 256;
constexpr int durationMs = 1500;

// Runs one measurement with a new server process and new connections, so nothing carries over from
// the run before. Both end types must be constructible without arguments, and serverMode must name
// the server that speaks their protocol. If a start, a connection or the warm-up fails, the
// default-constructed result is returned.
template <typename Publisher, typename Subscriber>
bench::MeasuredStream run(const QString &serverMode)
{
    bench::MeasuredStream measured;
    Publisher publisher;
    bench::PeerProcess server({serverMode});
    if (!server.startServer())
        return measured;
    // Held by pointer so that each subscriber keeps its address while the vector grows; the plain
    // pointers in ends rely on this and own nothing.
    std::vector<std::unique_ptr<Subscriber>> subscribers;
    QList<bench::StreamSubscriber *> ends;
    for (int i = 0; i < subscriberCount; ++i) {
        subscribers.push_back(std::make_unique<Subscriber>());
        if (!subscribers.back()->connectToServer(server.port()))
            return measured;
        ends.append(subscribers.back().get());
    }
    // The publisher connects last, when all subscribers are connected, and the warm-up runs before
    // the memory window opens.
    if (!publisher.connectToServer(server.port()) || !bench::warmUp(publisher, ends))
        return measured;
    // Opened only now, so that memory taken by start-up, connections and warm-up counts as the
    // starting size and not as growth. It has to be read after the stream has run.
    server.memory().openPeakWindow();
    measured.stream = bench::runWindowed(publisher, ends, window, durationMs);
    measured.serverPeakGrowthMB = server.memory().peakGrowthKiB() / 1024.0;
    return measured;
}

// The ends of both kinds, constructible without arguments.
class StreamTopicPublisher : public bench::TransportPublisher
{
public:
    StreamTopicPublisher() : bench::TransportPublisher(bench::Names::streamTopic(), valueSize) {}
};

class StreamTopicSubscriber : public bench::TransportSubscriber
{
public:
    StreamTopicSubscriber() : bench::TransportSubscriber(bench::Names::streamTopic()) {}
};

// Only the publisher needs a wrapper on the raw side, to fix the value size; the raw subscriber is
// already constructible without arguments.
class SizedRawPublisher : public bench::RawPublisher
{
public:
    SizedRawPublisher() : bench::RawPublisher(valueSize) {}
};

bench::MeasuredStream runTransport()
{
    return run<StreamTopicPublisher, StreamTopicSubscriber>(QStringLiteral("transport"));
}

bench::MeasuredStream runRaw()
{
    // The mode and the end classes belong together: these ends talk to the raw relay, those of
    // runTransport to the transport's server.
    return run<SizedRawPublisher, bench::RawSubscriber>(QStringLiteral("raw"));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    bench::MeasuredStream transport = runTransport();
    bench::MeasuredStream raw = runRaw();
    // Starts at 1 because the first run of each kind was made above and gives combineRounds
    // something to combine with: a count of 3 would mean two more passes here.
    for (int round = 1; round < bench::comparisonRounds; ++round) {
        transport = bench::combineRounds(transport, runTransport());
        raw = bench::combineRounds(raw, runRaw());
    }

    using bench::Comparison;
    bench::Table table(QStringLiteral("Fan-out, 1 publisher -> server -> %1 subscribers, 4 KB values, enqueued topic, "
                                      "TCP loopback")
                           .arg(subscriberCount),
                       Comparison::header(QStringLiteral("raw relay")));
    // The stream's rate counts each value once, while the server sends it to every subscriber: 100
    // MB/s published means 2000 MB/s delivered. Both sides are scaled alike, so their ratio stays
    // the same.
    const double fanOut = subscriberCount;
    table.addRow(Comparison{QStringLiteral("delivered to all subscribers, MB/s"),
                            transport.stream.megabytesPerSecond(valueSize) * fanOut,
                            raw.stream.megabytesPerSecond(valueSize) * fanOut, QStringLiteral("MB/s"),
                            Comparison::AtLeast, 0.8}
                     .cells());
    table.addRow(Comparison{QStringLiteral("values per subscriber, values/s"), transport.stream.valuesPerSecond(),
                            raw.stream.valuesPerSecond(), QStringLiteral("/s")}
                     .cells());
    table.addRow(Comparison{QStringLiteral("server peak growth"), transport.serverPeakGrowthMB, raw.serverPeakGrowthMB,
                            QStringLiteral("MB")}
                     .cells());
    bool allComplete = true;
    // Goes over pointers to the two results themselves, because the note below tells the sides
    // apart by comparing addresses.
    for (const bench::MeasuredStream *measured : {&transport, &raw}) {
        const bench::StreamResult &stream = measured->stream;
        // Any lost or reordered value on either side, raw included, marks the whole benchmark as
        // failed; the tables are still printed, with a note for each side concerned.
        if (!stream.complete || stream.missing > 0 || stream.reordered > 0) {
            allComplete = false;
            table.addNote(QStringLiteral("%1: the slowest subscriber got %2 of %3 values; %4 missing, %5 out of order "
                                         "over all subscribers")
                              .arg(measured == &transport ? QStringLiteral("transport") : QStringLiteral("raw"))
                              .arg(stream.delivered)
                              .arg(stream.published)
                              .arg(stream.missing)
                              .arg(stream.reordered));
        }
    }
    table.addNote(QStringLiteral("Best of %1 runs of %2 ms each, transport and raw taking turns, with %3 values in "
                                 "flight to the slowest subscriber; all subscribers in this process, the server end in "
                                 "a child process.")
                      .arg(bench::comparisonRounds)
                      .arg(durationMs)
                      .arg(window));
    table.addNote(QStringLiteral("Server peak growth: VmHWM of the server process above its size at the start of the "
                                 "run, the peak reset through /proc/<pid>/clear_refs; the highest of the runs."));
    table.print();
    // The exit code tells only whether the streams arrived complete and in order; falling short of
    // the 0.8 goal or a large memory growth does not affect it.
    return allComplete ? 0 : 1;
}
