#include <QtTest>

#include "faultpeers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace faultpeers;

namespace {

constexpr int connects = 1000;

// How often the kernel sent a segment of this connection again; a connection whose SYN found the server's
// queue of unaccepted connections full was made only by a second SYN, a second later.
int retransmissionsOf(int fd)
{
    tcp_info info = {};
    socklen_t length = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
        return -1;
    return int(info.tcpi_total_retrans);
}

} // namespace

// Many clients connecting one after the other, faster than the server accepts them: every connection is made by
// its first SYN.
class tst_FaultsConnectBurst : public QObject
{
    Q_OBJECT
private slots:
    void sequentialConnectsNeedNoSecondSyn();
};

void tst_FaultsConnectBurst::sequentialConnectsNeedNoSecondSyn()
{
    ServerProcess server;
    QVERIFY(server.start());
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(server.port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

    QStringList retried;
    for (int i = 0; i < connects; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(fd >= 0);
        const bool connected = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        const int retransmissions = retransmissionsOf(fd);
        ::close(fd);
        QVERIFY2(connected, qPrintable(QStringLiteral("connect %1 failed").arg(i)));
        if (retransmissions != 0)
            retried << QStringLiteral("%1: %2").arg(i).arg(retransmissions);
    }
    QVERIFY2(retried.isEmpty(), qPrintable(QStringLiteral("sent again: ") + retried.join(QStringLiteral(", "))));

    // The server is still there for a client.
    auto client = newClient(Transport::Tcp, server.port(), QStringLiteral("after the burst"));
    QVERIFY(connectClient(*client));
    QVERIFY(echoes(*client, "still answering"));
}

QTEST_GUILESS_MAIN(tst_FaultsConnectBurst)
#include "tst_faults_connectburst.moc"
