/*
 * Copies one value into or out of an attached segment under the segment's lock, with the length
 * checked against the capacity on both sides.
 */
#include "tiv/rpc/tiv_rpc_SharedMemorySegment.h"

#include "tiv/rpc/tiv_rpc_serialization_SharedMemHeader.h"

#include <QSharedMemory>

#include <cstring>

namespace tiv {
namespace rpc {

namespace {
qint64 capacity(const QSharedMemory &segment)
{
    // A segment of 4096 bytes holds a value of up to 4092. The result is negative for a segment
    // smaller than the size word.
    return qint64(segment.size()) - SharedMemorySegment::sizeWordLength;
}
} // namespace

bool SharedMemorySegment::fits(const QSharedMemory &segment, int valueLength)
{
    return segment.isAttached() && valueLength >= 0 && qint64(valueLength) <= capacity(segment);
}

bool SharedMemorySegment::write(QSharedMemory &segment, const QByteArray &value)
{
    // The fit is tested first, so a refused value never takes the lock and no return leaves it
    // held.
    if (!fits(segment, value.size()) || !segment.lock())
        return false;
    char *start = static_cast<char *>(segment.data());
    const QByteArray sizeWord = serialization::SharedMemHeader(value.size()).encode();
    std::memcpy(start, sizeWord.constData(), sizeWordLength);
    std::memcpy(start + sizeWordLength, value.constData(), size_t(value.size()));
    segment.unlock();
    return true;
}

ErrorCode SharedMemorySegment::read(QSharedMemory &segment, QByteArray *value)
{
    // Cleared first, so that every failure leaves an empty value.
    value->clear();
    // The capacity test ensures that the size word itself lies inside the segment before it is
    // read.
    if (!segment.isAttached() || capacity(segment) < 0 || !segment.lock())
        return LocalTopicNullData;
    const char *start = static_cast<const char *>(segment.constData());
    const int length = serialization::SharedMemHeader(start).size();
    ErrorCode code = NoError;
    // The size word comes from another process: it must not take the reader beyond the segment.
    if (length < 0 || qint64(length) > capacity(segment))
        code = WrongDataFormat;
    else
        *value = QByteArray(start + sizeWordLength, length);
    segment.unlock();
    return code;
}

} // namespace rpc
} // namespace tiv
