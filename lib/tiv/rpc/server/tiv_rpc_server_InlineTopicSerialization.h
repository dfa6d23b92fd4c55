#pragma once

#include <QHash>
#include <QMutex>

namespace tiv {
namespace rpc {
namespace server {

/// Decides which of the server's own topic values are serialized in the publishing thread instead of by the
/// serializer: a value whose channel's last value was small, while none of the server's values is on its way
/// through the serializer, so that no value overtakes one published before it. A value published by a remote
/// function then leaves before the function's answer instead of a thread hop behind it.
class InlineTopicSerialization
{
public:
    /// True when the caller serializes the value itself. Either way the value counts as on its way until
    /// finished(). Any thread.
    bool claim(unsigned int id);
    /// A value of channel `id` was serialized to `bytes` bytes (-1: it could not be).
    void finished(unsigned int id, int bytes);
    /// The serializer was replaced: the values handed to the old one will never report.
    void reset();

private:
    QMutex m_lock;
    int m_onTheirWay = 0;
    // Per channel, of its latest value; a channel's first value goes through the serializer.
    QHash<unsigned int, int> m_lastSize;
};

} // namespace server
} // namespace rpc
} // namespace tiv
