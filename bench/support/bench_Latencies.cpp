/*
 * Times a callback again and again and draws rates and percentiles from the samples. The samples
 * are sorted once, when the run ends, and percentileUs relies on that order.
 */
#include "bench_Latencies.h"

#include <QElapsedTimer>

#include <algorithm>

namespace bench {

Latencies Latencies::measure(const std::function<bool()> &call, int warmUpCalls, int durationMs)
{
    Latencies latencies;
    for (int i = 0; i < warmUpCalls; ++i) {
        // A failed warm-up call leaves no samples, so the figures come out as 0.
        if (!call()) {
            latencies.m_ok = false;
            return latencies;
        }
    }
    QElapsedTimer run;
    run.start();
    QElapsedTimer one;
    while (run.elapsed() < durationMs) {
        one.start();
        if (!call()) {
            latencies.m_ok = false;
            break;
        }
        latencies.m_ns.append(one.nsecsElapsed());
    }
    latencies.m_totalNs = run.nsecsElapsed();
    std::sort(latencies.m_ns.begin(), latencies.m_ns.end());
    return latencies;
}

double Latencies::callsPerSecond() const
{
    // Uses the wall time of the whole run, loop overhead included, not the sum of the samples.
    return m_totalNs > 0 ? m_ns.size() * 1e9 / m_totalNs : 0;
}

double Latencies::meanUs() const
{
    if (m_ns.isEmpty())
        return 0;
    double sum = 0;
    for (qint64 ns : m_ns)
        sum += ns;
    return sum / m_ns.size() / 1000.0;
}

double Latencies::percentileUs(double fraction) const
{
    if (m_ns.isEmpty())
        return 0;
    // With 200 samples, 0.5 picks index 100; 1.0 would give 200 and is held to 199.
    const int index = qBound(0, int(fraction * m_ns.size()), m_ns.size() - 1);
    return m_ns.at(index) / 1000.0;
}

} // namespace bench
