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
    QMutexLocker lock(&m_lock);
    if (m_waiting.empty())
        return nullptr;
    std::unique_ptr<QEvent> next = std::move(m_waiting.front());
    m_waiting.pop_front();
    return next;
}

} // namespace client
} // namespace rpc
} // namespace tiv
