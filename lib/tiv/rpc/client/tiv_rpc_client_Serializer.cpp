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
    connect(serializer, &serialization::Serializer::RPCRequestSerialized, this, &Serializer::RPCRequestSerialized,
            Qt::DirectConnection);
    connect(serializer, &serialization::Serializer::topicDataSerialized, this, &Serializer::topicDataSerialized,
            Qt::DirectConnection);
    QMutexLocker lock(&m_lock);
    delete m_serializer;
    m_serializer = serializer;
}

void Serializer::setup(bool multiThreaded)
{
    QCoreApplication::postEvent(this, new SetupEvent(multiThreaded));
}

void Serializer::customEvent(QEvent *event)
{
    if (event->type() == SetupEvent::Type)
        create(static_cast<SetupEvent *>(event)->multiThreaded);
}

void Serializer::serializeTopicData(quint32 id, const serialization::SerializablePtrConst &data)
{
    QMutexLocker lock(&m_lock);
    m_serializer->serializeTopicData(id, data);
}

void Serializer::serializeRPCRequest(const QString &name, quint32 sequenceNumber,
                                     const serialization::SerializablePtrConst &parameter)
{
    QMutexLocker lock(&m_lock);
    m_serializer->serializeRPCRequest(name, sequenceNumber, parameter);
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
