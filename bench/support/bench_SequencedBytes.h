#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace bench {

/// Benchmark values: a fixed prefix (nothing, or a raw frame's header) and a content whose first 16 bytes
/// hold the value's sequence number and the monotonic clock at its making, both little-endian.
class SequencedBytes
{
public:
    /// Sequence number of the values that only prove a subscription works; they are not counted.
    static constexpr quint64 warmUp = ~quint64(0);
    static constexpr int stampedSize = 16;

    SequencedBytes(const QByteArray &prefix, int contentSize);

    /// A fresh copy of prefix and content, stamped now.
    QByteArray make(quint64 sequence) const;

    static quint64 sequenceOf(const char *content);
    static qint64 stampOf(const char *content);
    /// The monotonic clock in ns; the same clock in every process of the machine.
    static qint64 nowNs();

private:
    QByteArray m_template;
    int m_contentOffset;
};

} // namespace bench
