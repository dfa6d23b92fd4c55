#pragma once

#include "bench_StreamRun.h"

namespace bench {

/// A windowed stream run between one publisher and one subscriber, with the server end's peak memory growth.
struct MeasuredStream
{
    StreamResult stream;
    double serverPeakGrowthMB = 0;
};

/// Rounds of each comparison, transport and baseline taking turns, so that a passing load on the machine
/// does not decide a ratio.
constexpr int comparisonRounds = 3;

/// Two rounds of the same run as one: the faster stream, the higher memory peak, the faults of both.
MeasuredStream combineRounds(const MeasuredStream &first, const MeasuredStream &second);

/// Values in flight for a windowed run: about 8 MiB, at least 4 values and at most 1000.
int streamWindowFor(int valueSize);

/// Through the transport's server (a child process) on its enqueued topic.
MeasuredStream measureTransportStream(int valueSize, int durationMs);
/// Through the raw relay (a child process), the same frames on plain sockets.
MeasuredStream measureRawStream(int valueSize, int durationMs);

} // namespace bench
