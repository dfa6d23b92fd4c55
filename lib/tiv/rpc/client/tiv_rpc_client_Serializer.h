#pragma once

#include "tiv/rpc/client/tiv_rpc_client_PublishSlots.h"
#include "tiv/rpc/tiv_rpc_serialization_Serializable.h"

#include <QByteArray>
#include <QEvent>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>

namespace tiv {
namespace rpc {
namespace serialization {
class Serializer;
}
namespace client {

/// The client engine's serializer: holds a single- or multi-threaded serializer and swaps its kind at the
/// start of a connection attempt, in the thread it lives in. Topic values wait in publish slots, one job per
/// channel at a time, so a latest-value channel hands on only its newest value.
class Serializer : public QObject
{
    Q_OBJECT
public:
    /// Asks the switch to replace its held serializer with a new one of the given kind.
    class SetupEvent : public QEvent
    {
    public:
        static constexpr QEvent::Type Type = QEvent::Type(1000);
        explicit SetupEvent(bool multiThreaded) : QEvent(Type), multiThreaded(multiThreaded) {}
        const bool multiThreaded;
    };

    /// Runs the job of one channel: serializes what waits on it.
    class SerializeChannelEvent : public QEvent
    {
    public:
        static constexpr QEvent::Type Type = QEvent::Type(1001);
        explicit SerializeChannelEvent(quint32 channel) : QEvent(Type), channel(channel) {}
        const quint32 channel;
    };

    explicit Serializer(bool multiThreaded, QObject *parent = nullptr);
    ~Serializer() override;

    /// Replaces the held serializer (even with one of the same kind) once the event reaches this thread.
    void setup(bool multiThreaded);

    // May be called from any thread; the result arrives as the matching signal in this object's thread.
    /// On a channel that is not enqueued a newer value replaces one still waiting, and only the newest leaves.
    /// With the multi-threaded serializer, a small value published while nothing else is on its way is
    /// serialized at once and its signal emitted in the calling thread.
    void publishTopicData(quint32 id, const serialization::SerializablePtrConst &data, bool enqueued);
    void serializeRPCRequest(const QString &name, quint32 sequenceNumber,
                             const serialization::SerializablePtrConst &parameter);
    /// Forgets the topic values that wait for serialization: the connection they were published on is gone.
    void dropWaitingTopicData();

    static QByteArray serializeData(const serialization::Serializable &payload);
    /// Throws Exception(WrongDataFormat) when the bytes do not read back.
    static void deserializeData(const QByteArray &bytes, serialization::Serializable &payload);

signals:
    void RPCRequestSerialized(const QString &name, quint32 sequenceNumber, const QByteArray &parameter);
    void topicDataSerialized(quint32 id, const QByteArray &data);
    /// The held serializer was replaced: the jobs handed to it will not report.
    void jobsDropped();

protected:
    void customEvent(QEvent *event) override;

private slots:
    void on_topicDataSerialized(unsigned int id, const QByteArray &data);
    void on_RPCRequestSerialized(const QString &name, quint32 sequenceNumber, const QByteArray &parameter);

private:
    void create(bool multiThreaded);
    void scheduleChannel(quint32 id);
    void serializeChannel(quint32 id);

    // Guards the held serializer against jobs handed in from other threads while it is replaced.
    QMutex m_lock;
    serialization::Serializer *m_serializer = nullptr;
    // Written in this object's thread; publishers in other threads read it.
    std::atomic<bool> m_multiThreaded{false};
    PublishSlots m_publishSlots;
    // Requests handed to the held serializer whose frames are not written yet: a topic value must not pass them.
    std::atomic<int> m_requestsInFlight{0};
};

} // namespace client
} // namespace rpc
} // namespace tiv
