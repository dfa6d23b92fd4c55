#pragma once

#include <QString>

namespace bench {

/// What the benchmark server offers, and how raw-socket connections to the relay introduce themselves.
struct Names
{
    /// Enqueued topic: every value reaches every subscriber.
    static QString streamTopic() { return QStringLiteral("bench_stream"); }
    /// Latest-value topic: a slow link keeps only the newest value.
    static QString latestTopic() { return QStringLiteral("bench_latest"); }
    /// Remote function: returns its integer parameter plus one.
    static QString echoFunction() { return QStringLiteral("echo"); }

    // The first byte a raw connection sends names its role; the relay answers it with rawAck.
    static constexpr char rawEchoRole = 'E';
    static constexpr char rawPublisherRole = 'P';
    static constexpr char rawSubscriberRole = 'S';
    static constexpr char rawAck = 'K';
};

} // namespace bench
