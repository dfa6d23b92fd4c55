#pragma once

#include "tiv/rpc/tiv_rpc_Exception.h"

#include <QByteArray>

class QSharedMemory;

namespace tiv {
namespace rpc {

/// Moves one value in or out of a shared-memory segment of a topic: a 4-byte size word in the machine's
/// byte order, then the value. The segment's own lock is held only while the bytes are copied.
class SharedMemorySegment
{
public:
    static constexpr int sizeWordLength = 4;

    /// Whether the segment can hold a value of `valueLength` bytes behind its size word.
    static bool fits(const QSharedMemory &segment, int valueLength);
    /// False when the value does not fit or the segment cannot be locked; nothing is written then.
    static bool write(QSharedMemory &segment, const QByteArray &value);
    /// The value the segment holds. WrongDataFormat when its size word is negative or larger than the
    /// segment can hold (nothing beyond the segment is read); LocalTopicNullData when the segment is not
    /// attached or cannot be locked.
    static ErrorCode read(QSharedMemory &segment, QByteArray *value);
};

} // namespace rpc
} // namespace tiv
