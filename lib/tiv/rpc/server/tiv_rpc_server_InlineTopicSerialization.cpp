/*
 * Under one mutex, counts the server's own values between claim and finish and keeps each
 * channel's last size; together these decide the serializing thread.
 */
#include "tiv/rpc/server/tiv_rpc_server_InlineTopicSerialization.h"

#include "tiv/rpc/tiv_rpc_serialization_Serializer.h"

namespace tiv {
namespace rpc {
namespace server {

bool InlineTopicSerialization::claim(unsigned int id)
{
    QMutexLocker lock(&m_lock);
    const int lastSize = m_lastSize.value(id, -1);
    const bool inPublisherThread =
        m_onTheirWay == 0 && lastSize >= 0 && lastSize <= serialization::Serializer::publisherThreadLimit;
    ++m_onTheirWay;
    return inPublisherThread;
}

void InlineTopicSerialization::finished(unsigned int id, int bytes)
{
    QMutexLocker lock(&m_lock);
    // Held at zero because a value claimed before reset() can still report after it.
    m_onTheirWay = qMax(0, m_onTheirWay - 1);
    m_lastSize.insert(id, bytes);
}

void InlineTopicSerialization::reset()
{
    QMutexLocker lock(&m_lock);
    m_onTheirWay = 0;
}

} // namespace server
} // namespace rpc
} // namespace tiv
