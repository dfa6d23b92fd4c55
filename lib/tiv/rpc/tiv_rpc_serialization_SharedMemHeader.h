#pragma once

#include <QByteArray>

namespace tiv {
namespace rpc {
namespace serialization {

/// The size word at the start of a shared-memory segment, in the machine's own byte order.
class SharedMemHeader
{
public:
    explicit SharedMemHeader(int size);
    /// Reads the first 4 bytes of a segment; a null segment gives -1.
    explicit SharedMemHeader(const void *segment);

    int size() const { return m_size; }
    /// Exactly 4 bytes.
    QByteArray encode() const;

private:
    int m_size;
};

} // namespace serialization
} // namespace rpc
} // namespace tiv
