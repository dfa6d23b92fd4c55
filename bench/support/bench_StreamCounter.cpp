/*
 * Sorts each arriving value into warm-up, in order or late by comparing its sequence number with
 * the next one expected.
 */
#include "bench_StreamCounter.h"

#include "bench_SequencedBytes.h"

namespace bench {

void StreamCounter::take(const char *content)
{
    const quint64 sequence = SequencedBytes::sequenceOf(content);
    if (sequence == SequencedBytes::warmUp) {
        m_warmedUp = true;
        return;
    }
    if (m_recordingAges)
        m_agesNs.append(SequencedBytes::nowNs() - SequencedBytes::stampOf(content));
    if (sequence < m_next) {
        ++m_reordered;
    } else {
        // With 3 expected, a 5 adds 2 to the missing and makes 6 the next expected.
        m_missing += sequence - m_next;
        m_next = sequence + 1;
    }
    ++m_received;
    if (arrived)
        arrived();
}

void StreamCounter::reset()
{
    m_received = 0;
    m_missing = 0;
    m_reordered = 0;
    m_next = 0;
    m_agesNs.clear();
}

} // namespace bench
