#include "tiv/rpc/client/tiv_rpc_client_SequenceNumber.h"

namespace tiv {
namespace rpc {
namespace client {

SequenceNumber::operator quint32()
{
    QMutexLocker lock(&m_lock);
    return m_counter++;
}

} // namespace client
} // namespace rpc
} // namespace tiv
