/*
 * Keeps one shared-memory segment per topic id and moves topic values through it. A topic first
 * gets its segment from create(), which records it in a map. From then on write() puts a value in
 * and returns a small serialised notice for local clients, while read() takes such a notice from a
 * client and fetches the value behind it. The map and its serial numbers are guarded by one mutex,
 * which is released before the value itself is copied.
 */
#include "tiv/rpc/server/tiv_rpc_server_SharedMemoryTopics.h"

#include "tiv/rpc/tiv_rpc_SharedMemorySegment.h"
#include "tiv/rpc/tiv_rpc_serialization_LocalTopic.h"
#include "tiv/rpc/tiv_rpc_serialization_Serializer.h"

#include <QCoreApplication>
#include <QSharedMemory>

#include <climits>

namespace tiv {
namespace rpc {
namespace server {

SharedMemoryTopics::SharedMemoryTopics(int instanceId)
    : m_instanceId(instanceId)
{
}

SharedMemoryTopics::~SharedMemoryTopics() = default;

int SharedMemoryTopics::roundedSize(int sharedMemorySize)
{
    // The sum is done in 64 bits so that sizes near INT_MAX cannot overflow: 1 and 4096 give 4096,
    // 4097 gives 8192, and 2147483647 rounds to 2147483648, which is returned as 0.
    const qint64 rounded = (qint64(sharedMemorySize) + pageSize - 1) / pageSize * pageSize;
    return rounded > INT_MAX ? 0 : int(rounded);
}

QString SharedMemoryTopics::create(unsigned int id, const QString &name, int sharedMemorySize, QString *failure)
{
    SharedMemInfo info;
    info.initialSize = roundedSize(sharedMemorySize);
    // Catches zero and negative requests as well as sizes too large to round, since none of them
    // rounds to a positive number.
    if (info.initialSize <= 0) {
        *failure = QStringLiteral("size %1 out of range").arg(sharedMemorySize);
        return QString();
    }
    // Process id and instance id keep the keys of several servers on one machine apart, for
    // example TIV_RPC_500_1_Temp_0.
    const QString key = QStringLiteral("TIV_RPC_%1_%2_%3_%4")
                            .arg(QString::number(QCoreApplication::applicationPid()),
                                 QString::number(m_instanceId), name, QString::number(info.keyCounter));
    info.memory.reset(new QSharedMemory(key));
    ++info.keyCounter;
    if (!info.memory->create(info.initialSize, QSharedMemory::ReadWrite)) {
        *failure = info.memory->errorString();
        return QString();
    }
    // The segment is recorded only once it exists, so a failed creation leaves no entry and
    // write() answers NoSegment for that id.
    QMutexLocker lock(&m_lock);
    m_segments.insert(id, info);
    return key;
}

SharedMemoryTopics::WriteResult SharedMemoryTopics::write(unsigned int id, const QByteArray &value,
                                                          QByteArray *notice)
{
    QSharedPointer<QSharedMemory> memory;
    quint32 serial = 0;
    {
        QMutexLocker lock(&m_lock);
        const auto entry = m_segments.find(id);
        if (entry == m_segments.end())
            return WriteResult::NoSegment;
        if (!SharedMemorySegment::fits(*entry->memory, value.size()))
            return WriteResult::TooSmall;
        serial = quint32(++entry->serial);
        // This shared reference keeps the segment alive after the lock is released, even if
        // clear() runs meanwhile.
        memory = entry->memory;
    }
    // A failed copy is also reported as TooSmall, with the notice left untouched; the serial
    // number taken above stays used.
    if (!SharedMemorySegment::write(*memory, value))
        return WriteResult::TooSmall;
    *notice = serialization::Serializer::serializeData(
        serialization::LocalTopic(true, serial, memory->key(), value.size()));
    return WriteResult::Written;
}

ErrorCode SharedMemoryTopics::read(unsigned int id, const QByteArray &notice, QByteArray *value)
{
    value->clear();
    serialization::LocalTopic announced;
    try {
        serialization::Serializer::deserializeData(notice, announced);
    } catch (const Exception &e) {
        return e.errorCode();
    } catch (...) {
        return WrongDataFormat;
    }
    if (announced.key.isEmpty())
        return WrongDataFormat;

    QSharedPointer<QSharedMemory> memory;
    {
        QMutexLocker lock(&m_lock);
        const auto entry = m_segments.constFind(id);
        if (entry == m_segments.constEnd())
            return LocalTopicNoSegment;
        // The segment comes from the id, not from the key in the notice.
        memory = entry->memory;
    }
    const ErrorCode code = SharedMemorySegment::read(*memory, value);
    if (code != NoError)
        return WrongDataFormat;
    QMutexLocker lock(&m_lock);
    // Looked up again because the lock was released during the copy and the entry may be gone.
    const auto entry = m_segments.find(id);
    if (entry != m_segments.end())
        entry->serial = int(announced.serialNumber);
    return NoError;
}

void SharedMemoryTopics::clear()
{
    QMutexLocker lock(&m_lock);
    m_segments.clear();
}

} // namespace server
} // namespace rpc
} // namespace tiv
