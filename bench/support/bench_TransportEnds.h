#pragma once

#include "bench_SequencedBytes.h"
#include "bench_StreamCounter.h"

#include "tiv/rpc/tiv_rpc_Client.h"
#include "tiv/rpc/tiv_rpc_ClientInfo.h"
#include "tiv/rpc/tiv_rpc_serialization_Primitive.h"

#include <QString>

namespace bench {

/// Connects a transport client to the benchmark server on loopback TCP (no local socket, so both ends
/// of every comparison use the same kind of link) and waits until its configuration is in.
bool connectTransportClient(tiv::rpc::Client &client, quint16 port);

/// Publishes sequenced byte-array values on a topic through the transport's client.
class TransportPublisher : public StreamPublisher
{
public:
    /// `valueSize` counts the value's serialized bytes.
    TransportPublisher(const QString &topic, int valueSize);
    bool connectToServer(quint16 port);
    void publish(quint64 sequence) override;

private:
    tiv::rpc::Client m_client;
    const QString m_topic;
    const SequencedBytes m_values;
};

/// Subscribes a topic of sequenced byte-array values through the transport's client and counts them.
class TransportSubscriber : public StreamSubscriber
{
public:
    explicit TransportSubscriber(const QString &topic);
    bool connectToServer(quint16 port);

    void listen(const tiv::rpc::serialization::Primitive<QByteArray> &value, const tiv::rpc::ClientInfo &publisher,
                tiv::rpc::ErrorCode code);

private:
    tiv::rpc::Client m_client;
};

} // namespace bench
