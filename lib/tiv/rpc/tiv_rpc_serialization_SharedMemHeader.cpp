#include "tiv/rpc/tiv_rpc_serialization_SharedMemHeader.h"

#include <cstring>

namespace tiv {
namespace rpc {
namespace serialization {

SharedMemHeader::SharedMemHeader(int size)
    : m_size(size)
{
}

SharedMemHeader::SharedMemHeader(const void *segment)
    : m_size(-1)
{
    if (segment)
        std::memcpy(&m_size, segment, sizeof m_size); // the segment start need not be aligned
}

QByteArray SharedMemHeader::encode() const
{
    return QByteArray(reinterpret_cast<const char *>(&m_size), sizeof m_size);
}

} // namespace serialization
} // namespace rpc
} // namespace tiv
