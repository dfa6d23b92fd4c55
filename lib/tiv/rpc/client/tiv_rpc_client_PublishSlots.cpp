/*
 * Tracks for each channel its waiting values, a scheduled flag and an in-flight count, all under
 * one lock. put() raises the flag, take() trades it for a count, and finished() lowers the count
 * and raises the flag again if values wait. A true result must be acted on: until take() clears
 * the flag, put() returns false for that channel.
 */
#include "tiv/rpc/client/tiv_rpc_client_PublishSlots.h"

#include "tiv/rpc/tiv_rpc_serialization_Serializer.h"

namespace tiv {
namespace rpc {
namespace client {

bool PublishSlots::put(quint32 channel, const Value &value, bool enqueued)
{
    QMutexLocker lock(&m_lock);
    Channel &entry = m_channels[channel];
    if (!enqueued)
        entry.waiting.clear();
    entry.waiting.append(value);
    // A job that is scheduled or in flight picks the value up when it runs or ends.
    if (entry.scheduled || entry.inFlight > 0)
        return false;
    entry.scheduled = true;
    return true;
}

QVector<PublishSlots::Value> PublishSlots::take(quint32 channel)
{
    QMutexLocker lock(&m_lock);
    const auto entry = m_channels.find(channel);
    if (entry == m_channels.end())
        return {};
    entry->scheduled = false;
    QVector<Value> values;
    values.swap(entry->waiting);
    // With three values taken, the first two finished() calls of one return false; only the third
    // can ask for a new job.
    entry->inFlight += values.size();
    return values;
}

bool PublishSlots::finished(quint32 channel, int count)
{
    QMutexLocker lock(&m_lock);
    const auto entry = m_channels.find(channel);
    if (entry == m_channels.end())
        return false;
    // A report arriving after reset() would otherwise make the count negative and hide a later
    // value in flight.
    entry->inFlight = qMax(0, entry->inFlight - count);
    if (entry->inFlight > 0 || entry->scheduled || entry->waiting.isEmpty())
        return false;
    entry->scheduled = true;
    return true;
}

bool PublishSlots::claimForPublisherThread(quint32 channel)
{
    QMutexLocker lock(&m_lock);
    for (const Channel &entry : qAsConst(m_channels)) {
        if (entry.isBusy())
            return false;
    }
    Channel &entry = m_channels[channel];
    if (entry.lastSize < 0 || entry.lastSize > serialization::Serializer::publisherThreadLimit)
        return false;
    // Until finished(), a put() on this channel only stores its value, so it cannot overtake this
    // one.
    entry.inFlight = 1;
    return true;
}

void PublishSlots::recordSize(quint32 channel, int bytes)
{
    QMutexLocker lock(&m_lock);
    m_channels[channel].lastSize = bytes;
}

void PublishSlots::dropWaiting()
{
    QMutexLocker lock(&m_lock);
    for (Channel &entry : m_channels)
        entry.waiting.clear();
}

void PublishSlots::reset()
{
    QMutexLocker lock(&m_lock);
    for (Channel &entry : m_channels) {
        // The flag stays, or put() would schedule a second job beside the pending one.
        entry.waiting.clear();
        entry.inFlight = 0;
    }
}

} // namespace client
} // namespace rpc
} // namespace tiv
