/*
 * Drives a publisher and its subscribers from one thread. Warm-up values repeat until each
 * subscriber has seen one; then a closed loop publishes only as fast as the slowest subscriber
 * receives. The counters' arrived callback refills the window, while waitUntil runs the events and
 * checks for the end. warmUp belongs first, since it also resets the counters that runWindowed
 * reads.
 */
#include "bench_StreamRun.h"

#include "bench_SequencedBytes.h"
#include "bench_Wait.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace bench {

namespace {
constexpr int warmUpTimeoutMs = 10000;
constexpr int warmUpIntervalMs = 20;
constexpr int drainTimeoutMs = 60000;
// A run whose slowest subscriber gets nothing for this long has lost values; it ends there.
constexpr int stallTimeoutMs = 5000;

quint64 slowestReceived(const QList<StreamSubscriber *> &subscribers)
{
    // The minimum starts at the largest quint64, so an empty list yields that value and not 0.
    quint64 slowest = ~quint64(0);
    for (StreamSubscriber *subscriber : subscribers)
        slowest = std::min(slowest, subscriber->counter().received());
    return slowest;
}
} // namespace

bool warmUp(StreamPublisher &publisher, const QList<StreamSubscriber *> &subscribers)
{
    auto allWarm = [&subscribers] {
        return std::all_of(subscribers.cbegin(), subscribers.cend(),
                           [](StreamSubscriber *subscriber) { return subscriber->counter().isWarmedUp(); });
    };
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&publisher] { publisher.publish(SequencedBytes::warmUp); });
    publisher.publish(SequencedBytes::warmUp);
    ticker.start(warmUpIntervalMs);
    const bool warm = waitUntil(allWarm, warmUpTimeoutMs);
    ticker.stop();
    if (!warm)
        std::fprintf(stderr, "subscribers did not receive the warm-up values\n");
    // Late warm-up values may still arrive after this; take recognises them by their number and
    // leaves the counts alone.
    for (StreamSubscriber *subscriber : subscribers)
        subscriber->counter().reset();
    return warm;
}

StreamResult runWindowed(StreamPublisher &publisher, const QList<StreamSubscriber *> &subscribers, int window,
                         int durationMs)
{
    StreamResult result;
    QElapsedTimer clock;
    bool publishing = true;
    quint64 published = 0;
    qint64 lastArrivalNs = 0;
    auto topUp = [&] {
        lastArrivalNs = clock.nsecsElapsed();
        if (!publishing)
            return;
        if (clock.elapsed() >= durationMs) {
            publishing = false;
            return;
        }
        const quint64 slowest = slowestReceived(subscribers);
        // With a window of 4, 10 values published and 8 received by the slowest, two more go out.
        while (published - slowest < quint64(window))
            publisher.publish(published++);
    };
    for (StreamSubscriber *subscriber : subscribers)
        subscriber->counter().arrived = topUp;

    clock.start();
    topUp();
    quint64 lastSlowest = 0;
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    auto finishedOrStalled = [&] {
        const quint64 slowest = slowestReceived(subscribers);
        if (slowest != lastSlowest) {
            lastSlowest = slowest;
            sinceProgress.restart();
        }
        return (!publishing && slowest >= published) || sinceProgress.elapsed() > stallTimeoutMs;
    };
    waitUntil(finishedOrStalled, durationMs + drainTimeoutMs);
    result.complete = !publishing && slowestReceived(subscribers) >= published;
    // Time runs to the last arrival, so waiting out a stall does not lower the rate.
    result.seconds = lastArrivalNs / 1e9;
    result.published = published;
    result.delivered = slowestReceived(subscribers);
    for (StreamSubscriber *subscriber : subscribers) {
        // The callback refers to locals of this function and must be gone before they are.
        subscriber->counter().arrived = nullptr;
        result.missing += subscriber->counter().missing();
        result.reordered += subscriber->counter().reordered();
    }
    return result;
}

} // namespace bench
