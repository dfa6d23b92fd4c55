#include <QtTest>

#include "faultpeers.h"
#include "tivtest_bytes.h"
#include "tivtest_smallbuffersocket.h"
#include "tivtest_processmemory.h"

#include "tiv/rpc/tiv_rpc_Server.h"
#include "tiv/rpc/tiv_rpc_Socket.h"
#include "tiv/rpc/tiv_rpc_messages_RPCRequest.h"

#include <QDataStream>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace faultpeers;

namespace {

constexpr int waitMs = 30000;
constexpr qint64 MiB = 1024 * 1024;

// The parameter of "echo": a byte array in its stream form.
QByteArray echoParameter(int size)
{
    QByteArray parameter;
    QDataStream stream(&parameter, QIODevice::WriteOnly);
    stream << QByteArray(size, '\x5a');
    return parameter;
}

// A caller on a plain socket with a small receive buffer that sends remote calls and never reads a byte.
class DeafCaller
{
public:
    ~DeafCaller()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool connectTo(quint16 port)
    {
        m_fd = tivtest::connectSmallBufferSocket(port);
        return m_fd >= 0 && send("TIV_RPC_deaf") && awaitGreeting();
    }

    /// One call of "echo" with a parameter of `size` bytes; false once the server has closed the connection.
    bool call(int size)
    {
        return send(tiv::rpc::messages::RPCRequest::encode(QStringLiteral("echo"), ++m_sequence, echoParameter(size)));
    }

    /// Calls "echo" again and again until the server closes the connection; false when it still takes calls
    /// after waitMs. Between calls it waits for the close for `pauseMs`.
    bool callUntilClosed(int size, int pauseMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < waitMs) {
            if (!call(size))
                return true;
            pollfd closed = {m_fd, POLLRDHUP, 0};
            ::poll(&closed, 1, pauseMs);
        }
        return false;
    }

    /// Subscribes to channel 0: a register-channel frame with its id big-endian.
    bool subscribeToFirstChannel() { return send(tivtest::hex("04 04 00 00 00 00 00 00 00")); }

private:
    // Whole, unless the connection is gone or takes nothing for waitMs.
    bool send(const QByteArray &bytes)
    {
        qint64 sent = 0;
        while (sent < bytes.size()) {
            pollfd writable = {m_fd, POLLOUT, 0};
            if (::poll(&writable, 1, waitMs) <= 0 || (writable.revents & (POLLERR | POLLHUP)))
                return false;
            const ssize_t now = ::send(m_fd, bytes.constData() + sent, size_t(bytes.size() - sent),
                                       MSG_NOSIGNAL | MSG_DONTWAIT);
            if (now < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            sent += qMax<ssize_t>(now, 0);
        }
        return true;
    }

    // The server takes whatever arrives with the client's greeting as part of it, so calls wait for its answer:
    // the only bytes this caller reads.
    bool awaitGreeting()
    {
        QByteArray received;
        while (!received.contains("\n\r")) {
            pollfd readable = {m_fd, POLLIN, 0};
            char chunk[256];
            if (::poll(&readable, 1, waitMs) <= 0)
                return false;
            const ssize_t got = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (got <= 0)
                return false;
            received.append(chunk, int(got));
        }
        return true;
    }

    int m_fd = -1;
    unsigned int m_sequence = 0;
};

class Echo
{
public:
    void echo(const Primitive<QByteArray> &param, Primitive<QByteArray> &result, const ClientInfo &)
    {
        result.value = param.value;
    }
};

} // namespace

// A caller that sends remote calls and never reads the answers: the server closes it once it takes nothing for
// the send time-out, or once what waits for it passes the cap on unsent bytes, and gives the memory back.
// Other callers are answered all along.
class tst_FaultsUnreadAnswers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void deafCallerIsClosedAndMemoryReturns_data();
    void deafCallerIsClosedAndMemoryReturns();
    void unsentBytesBeyondTheCapCloseWithALogLine_data();
    void unsentBytesBeyondTheCapCloseWithALogLine();
};

void tst_FaultsUnreadAnswers::initTestCase()
{
    // Under the address sanitizer freed memory would wait in its quarantine instead of going back to the system.
    QByteArray options = qgetenv("ASAN_OPTIONS");
    qputenv("ASAN_OPTIONS", options + (options.isEmpty() ? "" : ":")
                                + "quarantine_size_mb=0:allocator_release_to_os_interval_ms=0");
}

void tst_FaultsUnreadAnswers::cleanup()
{
    tiv::rpc::Socket::setMaxUnsentBytes(tiv::rpc::Socket::defaultMaxUnsentBytes);
}

void tst_FaultsUnreadAnswers::deafCallerIsClosedAndMemoryReturns_data()
{
    QTest::addColumn<int>("firstSize");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("pauseMs");
    QTest::addColumn<qint64>("heldBound");
    // More than the kernel takes, less than the cap: only the send time-out can end it. The answer is one block
    // of its own, given back whole, so anything close to its size still held means it was not freed.
    QTest::newRow("one large answer, then small ones") << int(16 * MiB) << 16 << 20 << 16 * MiB;
    // 64 KiB answers as fast as the server makes them. Answers held would be the whole cap; a busy machine's
    // allocator keeps some of the many small freed blocks in its thread arenas, so the bound is half the cap.
    QTest::newRow("a flood of answers") << 64 * 1024 << 64 * 1024 << 0
                                        << tiv::rpc::Socket::defaultMaxUnsentBytes / 2;
}

void tst_FaultsUnreadAnswers::deafCallerIsClosedAndMemoryReturns()
{
    QFETCH(int, firstSize);
    QFETCH(int, size);
    QFETCH(int, pauseMs);
    QFETCH(qint64, heldBound);
    ServerProcess server;
    QVERIFY(server.start());
    auto monitor = newClient(Transport::Tcp, server.port(), QStringLiteral("monitor"));
    QVERIFY(connectClient(*monitor));
    QVERIFY(echoes(*monitor, "settled"));
    const pid_t pid = pid_t(server.processId());
    const qint64 before = tivtest::processMemory(pid, "VmRSS");
    QVERIFY(before > 0);

    DeafCaller deaf;
    QVERIFY(deaf.connectTo(server.port()));
    QVERIFY(deaf.call(firstSize));
    QVERIFY2(deaf.callUntilClosed(size, pauseMs), "the caller that reads nothing is still connected");

    // Calls that arrived before the close are still worked off; this one waits behind them.
    monitor->setMsTimeout(waitMs);
    QVERIFY(echoes(*monitor, QByteArray(64 * 1024, 'm')));
    // The answers that waited are gone with their connection.
    QTRY_VERIFY2_WITH_TIMEOUT(tivtest::processMemory(pid, "VmRSS") < before + heldBound,
                              qPrintable(QStringLiteral("%1 MiB above the level before")
                                             .arg((tivtest::processMemory(pid, "VmRSS") - before) / MiB)),
                              waitMs);
}

void tst_FaultsUnreadAnswers::unsentBytesBeyondTheCapCloseWithALogLine_data()
{
    QTest::addColumn<bool>("topicValues");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("size");
    QTest::newRow("one answer beyond the cap") << false << 1 << int(2 * MiB);
    QTest::newRow("answers adding up beyond the cap") << false << 256 << 64 * 1024;
    QTest::newRow("enqueued topic values adding up beyond the cap") << true << 256 << 64 * 1024;
}

void tst_FaultsUnreadAnswers::unsentBytesBeyondTheCapCloseWithALogLine()
{
    QFETCH(bool, topicValues);
    QFETCH(int, count);
    QFETCH(int, size);
    tiv::rpc::Socket::setMaxUnsentBytes(MiB);
    Echo echo;
    tiv::rpc::Server server;
    server.setLocalIPCEnabled(false);
    server.setPort(0);
    server.addEnqueuedTopic(QStringLiteral("values")); // the first topic: channel 0
    server.registerFunction(
        QStringLiteral("echo"),
        QSharedPointer<tiv::rpc::detail::RPCFunction<Echo, Primitive<QByteArray>, Primitive<QByteArray>>>::create(
            &echo, &Echo::echo));
    QVERIFY(server.listen(true));
    QSignalSpy log(&server, &tiv::rpc::Server::log);
    QSignalSpy disconnected(&server, &tiv::rpc::Server::clientDisconnected);

    DeafCaller deaf;
    QVERIFY(deaf.connectTo(server.serverPort()));
    bool closed = false;
    if (topicValues) {
        QSignalSpy subscribed(&server, &tiv::rpc::Server::registeredTopicListener);
        QVERIFY(deaf.subscribeToFirstChannel());
        QVERIFY(!subscribed.isEmpty() || subscribed.wait(waitMs));
        QCOMPARE(subscribed.first().at(0).toString(), QStringLiteral("values"));
        for (int i = 0; i < count; ++i)
            server.publishTopic(QStringLiteral("values"), QSharedPointer<Primitive<QByteArray>>::create(QByteArray(size, 'v')));
        closed = !disconnected.isEmpty() || disconnected.wait(waitMs);
    } else {
        // The calls are answered in this thread, so they are sent from another.
        std::thread caller([&] {
            for (int i = 0; i < count && deaf.call(size); ++i) {
            }
        });
        closed = !disconnected.isEmpty() || disconnected.wait(waitMs);
        caller.join();
    }
    QVERIFY2(closed, "the peer that reads nothing is still connected");

    const QString expected = QStringLiteral("More than 1048576 bytes wait to be sent, connection closed");
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(log.cbegin(), log.cend(),
                                         [&](const QList<QVariant> &line) {
                                             return line.at(0).toString() == expected && line.at(1).toInt() == 0;
                                         }),
                             waitMs);
}

QTEST_GUILESS_MAIN(tst_FaultsUnreadAnswers)
#include "tst_faults_unreadanswers.moc"
