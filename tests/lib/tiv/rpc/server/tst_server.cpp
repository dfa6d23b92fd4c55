/*
 * Drives a Server inside the test's own process, through its own methods and, where a peer
 * matters, through a RawClient on a real TCP connection. Each test function builds its own Server,
 * so settings and topics never carry over. Listening tests set port 0 or borrow a port known to be
 * taken, and ask serverPort() for the number actually bound. Plain listen() returns before the
 * outcome is known, so its tests wait for signals; listen(true) blocks, so state can be checked on
 * the next line.
 */
#include <QtTest>

#include <QTcpServer>

#include "rawclient.h"
#include "tiv/rpc/tiv_rpc_Exception.h"
#include "tiv/rpc/tiv_rpc_Server.h"
#include "tiv/rpc/tiv_rpc_serialization_Primitive.h"

using namespace rawclient;
using tiv::rpc::Server;

// The server facade: settings, the listen/close/exit cycle and the refusals of its topic operations.
class tst_Server : public QObject
{
    Q_OBJECT

private slots:
    void defaults()
    {
        Server server;
        QCOMPARE(server.port(), 9280);
        QVERIFY(server.isLocalIPCEnabled());
        QVERIFY(!server.isMultiThreadedSerializationEnabled());
        QCOMPARE(server.clientMsgWaitTime(), 5000);
        QCOMPARE(server.httpKeepAliveTimeout(), 20);
        QCOMPARE(server.httpKeepAliveMaxRequests(), 10);
        QCOMPARE(server.customTimeout(), 2);
        QCOMPARE(server.greeting(), QStringLiteral("TIV RPC Server 100"));
        QVERIFY(!server.isListening());
        // port() is the setting, while serverPort() is the bound port and stays 0 as long as
        // nothing listens.
        QCOMPARE(server.serverPort(), quint16(0));
        QCOMPARE(server.numClientsConnected(), 0);
        // A static value shared by all servers in the process: a test that changes it must restore
        // it, or this check depends on test order.
        QCOMPARE(Server::sendFailSocketTimeout.load(), 1000);
    }

    void settersWithDefaultArguments()
    {
        Server server;
        // Both values first move off their defaults; otherwise the calls without arguments would
        // have nothing visible to reset.
        server.setPort(1234);
        server.setCustomTimeout(7);
        server.setPort();
        server.setCustomTimeout();
        QCOMPARE(server.port(), 9280);
        QCOMPARE(server.customTimeout(), 2);
    }

    void greetingRules()
    {
        Server server;
        server.setGreeting(QStringLiteral("  \t "));
        QCOMPARE(server.greeting(), QStringLiteral("TIV RPC Server 100"));
        // Too long a greeting is cut, not refused: 1500 letters come back as 1024.
        server.setGreeting(QString(1500, QLatin1Char('g')));
        QCOMPARE(server.greeting(), QString(1024, QLatin1Char('g')));
    }

    void listenOnEphemeralPort()
    {
        Server server;
        server.setPort(0);
        // The spy has to exist before listen(), and its wait() counts only signals that arrive
        // after the wait begins.
        QSignalSpy listening(&server, &Server::listening);
        QVERIFY(server.listen());
        QVERIFY(listening.wait(timeoutMs));
        QVERIFY(server.isListening());
        QVERIFY(server.serverPort() != 0);
        QVERIFY(RawClient::tcp(server.serverPort()));
    }

    void secondBlockingListenReturns()
    {
        Server server;
        server.setPort(0);
        QVERIFY(server.listen(true));
        const quint16 port = server.serverPort();
        // A repeated listen succeeds and keeps the socket: with port 0, binding anew could have
        // picked another number.
        QVERIFY(server.listen(true));
        QCOMPARE(server.serverPort(), port);
    }

    void takenPortReportsError()
    {
        QTcpServer blocker;
        QVERIFY(blocker.listen(QHostAddress::Any, 0));
        Server server;
        server.setPort(blocker.serverPort());
        QSignalSpy serverError(&server, &Server::serverError);
        QSignalSpy closed(&server, &Server::closed);
        // True here means only that the attempt began; the failed bind shows up later as
        // serverError, which must have arrived by the time closed does.
        QVERIFY(server.listen());
        QVERIFY(closed.wait(timeoutMs));
        QCOMPARE(serverError.count(), 1);
        QCOMPARE(serverError.first().at(0).value<QAbstractSocket::SocketError>(), QAbstractSocket::AddressInUseError);
        QVERIFY(!server.isListening());
        // The blocking form reports the same failure through its return value.
        QVERIFY(!server.listen(true));
    }

    void closeAndListenAgain()
    {
        Server server;
        server.setPort(0);
        QVERIFY(server.listen(true));
        auto client = RawClient::tcp(server.serverPort());
        QVERIFY(client);
        client->greet();
        QSignalSpy closed(&server, &Server::closed);
        server.close(true);
        QVERIFY(!server.isListening());
        QCOMPARE(server.serverPort(), quint16(0));
        QVERIFY(client->waitClosed());
        // The signal may arrive during the waits above or still be pending; QTRY_COMPARE accepts
        // both, where wait() would miss an earlier one.
        QTRY_COMPARE(closed.count(), 1);
        QVERIFY(server.listen(true));
        auto again = RawClient::tcp(server.serverPort());
        QVERIFY(again);
        again->greet();
        QCOMPARE(again->greeting(), QByteArray("TIV RPC Server 100\x0A\x0D"));
    }

    void exitEndsTheEngine()
    {
        Server server;
        server.setPort(0);
        QVERIFY(server.listen(true));
        QSignalSpy finished(&server, &Server::finished);
        server.exit();
        QTRY_COMPARE(finished.count(), 1);
        // Unlike close(), exit() is final: a later listen() is refused.
        QVERIFY(!server.listen());
        QVERIFY(!server.isListening());
        QCOMPARE(server.serverPort(), quint16(0));
    }

    void countsRecognisedConnectionsOnly()
    {
        Server server;
        server.setPort(0);
        QVERIFY(server.listen(true));
        QSignalSpy connected(&server, &Server::clientConnected);
        // Connects but never sends a greeting, so it must stay out of the count: one client is
        // expected although two connections are open.
        auto silent = RawClient::tcp(server.serverPort());
        auto greeted = RawClient::tcp(server.serverPort());
        QVERIFY(silent && greeted);
        greeted->greet();
        // greet() spins the event loop, so the signal may already be recorded; waiting for another
        // would then time out.
        QVERIFY(connected.count() == 1 || connected.wait(timeoutMs));
        QCOMPARE(server.numClientsConnected(), 1);
        QSignalSpy disconnected(&server, &Server::clientDisconnected);
        greeted.reset();
        QVERIFY(disconnected.wait(timeoutMs));
        QTRY_COMPARE(server.numClientsConnected(), 0);
    }

    void refusedTopicNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("code");
        QTest::newRow("empty") << QString() << int(tiv::rpc::ImproperTopicName);
        QTest::newRow("separator inside") << QStringLiteral("a__b") << int(tiv::rpc::ImproperTopicName);
        QTest::newRow("separator first") << QStringLiteral("__a") << int(tiv::rpc::ImproperTopicName);
        // A well-formed name, refused only because the test adds this topic beforehand.
        QTest::newRow("taken") << QStringLiteral("taken") << int(tiv::rpc::TopicAlreadyExists);
    }

    void refusedTopicNames()
    {
        QFETCH(QString, name);
        QFETCH(int, code);
        Server server;
        server.addTopic(QStringLiteral("taken"));
        // The three kinds of topic share one set of names: "taken" exists as a plain topic, yet
        // adding it as enqueued or permanent must fail too.
        for (int kind = 0; kind < 3; ++kind) {
            try {
                if (kind == 0)
                    server.addTopic(name);
                else if (kind == 1)
                    server.addEnqueuedTopic(name);
                else
                    server.addPermanentTopic(name);
                QFAIL("added");
            } catch (const tiv::rpc::Exception &e) {
                QCOMPARE(int(e.errorCode()), code);
            }
        }
    }

    void unknownTopics()
    {
        Server server;
        try {
            server.publishTopic(QStringLiteral("nothing"), tiv::rpc::serialization::Serializable::empty);
            QFAIL("published");
        } catch (const tiv::rpc::Exception &e) {
            QCOMPARE(e.errorCode(), tiv::rpc::NoSuchTopic);
            QCOMPARE(e.detail(), QStringLiteral("nothing"));
        }
        // Unlike publishing, unregistering from an unknown topic does not throw; an exception here
        // would fail the test.
        server.unregisterTopicListener(QStringLiteral("nothing"));
        QVERIFY(!server.isTopicListenerRegistered(QStringLiteral("nothing")));
    }
};

QTEST_GUILESS_MAIN(tst_Server)
#include "tst_server.moc"
