#include <QtTest>

#include "tivtest_ServerHost.h"

#include "tiv/rpc/tiv_rpc_Client.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

using tiv::rpc::Client;
using namespace tivtest;

namespace {

quint16 portOf(const sockaddr_storage &address)
{
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in &>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 &>(address).sin6_port);
    return 0;
}

struct TcpEnd
{
    int descriptor = -1;
    bool serverSide = false; // its local port is the server's
};

// The connected TCP sockets of this process with the server's port on either side: both ends of every
// connection to it, the listening socket left out.
QList<TcpEnd> connectionsOf(quint16 serverPort)
{
    QList<TcpEnd> ends;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString &entry : descriptors.entryList(QDir::Files | QDir::System)) {
        const int descriptor = entry.toInt();
        sockaddr_storage local = {};
        sockaddr_storage peer = {};
        socklen_t localLength = sizeof local;
        socklen_t peerLength = sizeof peer;
        int type = 0;
        socklen_t typeLength = sizeof type;
        if (::getsockopt(descriptor, SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0 || type != SOCK_STREAM)
            continue;
        if (::getsockname(descriptor, reinterpret_cast<sockaddr *>(&local), &localLength) != 0
            || ::getpeername(descriptor, reinterpret_cast<sockaddr *>(&peer), &peerLength) != 0)
            continue; // not a socket, or not connected
        if (local.ss_family != AF_INET && local.ss_family != AF_INET6)
            continue;
        if (portOf(local) == serverPort || portOf(peer) == serverPort)
            ends.append({descriptor, portOf(local) == serverPort});
    }
    return ends;
}

bool sendsWithoutDelay(int descriptor)
{
    int noDelay = 0;
    socklen_t length = sizeof noDelay;
    return ::getsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length) == 0 && noDelay != 0;
}

} // namespace

class tst_LowDelay : public QObject
{
    Q_OBJECT
private slots:
    void bothEndsOfATcpConnectionSendWithoutDelay();
};

// A small frame behind an answer must not wait for the peer's delayed acknowledgement.
void tst_LowDelay::bothEndsOfATcpConnectionSendWithoutDelay()
{
    ServerHost host(0, {QStringLiteral("a")});
    QVERIFY(host.isListening());
    Client client;
    client.setLocalIPCEnabled(false);
    client.setAddress(QStringLiteral("127.0.0.1:%1").arg(host.port()));
    QSignalSpy connected(&client, &Client::connected);
    constexpr int connectMs = 10000;
    client.connectToServer(connectMs);
    QVERIFY(!connected.isEmpty() || connected.wait(connectMs));
    // The server's end exists once a call has been answered.
    client.getServerVersion();

    const QList<TcpEnd> ends = connectionsOf(host.port());
    QCOMPARE(ends.size(), 2);
    QVERIFY(ends.at(0).serverSide != ends.at(1).serverSide);
    for (const TcpEnd &end : ends)
        QVERIFY2(sendsWithoutDelay(end.descriptor), end.serverSide ? "server end" : "client end");
}

QTEST_GUILESS_MAIN(tst_LowDelay)
#include "tst_lowdelay.moc"
