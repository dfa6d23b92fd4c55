/*
 * Each value is shared by its channel's queue and its event, so add() can empty a value whose
 * event is already out. deliver() copies the value under the lock and calls the listener after
 * releasing it, so a listener may call add() without deadlock.
 */
#include "tiv/rpc/client/tiv_rpc_client_LatestDeliveries.h"

#include "tiv/rpc/tiv_rpc_TopicListener.h"

namespace tiv {
namespace rpc {
namespace client {

QEvent *LatestDeliveries::add(quint32 channel, const Waiting &value)
{
    const auto waiting = QSharedPointer<Waiting>::create(value);
    QMutexLocker lock(&m_lock);
    QList<QSharedPointer<Waiting>> &queue = m_waiting[channel];
    // With v1 and v2 waiting, v3 empties v1 and leaves v2, v3.
    while (queue.size() >= maxWaiting) {
        // Its event stays queued but finds it empty; the payload goes now.
        *queue.takeFirst() = Waiting();
    }
    queue.append(waiting);
    return new Event(channel, waiting);
}

void LatestDeliveries::deliver(const Event &event)
{
    Waiting value;
    {
        QMutexLocker lock(&m_lock);
        value = *event.waiting;
        *event.waiting = Waiting();
        const auto queue = m_waiting.find(event.channel);
        if (queue != m_waiting.end() && queue->removeOne(event.waiting) && queue->isEmpty())
            m_waiting.erase(queue);
    }
    if (value.listener && value.data)
        value.listener->listen(*value.data, value.publisher, value.code);
}

} // namespace client
} // namespace rpc
} // namespace tiv
