// The server's connection reader against whatever a peer may send first and afterwards: protocol recognition
// ("TIV_RPC_", "GET", anything else, and prefixes of them), then RPC frames of every type or HTTP and custom
// requests, split into arrivals of any size, over TCP and over a local socket. The harness answers as the
// connection would: greeting and configuration for an RPC client, a response for every request, a value
// for every subscription, a reply to every HTTP GET and custom request.
#include "fuzz_sockets.h"

#include "tiv/rpc/server/tiv_rpc_server_Socket.h"
#include "tiv/rpc/tiv_rpc_configuration_Configuration.h"
#include "tiv/rpc/tiv_rpc_messages_Configuration.h"
#include "tiv/rpc/tiv_rpc_messages_RPCResponse.h"
#include "tiv/rpc/tiv_rpc_messages_Topic.h"

#include <QCoreApplication>

#include <memory>

using tiv::rpc::server::Socket;

namespace {

const tiv::rpc::server::Config &config()
{
    // Long enough that no time-out fires while one input is read: inputs end by hanging up.
    static const tiv::rpc::server::Config config{60000, 20, 10, 2};
    return config;
}

QByteArray configurationFrame()
{
    tiv::rpc::configuration::Configuration configuration;
    configuration.addItem(0, QStringLiteral("odometry"), false, false, false, QString());
    configuration.addItem(1, QStringLiteral("log"), false, false, true, QString());
    configuration.addItem(0x80000000u, QStringLiteral("odometry"), true, true, false, QString());
    return tiv::rpc::messages::Configuration::encode(configuration);
}

void post(Socket &socket, QEvent::Type type, const QByteArray &bytes)
{
    QCoreApplication::postEvent(&socket, new tiv::rpc::SendMessageEvent(type, bytes));
}

void answerAsTheConnection(Socket &socket)
{
    QObject::connect(&socket, &Socket::protocolReceived, [&socket](Socket::Protocol protocol) {
        if (protocol != Socket::RPC)
            return;
        post(socket, Socket::SendGreetingEventType, QByteArrayLiteral("TIV RPC Server 100\x0A\x0D"));
        post(socket, Socket::SendConfigurationEventType, configurationFrame());
    });
    QObject::connect(&socket, &Socket::rpcRequestReceived,
                     [&socket](const QString &name, quint32 seqNum, const QByteArray &param) {
                         post(socket, Socket::SendRPCResponseEventType,
                              tiv::rpc::messages::RPCResponse::encode(name, seqNum, 0, param));
                     });
    QObject::connect(&socket, &Socket::httpGetRequestReceived, [&socket](const QString &target, const QString &) {
        QCoreApplication::postEvent(&socket, new tiv::rpc::server::SendHTTPResponseEvent(
                                                 QStringLiteral("HTTP/1.1 200 OK\r\n"), target.toUtf8()));
    });
    QObject::connect(&socket, &Socket::customRequestReceived, [&socket](const QByteArray &request) {
        post(socket, Socket::SendCustomRequestResponseEventType, request.left(16));
    });
    QObject::connect(&socket, &Socket::registerChannelReceived, [&socket](unsigned int id) {
        static const QByteArray info = QByteArray::fromHex("007f000001000023a0");
        static const QByteArray value = QByteArray::fromHex("0000000700000008");
        // Odd channels play enqueued topics, so both kinds of send queue fill.
        socket.publishTopic(id, tiv::rpc::messages::Topic::encode(id, info.size(), value.size()), info, value,
                            id & 1);
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsockets::feed(data, size, [] {
        auto socket = std::make_unique<Socket>(config());
        answerAsTheConnection(*socket);
        return socket;
    });
    return 0;
}
