#pragma once

#include "tiv/rpc/tiv_rpc_Exception.h"

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QSharedPointer>
#include <QString>

class QSharedMemory;

namespace tiv {
namespace rpc {
namespace server {

/// The shared-memory segments of a server's topics, by base channel id: creates them, writes the values
/// the server passes on into them, and reads the values local clients announce.
class SharedMemoryTopics
{
public:
    /// One topic's segment.
    struct SharedMemInfo
    {
        /// Serial number of the last value written to or read from the segment.
        int serial = 0;
        /// Segments created for this topic; the last part of the key.
        int keyCounter = 0;
        /// The segment's size in bytes.
        int initialSize = 0;
        QSharedPointer<QSharedMemory> memory;
    };

    enum class WriteResult { NoSegment, TooSmall, Written };

    static constexpr int pageSize = 4096;

    explicit SharedMemoryTopics(int instanceId);
    ~SharedMemoryTopics();

    /// The size rounded up to whole pages; 0 when that does not fit an int.
    static int roundedSize(int sharedMemorySize);

    /// Creates the segment of a new topic. Returns its key, or an empty key with the reason in `failure`:
    /// such a topic has no segment at all.
    QString create(unsigned int id, const QString &name, int sharedMemorySize, QString *failure);
    /// Writes a value into the topic's segment; when written, `notice` holds the serialised notice that
    /// tells local clients where to find it.
    WriteResult write(unsigned int id, const QByteArray &value, QByteArray *notice);
    /// The value a local client announced with `notice` for topic `id`; on any other code it is empty.
    ErrorCode read(unsigned int id, const QByteArray &notice, QByteArray *value);
    /// Releases every segment; a segment disappears with its last user.
    void clear();

private:
    const int m_instanceId;
    QMutex m_lock;
    QMap<unsigned int, SharedMemInfo> m_segments;
};

} // namespace server
} // namespace rpc
} // namespace tiv
