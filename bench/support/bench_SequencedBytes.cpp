/*
 * Makes byte arrays that carry a sequence number and a send time at the start of their content,
 * and reads both back. The sequence takes bytes 0 to 7 and the time bytes 8 to 15, little-endian.
 */
#include "bench_SequencedBytes.h"

#include <QtEndian>

#include <chrono>

namespace bench {

SequencedBytes::SequencedBytes(const QByteArray &prefix, int contentSize)
    : m_template(prefix + QByteArray(qMax(contentSize, stampedSize), '\x5A')), m_contentOffset(prefix.size())
{
}

QByteArray SequencedBytes::make(quint64 sequence) const
{
    QByteArray bytes = m_template;
    char *content = bytes.data() + m_contentOffset; // detaches: one copy, as a producer makes its value
    qToLittleEndian<quint64>(sequence, content);
    // Stamped after the copy above, so the copy is not part of a measured latency.
    qToLittleEndian<qint64>(nowNs(), content + 8);
    return bytes;
}

quint64 SequencedBytes::sequenceOf(const char *content)
{
    return qFromLittleEndian<quint64>(content);
}

qint64 SequencedBytes::stampOf(const char *content)
{
    return qFromLittleEndian<qint64>(content + 8);
}

qint64 SequencedBytes::nowNs()
{
    // The steady clock is not moved by wall-clock changes, so differences between stamps hold.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace bench
