#pragma once

#include <QVector>
#include <QtGlobal>

#include <functional>

namespace bench {

/// Counts the sequenced values one subscriber receives: values in order, values missing in between,
/// and (when asked) each value's age at arrival.
class StreamCounter
{
public:
    /// Takes the content of one value (at least SequencedBytes::stampedSize bytes).
    void take(const char *content);
    /// Forgets counts and ages; warm-up values are still told apart.
    void reset();

    bool isWarmedUp() const { return m_warmedUp; }
    quint64 received() const { return m_received; }
    /// Values skipped between two that arrived (a latest-value topic drops stale ones on purpose).
    quint64 missing() const { return m_missing; }
    /// Values that arrived with a sequence number below one seen before.
    quint64 reordered() const { return m_reordered; }

    void setRecordingAges(bool record) { m_recordingAges = record; }
    const QVector<qint64> &agesNs() const { return m_agesNs; }

    /// Called after each counted value.
    std::function<void()> arrived;

private:
    bool m_warmedUp = false;
    quint64 m_received = 0;
    quint64 m_missing = 0;
    quint64 m_reordered = 0;
    quint64 m_next = 0;
    bool m_recordingAges = false;
    QVector<qint64> m_agesNs;
};

/// The sending end of a benchmark stream.
class StreamPublisher
{
public:
    virtual ~StreamPublisher() = default;
    virtual void publish(quint64 sequence) = 0;
};

/// The receiving end of a benchmark stream.
class StreamSubscriber
{
public:
    virtual ~StreamSubscriber() = default;
    StreamCounter &counter() { return m_counter; }

private:
    StreamCounter m_counter;
};

} // namespace bench
