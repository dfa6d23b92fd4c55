/*
 * Checks the file name a Server gives its local socket and how listen() reacts when that name is
 * already taken. initTestCase points TMPDIR at a private directory before the first server starts,
 * so the paths built from QDir::tempPath() meet the socket files there. The cases then run a
 * stack-allocated Server against an untouched name, a dead socket file or a live QLocalServer. Raw
 * clients connect by name to see who answers.
 */
#include <QtTest>

#include <QLocalServer>
#include <QTcpServer>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "rawclient.h"
#include "tiv/rpc/tiv_rpc_Server.h"

using namespace rawclient;
using tiv::rpc::Server;

namespace {
QString localName(quint16 port)
{
    return QStringLiteral("__TIV__RPC__%1__").arg(port);
}

// A port nobody listens on right now.
quint16 freePort()
{
    // Binding to port 0 lets the system pick the number; the destructor of probe releases it on
    // return, so the caller can bind it.
    QTcpServer probe;
    probe.listen(QHostAddress::Any, 0);
    return probe.serverPort();
}

// A socket file left behind by a process that died: bound, never listened on, not removed.
bool createStaleSocketFile(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The comparison is >= because the path needs a terminating zero, which the zero-initialised
    // address supplies: with a 108-byte sun_path, 107 bytes is the longest path accepted.
    if (size_t(encoded.size()) >= sizeof(address.sun_path))
        return false;
    memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    // Closing the descriptor does not unlink the path, so the file stays behind with no process
    // accepting on it.
    if (fd >= 0)
        ::close(fd);
    return bound;
}
} // namespace

// The local socket beside the TCP port: its name, and what happens when that name is already taken.
class tst_ServerLocalSocket : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_tempDir;
    QByteArray m_oldTempDir;

private slots:
    void initTestCase()
    {
        // The socket files go to a directory of this test, through TMPDIR.
        QVERIFY(m_tempDir.isValid());
        m_oldTempDir = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_tempDir.path()));
        QCOMPARE(QDir::tempPath(), QDir(m_tempDir.path()).canonicalPath());
    }

    void cleanupTestCase() { qputenv("TMPDIR", m_oldTempDir); }

    void namedAfterTheBoundPort()
    {
        Server server;
        server.setPort(0);
        QVERIFY(server.listen(true));
        QVERIFY(QFile::exists(QDir::tempPath() + QLatin1Char('/') + localName(server.serverPort())));
        // The name has to be built after the TCP bind: with setPort(0), a name taken from the
        // configured port would end in 0.
        QVERIFY(!QFile::exists(QDir::tempPath() + QLatin1Char('/') + localName(0)));
        auto client = RawClient::local(localName(server.serverPort()));
        QVERIFY(client);
        client->greet();
        QCOMPARE(client->greeting(), QByteArray("TIV RPC Server 100\x0A\x0D"));
    }

    void withoutLocalIPC()
    {
        Server server;
        server.setPort(0);
        server.setLocalIPCEnabled(false);
        QVERIFY(server.listen(true));
        QVERIFY(!QFile::exists(QDir::tempPath() + QLatin1Char('/') + localName(server.serverPort())));
    }

    void staleSocketFileIsReplaced()
    {
        // The port must be known before the server listens, because the stale file has to carry
        // the name that server will want.
        const quint16 port = freePort();
        QVERIFY(createStaleSocketFile(QDir::tempPath() + QLatin1Char('/') + localName(port)));
        Server server;
        server.setPort(port);
        QVERIFY(server.listen(true));
        auto client = RawClient::local(localName(port));
        QVERIFY(client);
        // A greeting shows that the server itself answers under this name; the old file alone
        // would have refused the connection.
        client->greet();
        QCOMPARE(client->greeting(), QByteArray("TIV RPC Server 100\x0A\x0D"));
    }

    void liveNameIsLeftAlone()
    {
        const quint16 port = freePort();
        QLocalServer other;
        QVERIFY(other.listen(localName(port)));
        Server server;
        server.setPort(port);
        QSignalSpy serverError(&server, &Server::serverError);
        // The TCP port is free here, so the failure comes from the local name alone: a taken name
        // makes the whole listen() fail.
        QVERIFY(!server.listen(true));
        QTRY_COMPARE(serverError.count(), 1);
        QCOMPARE(serverError.first().at(0).value<QAbstractSocket::SocketError>(), QAbstractSocket::AddressInUseError);

        // The TCP port is free again and the other server still owns its name.
        QTcpServer tcp;
        QVERIFY(tcp.listen(QHostAddress::Any, port));
        QLocalSocket probe;
        probe.connectToServer(localName(port));
        QVERIFY(probe.waitForConnected(timeoutMs));
        // A successful connect only shows that someone holds the name; the connection arriving at
        // other shows whose it still is.
        QVERIFY(other.waitForNewConnection(timeoutMs));
    }
};

QTEST_GUILESS_MAIN(tst_ServerLocalSocket)
#include "tst_serverlocalsocket.moc"
