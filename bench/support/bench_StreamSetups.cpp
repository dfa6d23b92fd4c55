/*
 * Measures one publisher and one subscriber through a server in a child process, over the
 * transport or over the raw relay. Both variants only build their ends and pass them to the same
 * sequence of start, connect, warm-up and windowed run, so the results can be compared.
 */
#include "bench_StreamSetups.h"

#include "bench_Names.h"
#include "bench_PeerProcess.h"
#include "bench_RawEnds.h"
#include "bench_TransportEnds.h"

#include <functional>

namespace bench {

namespace {
MeasuredStream measure(const QString &serverMode, StreamPublisher &publisher, StreamSubscriber &subscriber,
                       const std::function<bool(quint16)> &connectBoth, int valueSize, int durationMs)
{
    MeasuredStream measured;
    PeerProcess server({serverMode});
    // Short-circuiting keeps the order: the port is read only once the server has started, and
    // warm-up needs both connections. A failure returns the default result, whose complete is
    // false.
    if (!server.startServer() || !connectBoth(server.port()) || !warmUp(publisher, {&subscriber}))
        return measured;
    server.memory().openPeakWindow();
    measured.stream = runWindowed(publisher, {&subscriber}, streamWindowFor(valueSize), durationMs);
    measured.serverPeakGrowthMB = server.memory().peakGrowthKiB() / 1024.0;
    return measured;
}
} // namespace

MeasuredStream combineRounds(const MeasuredStream &first, const MeasuredStream &second)
{
    // Seconds, published and delivered stay those of the faster round; on a tie the first one
    // wins.
    MeasuredStream combined =
        first.stream.valuesPerSecond() >= second.stream.valuesPerSecond() ? first : second;
    combined.stream.complete = first.stream.complete && second.stream.complete;
    combined.stream.missing = first.stream.missing + second.stream.missing;
    combined.stream.reordered = first.stream.reordered + second.stream.reordered;
    combined.serverPeakGrowthMB = qMax(first.serverPeakGrowthMB, second.serverPeakGrowthMB);
    return combined;
}

int streamWindowFor(int valueSize)
{
    // 4 KiB values give 2048, cut to 1000; 64 KiB gives 128; 4 MiB gives 2, raised to 4. valueSize
    // must be above 0.
    return qBound(4, (8 << 20) / valueSize, 1000);
}

MeasuredStream measureTransportStream(int valueSize, int durationMs)
{
    TransportPublisher publisher(Names::streamTopic(), valueSize);
    TransportSubscriber subscriber(Names::streamTopic());
    return measure(
        QStringLiteral("transport"), publisher, subscriber,
        [&](quint16 port) { return subscriber.connectToServer(port) && publisher.connectToServer(port); }, valueSize,
        durationMs);
}

MeasuredStream measureRawStream(int valueSize, int durationMs)
{
    RawPublisher publisher(valueSize);
    RawSubscriber subscriber;
    return measure(
        QStringLiteral("raw"), publisher, subscriber,
        [&](quint16 port) { return subscriber.connectToServer(port) && publisher.connectToServer(port); }, valueSize,
        durationMs);
}

} // namespace bench
