#include <QtTest>

#include "rawclient.h"
#include "tivtest_logs.h"
#include "tiv/rpc/tiv_rpc_CustomRequestHandlerBase.h"
#include "tiv/rpc/tiv_rpc_Server.h"

#include <functional>
#include <stdexcept>

using namespace rawclient;
using tiv::rpc::ClientInfo;

namespace {

// Records every request and answers as the test tells it to.
class Handler : public tiv::rpc::CustomRequestHandlerBase
{
public:
    using Reply = std::function<QByteArray(const QByteArray &request)>;

    explicit Handler(const Reply &reply) : m_reply(reply) {}

    void handleRequest(const QByteArray &request, QByteArray &response, const ClientInfo &client) override
    {
        requests.append(request);
        clients.append(client);
        response = m_reply(request);
    }

    QList<QByteArray> requests;
    QList<ClientInfo> clients;

private:
    Reply m_reply;
};

// The pause a "sleeping %1 ms" line names, or -1 for another line.
int sleptMs(const QList<QVariant> &logLine)
{
    static const QRegularExpression pattern(QStringLiteral("^sleeping (\\d+) ms$"));
    const QRegularExpressionMatch match = pattern.match(logLine.at(0).toString());
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

} // namespace

// Raw ("custom") requests on the server's port: the handler's bytes go back unframed, requests over TCP
// are paced, and an idle connection is closed.
class tst_ServerCustom : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<tiv::rpc::Server> m_server;

    quint16 port() const { return m_server->serverPort(); }

    QSharedPointer<Handler> registerHandler(const Handler::Reply &reply)
    {
        auto handler = QSharedPointer<Handler>::create(reply);
        m_server->registerCustomRequestHandler(handler);
        return handler;
    }

    static QByteArray echo(const QByteArray &request) { return "re:" + request; }

private slots:
    void init()
    {
        m_server.reset(new tiv::rpc::Server);
        m_server->setPort(0);
        QVERIFY(m_server->listen(true));
    }

    void cleanup() { m_server.reset(); }

    void responseGoesBackAsItIs()
    {
        auto handler = registerHandler(echo);
        auto client = RawClient::tcp(port());
        QVERIFY(client);
        client->write("hello");
        QCOMPARE(client->take(8), QByteArray("re:hello"));
        client->write(QByteArray("\x00\x01\xFF", 3));
        QCOMPARE(client->take(6), QByteArray("re:\x00\x01\xFF", 6));
        QVERIFY(client->staysQuiet(100));
        QCOMPARE(handler->requests.size(), 2);
        QCOMPARE(handler->clients.first().name, QStringLiteral("custom"));
        QCOMPARE(handler->clients.first().address, QHostAddress(QHostAddress::LocalHost));
        QCOMPARE(handler->clients.first().port, int(client->port()));
    }

    void emptyResponseWritesNothing_data()
    {
        QTest::addColumn<bool>("withHandler");
        QTest::newRow("no handler") << false;
        QTest::newRow("handler throws") << true;
    }

    void emptyResponseWritesNothing()
    {
        QFETCH(bool, withHandler);
        QSharedPointer<Handler> handler;
        if (withHandler)
            handler = registerHandler([](const QByteArray &) -> QByteArray { throw std::runtime_error("failure"); });
        QSignalSpy logs(m_server.get(), &tiv::rpc::Server::log);
        auto client = RawClient::tcp(port());
        QVERIFY(client);
        client->write("hello");
        if (handler) {
            QTRY_COMPARE(handler->requests.size(), 1);
            QTRY_VERIFY(tivtest::hasLogLine(logs, 0, QStringLiteral("failure")));
        }
        QVERIFY(client->staysQuiet(200));
        QVERIFY(!client->isClosed());
        // The connection goes on: a handler registered now answers the next request.
        registerHandler(echo);
        client->write("again");
        QCOMPARE(client->take(8), QByteArray("re:again"));
    }

    void idleConnectionIsClosed()
    {
        m_server->close(true);
        m_server->setCustomTimeout(1);
        QVERIFY(m_server->listen(true));
        registerHandler(echo);
        QSignalSpy disconnected(m_server.get(), &tiv::rpc::Server::clientDisconnected);
        auto client = RawClient::tcp(port());
        QVERIFY(client);
        client->write("hello");
        QCOMPARE(client->take(8), QByteArray("re:hello"));
        QVERIFY(client->waitClosed());
        QTRY_COMPARE(disconnected.count(), 1);
        QCOMPARE(disconnected.first().first().value<ClientInfo>().name, QStringLiteral("custom"));
    }

    void requestsOverTcpArePaced()
    {
        auto handler = registerHandler(echo);
        QSignalSpy logs(m_server.get(), &tiv::rpc::Server::log);
        auto client = RawClient::tcp(port());
        QVERIFY(client);
        // Each request follows the previous reply at once. However slow the round trip, the server's clock
        // restarts before it pauses, so of any three requests the third is handled at least 20 ms (less a
        // part of a millisecond) after the first: five requests span at least twice that.
        QElapsedTimer span;
        span.start();
        for (int i = 0; i < 5; ++i) {
            client->write("r" + QByteArray::number(i));
            QCOMPARE(client->take(5), "re:r" + QByteArray::number(i));
        }
        QVERIFY2(span.elapsed() >= 2 * 19, qPrintable(QString::number(span.elapsed())));
        // A pause is logged only where the round trip was quicker than the interval.
        for (const QList<QVariant> &line : qAsConst(logs)) {
            const int ms = sleptMs(line);
            if (ms < 0)
                continue;
            QVERIFY2(ms >= 1 && ms <= 20, qPrintable(line.at(0).toString()));
            QCOMPARE(line.at(1).toInt(), 2);
        }
        QCOMPARE(handler->requests.size(), 5);
    }

    void localRequestsAreHandledUnpacedWithoutReply()
    {
        auto handler = registerHandler(echo);
        QSignalSpy logs(m_server.get(), &tiv::rpc::Server::log);
        auto client = RawClient::local(QStringLiteral("__TIV__RPC__%1__").arg(port()));
        QVERIFY(client);
        for (int i = 0; i < 5; ++i) {
            client->write("r" + QByteArray::number(i));
            QTRY_COMPARE(handler->requests.size(), i + 1);
        }
        QVERIFY(client->staysQuiet(100));
        for (const QList<QVariant> &line : qAsConst(logs))
            QCOMPARE(sleptMs(line), -1);
    }
};

QTEST_GUILESS_MAIN(tst_ServerCustom)
#include "tst_servercustom.moc"
