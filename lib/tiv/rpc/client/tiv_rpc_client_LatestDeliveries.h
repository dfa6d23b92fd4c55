#pragma once

#include "tiv/rpc/tiv_rpc_ClientInfo.h"
#include "tiv/rpc/tiv_rpc_Exception.h"
#include "tiv/rpc/tiv_rpc_serialization_Serializable.h"

#include <QEvent>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QSharedPointer>

namespace tiv {
namespace rpc {

class TopicListenerBase;

namespace client {

/// Values of latest-value channels on their way to their listener. A listener that keeps up gets every value;
/// one that falls behind gets the freshest: at most `maxWaiting` values of a channel wait, and a newer value
/// pushes out the oldest. So memory stays bounded and nothing stale piles up. The values that are delivered
/// keep the order in which they arrived.
class LatestDeliveries
{
public:
    static constexpr int maxWaiting = 2;

    /// One value waiting for its listener; emptied when newer values of its channel push it out.
    struct Waiting
    {
        QSharedPointer<TopicListenerBase> listener;
        serialization::SerializablePtr data;
        ClientInfo publisher;
        ErrorCode code = NoError;
    };

    /// Carries one waiting value to the thread that calls the listeners.
    class Event : public QEvent
    {
    public:
        static constexpr QEvent::Type Type = QEvent::Type(1006);
        Event(quint32 channel, const QSharedPointer<Waiting> &waiting)
            : QEvent(Type), channel(channel), waiting(waiting)
        {
        }
        const quint32 channel;
        const QSharedPointer<Waiting> waiting;
    };

    /// Adds the value to those waiting on its channel, drops the oldest beyond the limit and returns the event
    /// that delivers it. Any thread.
    QEvent *add(quint32 channel, const Waiting &value);
    /// Calls the listener of the event's value, unless newer values pushed it out meanwhile.
    void deliver(const Event &event);

private:
    QMutex m_lock;
    // Per channel, oldest first.
    QHash<quint32, QList<QSharedPointer<Waiting>>> m_waiting;
};

} // namespace client
} // namespace rpc
} // namespace tiv
