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
    /// Remote function: as echo, and publishes the result on the reply topic before it returns, as a robot
    /// answers a command and then reports.
    static QString echoAndReportFunction() { return QStringLiteral("echo_and_report"); }
    /// Latest-value topic of integers that echo_and_report publishes.
    static QString replyTopic() { return QStringLiteral("bench_reply"); }

    // The first byte a raw connection sends names its role; the relay answers it with rawAck.
    static constexpr char rawEchoRole = 'E';
    static constexpr char rawPublisherRole = 'P';
    static constexpr char rawSubscriberRole = 'S';
    static constexpr char rawAck = 'K';
};

} // namespace bench
