#pragma once

#include <QMutex>
#include <QtGlobal>

namespace tiv {
namespace rpc {
namespace client {

/// Numbers the remote calls of one client for its whole life: 0, 1, 2, ..., wrapping after 2^32 - 1.
class SequenceNumber
{
public:
    /// The next number; every conversion draws a new one.
    operator quint32();

private:
    QMutex m_lock;
    quint32 m_counter = 0;
};

} // namespace client
} // namespace rpc
} // namespace tiv
