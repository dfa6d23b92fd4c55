// The client's frame reader against whatever a server may send: greeting, then frames of every type, with
// any lengths, split into arrivals of any size, over TCP and over a local socket.
#include "fuzz_sockets.h"

#include "tiv/rpc/client/tiv_rpc_client_Socket.h"
#include "tiv/rpc/tiv_rpc_configuration_Configuration.h"

#include <QLocalSocket>
#include <QTcpSocket>

#include <cstdlib>
#include <memory>

using tiv::rpc::client::Socket;

namespace {

// A configuration that the reader accepts keeps its invariant (every name leads to its channel) and can be
// written out again, as the engine relies on.
void checkConfigurations(Socket &socket)
{
    QObject::connect(&socket, &Socket::configurationReceived, [](const tiv::rpc::configuration::Configuration &config) {
        const QStringList names = config.names();
        for (const QString &name : names) {
            if (!config.contains(config.id(name)))
                std::abort();
        }
        (void)config.save();
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsockets::feed(data, size, [] {
        auto socket = std::make_unique<Socket>(QStringLiteral("fuzz"));
        checkConfigurations(*socket);
        return socket;
    });
    return 0;
}
