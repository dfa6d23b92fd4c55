/*
 * Plays clients on raw sockets to pin down how a Server sorts connections by their first bytes
 * into RPC, HTTP and custom ones. The bytes "TIV_RPC_" lead to a greeting and then the
 * configuration, "GET" to HTTP and other input to a custom connection, while an incomplete prefix
 * keeps the decision open. The clientConnected signal marks the moment of recognition, so the
 * tests use it to read the recorded name or to show that no decision was made. Time limits are set
 * while the server is not listening.
 */
#include <QtTest>

#include "rawclient.h"
#include "tiv/rpc/tiv_rpc_Server.h"

using namespace rawclient;
using tiv::rpc::ClientInfo;
using tivtest::hex;

// How a connection's first bytes decide its protocol, what an RPC client receives first, and when a
// connection that does not speak is closed. The test plays the client on raw sockets.
class tst_ServerSocket : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<tiv::rpc::Server> m_server;

    quint16 port() const { return m_server->serverPort(); }

    // The peer name the server recorded for the next recognised connection.
    static QString connectedName(QSignalSpy &spy)
    {
        // Checks for a recorded signal first, because wait() would wait for a further one.
        // takeFirst() removes the entry, so a later call reads the next connection. On a time-out
        // the returned text matches no expected name, and the comparison fails with a readable
        // message.
        if (spy.isEmpty() && !spy.wait(timeoutMs))
            return QStringLiteral("<no connection recognised>");
        return spy.takeFirst().at(0).value<ClientInfo>().name;
    }

private slots:
    void init()
    {
        m_server.reset(new tiv::rpc::Server);
        m_server->setPort(0);
        // One second keeps the tests short that wait for an idle custom or HTTP connection to be
        // closed.
        m_server->setCustomTimeout(1);
        m_server->setHttpKeepAliveTimeout(1);
        QVERIFY(m_server->listen(true));
    }

    void cleanup() { m_server.reset(); }

    void greetingThenConfiguration()
    {
        auto client = RawClient::tcp(port());
        QVERIFY(client);
        client->write("TIV_RPC_tester");
        // 18 characters and the two line-end bytes make 20; take(20) thus leaves the stream
        // exactly at the start of the configuration frame.
        QCOMPARE(client->take(20), QByteArray("TIV RPC Server 100\x0A\x0D"));
        // A server without topics: the 17 bytes of the empty configuration document.
        QCOMPARE(client->takeFrame(), hex("00 11 00 00 00") + QByteArray("<configuration/>\n"));
        QVERIFY(client->staysQuiet(100));
    }

    void configuredGreeting()
    {
        // The server is listening already; a changed greeting has to reach connections made from
        // now on.
        m_server->setGreeting(QStringLiteral("Korvella RPC Server"));
        auto client = RawClient::tcp(port());
        QVERIFY(client);
        client->greet();
        QCOMPARE(client->greeting(), QByteArray("Korvella RPC Server\x0A\x0D"));
    }

    void localConnectionGetsItsIdLine()
    {
        QSignalSpy connected(m_server.get(), &tiv::rpc::Server::clientConnected);
        auto client = RawClient::local(QStringLiteral("__TIV__RPC__%1__").arg(port()));
        QVERIFY(client);
        const QByteArray configuration = client->greet();
        QCOMPARE(client->greeting(), QByteArray("TIV RPC Server 100\x0A\x0D"));
        QCOMPARE(configuration.left(5), hex("00 11 00 00 00"));

        const QByteArray idLine = client->idLine();
        QVERIFY2(idLine.startsWith("Local socket ID: ") && idLine.endsWith("\n\r"), idLine.constData());
        bool isNumber = false;
        // 19 is the 17-character prefix plus the two closing characters, so just the digits
        // remain.
        const int id = idLine.mid(17, idLine.size() - 19).toInt(&isNumber);
        QVERIFY(isNumber);
        // The signal may be delivered after the client has read its bytes, so the count is polled
        // before first() is used.
        QTRY_COMPARE(connected.count(), 1);
        const ClientInfo peer = connected.first().at(0).value<ClientInfo>();
        // A local peer has no address or TCP port; the server reports its local socket id in the
        // port field.
        QCOMPARE(peer.port, id);
        QVERIFY(peer.address.isNull());
    }

    void configurationNeverPrecedesGreeting()
    {
        // Topics added while clients are being recognised change the configuration in between;
        // every client must still read its greeting first.
        std::vector<std::unique_ptr<RawClient>> clients;
        for (int i = 0; i < 20; ++i) {
            clients.push_back(RawClient::tcp(port()));
            QVERIFY(clients.back());
            clients.back()->write("TIV_RPC_tester");
            // The topic is added right after the client's first bytes, without waiting for an
            // answer, to have the configuration change while recognition is under way.
            m_server->addTopic(QStringLiteral("topic%1").arg(i));
        }
        for (auto &client : clients) {
            QCOMPARE(client->take(20), QByteArray("TIV RPC Server 100\x0A\x0D"));
            // Type byte 00 opens a configuration frame, so it must come straight after the 20
            // greeting bytes and not before them.
            QCOMPARE(client->take(1), hex("00"));
        }
    }

    void clientNameFromGreeting_data()
    {
        QTest::addColumn<QByteArray>("firstBytes");
        QTest::addColumn<QString>("name");
        QTest::newRow("name") << QByteArray("TIV_RPC_robot") << QStringLiteral("robot");
        // The length 13 is given because the constructor would otherwise stop at the zero byte and
        // drop "cd", the part the server has to ignore.
        QTest::newRow("up to a zero byte") << QByteArray("TIV_RPC_ab\0cd", 13) << QStringLiteral("ab");
        QTest::newRow("no name") << QByteArray("TIV_RPC_") << QString();
        QTest::newRow("http") << QByteArray("GET / HTTP/1.1\r\nHost: x\r\n\r\n") << QStringLiteral("HTTP");
        QTest::newRow("lower-case get is custom") << QByteArray("get / HTTP/1.1\r\n\r\n") << QStringLiteral("custom");
        QTest::newRow("custom") << QByteArray("hello") << QStringLiteral("custom");
        // Shares four bytes with the prefix and differs at the fifth, so the case can be decided
        // at once without more input.
        QTest::newRow("diverges from TIV_RPC_") << QByteArray("TIV_x") << QStringLiteral("custom");
    }

    void clientNameFromGreeting()
    {
        QFETCH(QByteArray, firstBytes);
        QFETCH(QString, name);
        QSignalSpy connected(m_server.get(), &tiv::rpc::Server::clientConnected);
        auto client = RawClient::tcp(port());
        QVERIFY(client);
        client->write(firstBytes);
        QCOMPARE(connectedName(connected), name);
        // Without handlers a GET is answered "not found" and a custom request not at all. The server
        // may close an HTTP connection after its reply, so only the others are counted as still there.
        if (name == QLatin1String("HTTP")) {
            QVERIFY(client->takeHttpReply().startsWith("HTTP/1.1 404 Not Found\r\n"));
            return;
        }
        // Polls until the server counts the connection, which shows that being recognised did not
        // end it.
        QTRY_COMPARE(m_server->numClientsConnected(), 1);
        if (name == QLatin1String("custom"))
            QVERIFY(client->staysQuiet(100));
    }

    void prefixWaitsForMoreBytes_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("rest");
        QTest::addColumn<QString>("name");
        // The first pieces could still become either "TIV_RPC_" or "GET", so the server must
        // neither answer nor announce the client until the rest arrives.
        QTest::newRow("T") << QByteArray("T") << QByteArray("IV_RPC_robot") << QStringLiteral("robot");
        QTest::newRow("TIV_RPC") << QByteArray("TIV_RPC") << QByteArray("_robot") << QStringLiteral("robot");
        QTest::newRow("G") << QByteArray("G") << QByteArray("ET / HTTP/1.1\r\n\r\n") << QStringLiteral("HTTP");
        QTest::newRow("GE") << QByteArray("GE") << QByteArray("T / HTTP/1.1\r\n\r\n") << QStringLiteral("HTTP");
    }

    void prefixWaitsForMoreBytes()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, rest);
        QFETCH(QString, name);
        QSignalSpy connected(m_server.get(), &tiv::rpc::Server::clientConnected);
        auto client = RawClient::tcp(port());
        QVERIFY(client);
        client->write(first);
        QVERIFY(client->staysQuiet(200));
        // Checked after the 200 ms of silence, so a decision made too early would have had time to
        // show up.
        QCOMPARE(connected.count(), 0);
        client->write(rest);
        QCOMPARE(connectedName(connected), name);
        if (name == QLatin1String("robot"))
            QCOMPARE(client->take(20), QByteArray("TIV RPC Server 100\x0A\x0D"));
    }

    void laterBytesNeverSwitchTheProtocol_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::newRow("custom") << QByteArray("hello");
        // Keep-alive is asked for so that the connection outlives its reply and can take the bytes
        // sent later.
        QTest::newRow("http") << QByteArray("GET / HTTP/1.1\r\nConnection: keep-alive\r\n\r\n");
    }

    void laterBytesNeverSwitchTheProtocol()
    {
        QFETCH(QByteArray, first);
        QSignalSpy connected(m_server.get(), &tiv::rpc::Server::clientConnected);
        auto client = RawClient::tcp(port());
        QVERIFY(client);
        client->write(first);
        // The protocol must be settled before more is written; otherwise both writes could reach
        // the server as one piece and the test would show nothing.
        QVERIFY(connected.wait(timeoutMs));
        if (first.startsWith("GET"))
            QVERIFY(client->takeHttpReply().contains("\r\nConnection: Keep-Alive\r\n"));
        // Taken as a request (without a GET line: no reply), not as a greeting.
        client->write("TIV_RPC_robot");
        QVERIFY(client->staysQuiet(300));
        // Frames are not read on this connection either: a subscription changes nothing.
        QSignalSpy registered(m_server.get(), &tiv::rpc::Server::registeredTopicListener);
        // The topic makes channel 0 exist, so a missing registration comes from the connection's
        // protocol and not from an unknown channel.
        m_server->addTopic(QStringLiteral("a"));
        client->write(registerChannel(0));
        QVERIFY(client->staysQuiet(200));
        QCOMPARE(registered.count(), 0);
        // Still the one signal from the first bytes: the later greeting did not have the client
        // announced again.
        QCOMPARE(connected.count(), 1);
        // The idle time-out of its protocol (1 s here) still closes it.
        QVERIFY(client->waitClosed());
    }

    void silentConnectionIsClosed_data()
    {
        QTest::addColumn<QByteArray>("firstBytes");
        QTest::newRow("nothing") << QByteArray();
        QTest::newRow("an unfinished prefix") << QByteArray("TIV_RP");
    }

    void silentConnectionIsClosed()
    {
        QFETCH(QByteArray, firstBytes);
        // The server from init() is already listening, so it is closed and started again for the
        // new wait time to apply.
        m_server->close(true);
        m_server->setClientMsgWaitTime(300);
        QVERIFY(m_server->listen(true));
        QSignalSpy connected(m_server.get(), &tiv::rpc::Server::clientConnected);
        QSignalSpy disconnected(m_server.get(), &tiv::rpc::Server::clientDisconnected);
        auto client = RawClient::tcp(port());
        QVERIFY(client);
        client->write(firstBytes);
        QVERIFY(client->waitClosed());
        // The connection ends without a single byte sent to the client.
        QVERIFY(client->take(1, 0).isEmpty());
        // Leaves late signals time to arrive before the counts are compared with zero. A
        // connection that was never recognised must not be reported as disconnected either.
        QTest::qWait(50);
        QCOMPARE(connected.count(), 0);
        QCOMPARE(disconnected.count(), 0);
        QTRY_COMPARE(m_server->numClientsConnected(), 0);
    }

    void rpcConnectionHasNoIdleLimit()
    {
        m_server->close(true);
        m_server->setClientMsgWaitTime(200);
        QVERIFY(m_server->listen(true));
        auto client = RawClient::tcp(port());
        QVERIFY(client);
        client->greet();
        // 600 ms is three times the wait time of 200 ms, so that limit must stop applying once the
        // greeting has been recognised.
        QVERIFY(client->staysQuiet(600));
        QVERIFY(!client->isClosed());
    }
};

QTEST_GUILESS_MAIN(tst_ServerSocket)
#include "tst_serversocket.moc"
