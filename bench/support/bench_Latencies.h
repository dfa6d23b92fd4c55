#pragma once

#include <QVector>
#include <QtGlobal>

#include <functional>

namespace bench {

/// Durations of repeated calls, and the figures drawn from them.
class Latencies
{
public:
    /// Runs `call` `warmUpCalls` times unmeasured, then measured until `durationMs` passed. A call that
    /// returns false ends the run; ok() tells.
    static Latencies measure(const std::function<bool()> &call, int warmUpCalls, int durationMs);

    bool ok() const { return m_ok; }
    int calls() const { return m_ns.size(); }
    double callsPerSecond() const;
    double meanUs() const;
    /// The duration below which `fraction` of the calls stayed (0.5: the median).
    double percentileUs(double fraction) const;

private:
    QVector<qint64> m_ns; // sorted
    qint64 m_totalNs = 0;
    bool m_ok = true;
};

} // namespace bench
