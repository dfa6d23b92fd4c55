/*
 * Moves events from the adding threads to the receiving one through two deques, so take() locks
 * only when the second has run dry.
 */
#include "tiv/rpc/client/tiv_rpc_client_DeliveryQueue.h"

namespace tiv {
namespace rpc {
namespace client {

QEvent *DeliveryQueue::add(QEvent *delivery)
{
    std::unique_ptr<QEvent> owned(delivery);
    QMutexLocker lock(&m_lock);
    m_waiting.push_back(std::move(owned));
    if (m_wakeUpPending)
        return nullptr;
    m_wakeUpPending = true;
    return new WakeUpEvent;
}

void DeliveryQueue::wakeUpArrived()
{
    QMutexLocker lock(&m_lock);
    m_wakeUpPending = false;
}

std::unique_ptr<QEvent> DeliveryQueue::take()
{
    // After A, B and C are added, the first call swaps all three over and the next two lock
    // nothing.
    if (m_taken.empty()) {
        QMutexLocker lock(&m_lock);
        m_taken.swap(m_waiting);
    }
    if (m_taken.empty())
        return nullptr;
    std::unique_ptr<QEvent> next = std::move(m_taken.front());
    m_taken.pop_front();
    return next;
}

} // namespace client
} // namespace rpc
} // namespace tiv
