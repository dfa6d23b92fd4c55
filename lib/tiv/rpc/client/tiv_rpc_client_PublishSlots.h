#pragma once

#include "tiv/rpc/tiv_rpc_serialization_Serializable.h"

#include <QHash>
#include <QMutex>
#include <QVector>

namespace tiv {
namespace rpc {
namespace client {

/// Topic values between publishTopic and their serialization, per channel. A latest-value channel keeps only
/// its newest waiting value, so a publisher faster than its connection neither piles up memory nor sends
/// stale values; an enqueued channel keeps every value in order. A channel has one serialize job at a time:
/// whoever is told to by put() or finished() schedules it, and the job take()s what waits when it runs, so
/// the newest value always leaves and a channel's values leave in publish order.
class PublishSlots
{
public:
    using Value = serialization::SerializablePtrConst;

    /// Stores the value: replaces the waiting one unless the channel is enqueued. True when the caller must
    /// schedule the channel's job. Any thread.
    bool put(quint32 channel, const Value &value, bool enqueued);
    /// Takes what waits on the channel, oldest first, for the scheduled job; each value taken counts as in
    /// flight until finished().
    QVector<Value> take(quint32 channel);
    /// `count` values taken from the channel have been serialized. True when the caller must schedule the
    /// channel's next job: values came in meanwhile.
    bool finished(quint32 channel, int count = 1);
    /// Claims the channel for serializing a value in the publishing thread, as one job in flight: only while no
    /// channel has anything waiting, scheduled or in flight (so nothing published before can be overtaken) and
    /// the channel's last value was small. The caller reports the job with recordSize() and finished(). Any
    /// thread.
    bool claimForPublisherThread(quint32 channel);
    /// Records the serialized size of the channel's latest value, which decides claimForPublisherThread().
    void recordSize(quint32 channel, int bytes);
    /// Forgets the waiting values: their connection is gone. Values in flight still report finished().
    void dropWaiting();
    /// As dropWaiting(), and forgets the values in flight too, whose results will never come. A job that is
    /// scheduled stays scheduled.
    void reset();

private:
    struct Channel
    {
        QVector<Value> waiting;
        int inFlight = 0;
        bool scheduled = false;
        // Of the latest value serialized; -1 until one was: its first value goes the usual way.
        int lastSize = -1;

        bool isBusy() const { return inFlight > 0 || scheduled || !waiting.isEmpty(); }
    };

    QMutex m_lock;
    QHash<quint32, Channel> m_channels;
};

} // namespace client
} // namespace rpc
} // namespace tiv
