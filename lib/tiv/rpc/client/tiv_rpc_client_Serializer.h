#pragma once

#include "tiv/rpc/tiv_rpc_serialization_Serializable.h"

#include <QByteArray>
#include <QEvent>
#include <QMutex>
#include <QObject>
#include <QString>

namespace tiv {
namespace rpc {
namespace serialization {
class Serializer;
}
namespace client {

/// The client engine's serializer: holds a single- or multi-threaded serializer and swaps its kind at the
/// start of a connection attempt, in the thread it lives in.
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

    explicit Serializer(bool multiThreaded, QObject *parent = nullptr);
    ~Serializer() override;

    /// Replaces the held serializer (even with one of the same kind) once the event reaches this thread.
    void setup(bool multiThreaded);

    // May be called from any thread; the result arrives as the matching signal in this object's thread.
    void serializeTopicData(quint32 id, const serialization::SerializablePtrConst &data);
    void serializeRPCRequest(const QString &name, quint32 sequenceNumber,
                             const serialization::SerializablePtrConst &parameter);

    static QByteArray serializeData(const serialization::Serializable &payload);
    /// Throws Exception(WrongDataFormat) when the bytes do not read back.
    static void deserializeData(const QByteArray &bytes, serialization::Serializable &payload);

signals:
    void RPCRequestSerialized(const QString &name, quint32 sequenceNumber, const QByteArray &parameter);
    void topicDataSerialized(quint32 id, const QByteArray &data);

protected:
    void customEvent(QEvent *event) override;

private:
    void create(bool multiThreaded);

    // Guards the held serializer against jobs handed in from other threads while it is replaced.
    QMutex m_lock;
    serialization::Serializer *m_serializer = nullptr;
};

} // namespace client
} // namespace rpc
} // namespace tiv
