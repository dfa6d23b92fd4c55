/*
 * Links a publisher and a subscriber to the server through the transport's client. Outgoing values
 * are stamped by SequencedBytes, and incoming ones pass through listen into the subscriber's
 * counter. Both ends connect with the same helper, which runs events until the client reports its
 * connection or time runs out.
 */
#include "bench_TransportEnds.h"

#include "bench_Wait.h"

#include "tiv/rpc/tiv_rpc_TopicListener.h"

#include <cstdio>

namespace bench {

namespace {
constexpr int connectTimeoutMs = 5000;
using ByteArrayValue = tiv::rpc::serialization::Primitive<QByteArray>;
} // namespace

bool connectTransportClient(tiv::rpc::Client &client, quint16 port)
{
    bool connected = false;
    const auto connection = QObject::connect(&client, &tiv::rpc::Client::connected, [&connected] { connected = true; });
    client.setLocalIPCEnabled(false);
    client.setAddress(QStringLiteral("127.0.0.1:%1").arg(port));
    client.connectToServer(connectTimeoutMs);
    waitUntil([&connected] { return connected; }, connectTimeoutMs);
    // The lambda writes to a local variable, so it must be disconnected before this function
    // returns.
    QObject::disconnect(connection);
    if (!connected)
        std::fprintf(stderr, "transport client could not connect to port %u\n", unsigned(port));
    return connected;
}

// Four serialized bytes are not content: a valueSize of 64 carries 60. It must be at least 20 to
// hold the 16-byte stamp.
TransportPublisher::TransportPublisher(const QString &topic, int valueSize)
    : m_topic(topic), m_values(QByteArray(), valueSize - 4)
{
}

bool TransportPublisher::connectToServer(quint16 port)
{
    return connectTransportClient(m_client, port);
}

void TransportPublisher::publish(quint64 sequence)
{
    m_client.publishTopic(m_topic, QSharedPointer<const ByteArrayValue>::create(m_values.make(sequence)));
}

TransportSubscriber::TransportSubscriber(const QString &topic)
{
    using Listener = tiv::rpc::detail::TopicListener<TransportSubscriber, ByteArrayValue>;
    m_client.registerTopicListener(topic, QSharedPointer<Listener>::create(this, &TransportSubscriber::listen));
}

bool TransportSubscriber::connectToServer(quint16 port)
{
    return connectTransportClient(m_client, port);
}

void TransportSubscriber::listen(const ByteArrayValue &value, const tiv::rpc::ClientInfo &, tiv::rpc::ErrorCode code)
{
    // take reads the stamp without a length of its own to check, so short values stop here.
    if (code == tiv::rpc::NoError && value.value.size() >= SequencedBytes::stampedSize)
        counter().take(value.value.constData());
}

} // namespace bench
