#pragma once

#include "bench_StreamCounter.h"

#include <QList>

namespace bench {

/// What a stream run delivered to each subscriber.
struct StreamResult
{
    bool complete = false; ///< every value reached every subscriber (or, for a flood, the run ended in time)
    double seconds = 0;
    quint64 published = 0;
    quint64 delivered = 0;  ///< values the slowest subscriber received
    quint64 missing = 0;    ///< summed over the subscribers
    quint64 reordered = 0;  ///< summed over the subscribers

    double valuesPerSecond() const { return seconds > 0 ? delivered / seconds : 0; }
    /// Value bytes per second that reach one subscriber.
    double megabytesPerSecond(int valueSize) const { return valuesPerSecond() * valueSize / 1e6; }
};

/// Publishes warm-up values until every subscriber has received one, so a run starts with every
/// subscription in place. False when that does not happen within the time-out.
bool warmUp(StreamPublisher &publisher, const QList<StreamSubscriber *> &subscribers);

/// Keeps `window` values in flight between the publisher and the slowest subscriber for `durationMs`, then
/// waits until every subscriber has every value. All ends must live in the calling thread.
StreamResult runWindowed(StreamPublisher &publisher, const QList<StreamSubscriber *> &subscribers, int window,
                         int durationMs);

} // namespace bench
