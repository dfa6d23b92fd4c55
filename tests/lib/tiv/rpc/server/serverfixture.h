#pragma once

#include <QtTest>

#include "rawclient.h"
#include "tiv/rpc/tiv_rpc_Server.h"
#include "tiv/rpc/tiv_rpc_serialization_Primitive.h"

#include <memory>

// What the server tests share besides the raw client: a recorder for server-side topic listeners, values
// to publish, and a greeted client that subscribes to a channel.
namespace rawclient {

/// Records what a server-side listener of a topic with values of type T receives.
template <typename T>
class ValueRecorder
{
public:
    void onValue(const tiv::rpc::serialization::Primitive<T> &value, const tiv::rpc::ClientInfo &publisher,
                 tiv::rpc::ErrorCode code)
    {
        values.append(value.value);
        publishers.append(publisher);
        codes.append(code);
    }
    QList<T> values;
    QList<tiv::rpc::ClientInfo> publishers;
    QList<tiv::rpc::ErrorCode> codes;
};

/// A server-side topic listener that hands what it receives to `recorder`.
template <typename T>
QSharedPointer<tiv::rpc::TopicListenerBase> listenerOf(ValueRecorder<T> *recorder)
{
    using Listener = tiv::rpc::detail::TopicListener<ValueRecorder<T>, tiv::rpc::serialization::Primitive<T>>;
    return QSharedPointer<Listener>::create(recorder, &ValueRecorder<T>::onValue);
}

/// A value for the server to publish.
template <typename T>
QSharedPointer<const tiv::rpc::serialization::Primitive<T>> primitiveValue(const T &value)
{
    return QSharedPointer<const tiv::rpc::serialization::Primitive<T>>::create(value);
}

/// A client on the server's TCP port that has been through the greeting; null when it cannot connect.
inline std::unique_ptr<RawClient> greetedClient(quint16 port)
{
    auto client = RawClient::tcp(port);
    if (client)
        client->greet();
    return client;
}

/// Subscribes `client` to `channel` and waits until `server` has taken the subscription in.
inline bool subscribe(tiv::rpc::Server &server, RawClient &client, quint32 channel)
{
    QSignalSpy registered(&server, &tiv::rpc::Server::registeredTopicListener);
    client.write(registerChannel(channel));
    return registered.wait(timeoutMs);
}

} // namespace rawclient
