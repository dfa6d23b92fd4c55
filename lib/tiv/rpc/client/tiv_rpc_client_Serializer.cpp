#include "tiv/rpc/client/tiv_rpc_client_Serializer.h"

#include "tiv/rpc/tiv_rpc_serialization_MultiThreadedSerializer.h"
#include "tiv/rpc/tiv_rpc_serialization_SingleThreadedSerializer.h"

#include <QCoreApplication>

namespace tiv {
namespace rpc {
namespace client {

Serializer::Serializer(bool multiThreaded, QObject *parent) : QObject(parent)
{
    create(multiThreaded);
}

Serializer::~Serializer()
{
    delete m_serializer;
}

void Serializer::create(bool multiThreaded)
{
    serialization::Serializer *serializer = nullptr;
    if (multiThreaded)
        serializer = new serialization::MultiThreadedSerializer;
    else
        serializer = new serialization::SingleThreadedSerializer;
    connect(serializer, &serialization::Serializer::RPCRequestSerialized, this, &Serializer::on_RPCRequestSerialized,
            Qt::DirectConnection);
    connect(serializer, &serialization::Serializer::topicDataSerialized, this, &Serializer::on_topicDataSerialized,
            Qt::DirectConnection);
    bool replaced = false;
    {
        QMutexLocker lock(&m_lock);
        replaced = m_serializer != nullptr;
        delete m_serializer;
        m_serializer = serializer;
        // The old serializer's requests will not report; new ones count under this lock.
        m_requestsInFlight = 0;
    }
    m_multiThreaded = multiThreaded;
    if (!replaced)
        return;
    // The jobs in flight went with the old serializer; a channel must not wait for them.
    m_publishSlots.reset();
    emit jobsDropped();
}

void Serializer::setup(bool multiThreaded)
{
    QCoreApplication::postEvent(this, new SetupEvent(multiThreaded));
}

void Serializer::customEvent(QEvent *event)
{
    switch (int(event->type())) {
    case SetupEvent::Type:
        create(static_cast<SetupEvent *>(event)->multiThreaded);
        break;
    case SerializeChannelEvent::Type:
        serializeChannel(static_cast<SerializeChannelEvent *>(event)->channel);
        break;
    default:
        break;
    }
}

void Serializer::publishTopicData(quint32 id, const serialization::SerializablePtrConst &data, bool enqueued)
{
    if (m_multiThreaded && m_requestsInFlight == 0 && m_publishSlots.claimForPublisherThread(id)) {
        // Cheaper here than a pool job and its way back to this object's thread; nothing published or called
        // before it is still on its way. (The single-threaded serializer needs the hop to this thread anyway.)
        const QByteArray bytes = serialization::Serializer::bytesOf(data);
        m_publishSlots.recordSize(id, bytes.size());
        emit topicDataSerialized(id, bytes);
        if (m_publishSlots.finished(id))
            scheduleChannel(id);
        return;
    }
    if (m_publishSlots.put(id, data, enqueued))
        scheduleChannel(id);
}

void Serializer::scheduleChannel(quint32 id)
{
    // Posted, also from this thread: the socket's flush step runs between two jobs of a channel.
    QCoreApplication::postEvent(this, new SerializeChannelEvent(id));
}

void Serializer::serializeChannel(quint32 id)
{
    const QVector<PublishSlots::Value> values = m_publishSlots.take(id);
    if (values.isEmpty())
        return;
    if (m_multiThreaded) {
        // The pool serializes them in parallel and releases them in order; their results end the job.
        QMutexLocker lock(&m_lock);
        for (const PublishSlots::Value &value : values)
            m_serializer->serializeTopicData(id, value);
        return;
    }
    // This thread is the single-threaded serializer's own: no need for an event per value. The size is
    // recorded once: the slots' lock is the one every publisher takes for each value.
    int lastSize = 0;
    for (const PublishSlots::Value &value : values) {
        const QByteArray bytes = serialization::Serializer::bytesOf(value);
        lastSize = bytes.size();
        emit topicDataSerialized(id, bytes);
    }
    m_publishSlots.recordSize(id, lastSize);
    if (m_publishSlots.finished(id, values.size()))
        scheduleChannel(id);
}

void Serializer::on_topicDataSerialized(unsigned int id, const QByteArray &data)
{
    m_publishSlots.recordSize(id, data.size());
    emit topicDataSerialized(id, data);
    if (m_publishSlots.finished(id))
        serializeChannel(id);
}

void Serializer::dropWaitingTopicData()
{
    m_publishSlots.dropWaiting();
}

void Serializer::serializeRPCRequest(const QString &name, quint32 sequenceNumber,
                                     const serialization::SerializablePtrConst &parameter)
{
    QMutexLocker lock(&m_lock);
    ++m_requestsInFlight;
    m_serializer->serializeRPCRequest(name, sequenceNumber, parameter);
}

void Serializer::on_RPCRequestSerialized(const QString &name, quint32 sequenceNumber, const QByteArray &parameter)
{
    if (m_requestsInFlight > 0)
        --m_requestsInFlight;
    emit RPCRequestSerialized(name, sequenceNumber, parameter);
}

QByteArray Serializer::serializeData(const serialization::Serializable &payload)
{
    return serialization::Serializer::serializeData(payload);
}

void Serializer::deserializeData(const QByteArray &bytes, serialization::Serializable &payload)
{
    serialization::Serializer::deserializeData(bytes, payload);
}

} // namespace client
} // namespace rpc
} // namespace tiv
