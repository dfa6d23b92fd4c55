/*
 * Drives a listening server with hand-built frames and compares the bytes that come back, so the
 * wire layout and the handling of calls are checked together. A frame from request() reaches a
 * member of the shared Functions object through a wrapper made by functionOf(), and the answer is
 * compared with one from response(). Tests steer that object before they write: behaviour picks
 * how the call ends, and duringCall runs test code in the middle of it. init() resets the object
 * and starts a new server on a free port; cleanup() destroys that server before the next init()
 * touches the object again.
 */
#include <QtTest>

#include <stdexcept>

#include "serverfixture.h"
#include "tivtest_logs.h"
#include "tiv/rpc/server/tiv_rpc_server_ServerThread.h"
#include "tiv/rpc/tiv_rpc_Exception.h"

#include <QTcpSocket>

using namespace rawclient;
using tiv::rpc::ClientInfo;
using tiv::rpc::serialization::Primitive;
using tivtest::hex;

namespace {
// A remote-call request frame as a client writes it.
QByteArray request(const QByteArray &name, quint32 seqNum, const QByteArray &param)
{
    // The numbers inside the body are big-endian, but the frame length in front of it is
    // little-endian. For "twice" with a 4-byte parameter the body is 14 + 4 + 4 + 4 = 26 bytes, so
    // the frame starts with 01 1A 00 00 00. An empty parameter is written with length 0, which
    // differs from the null marker FF FF FF FF.
    const QByteArray body = utf16(name) + be32(seqNum) + be32(quint32(param.size())) + param;
    return hex("01") + le32(quint32(body.size())) + body;
}

// The answer frame; an empty result travels as a null byte array.
QByteArray response(const QByteArray &name, quint32 seqNum, quint16 code, const QByteArray &result)
{
    const QByteArray resultField = result.isEmpty() ? hex("FF FF FF FF") : be32(quint32(result.size())) + result;
    // The code takes two bytes and the high one is fixed at zero, so this helper can express codes
    // up to 255; 11 becomes 00 0B. The sequence number repeats that of the request being answered.
    const QByteArray body = utf16(name) + be32(seqNum) + hex("00") + char(code) + resultField;
    return hex("02") + le32(quint32(body.size())) + body;
}

class Functions
{
public:
    enum Behaviour { Twice, ThrowTransportError, ThrowOtherError };

    // The caller is recorded and the result set before an exception is thrown, so a failing call
    // leaves both behind. The error rows of answerCodes() rely on this: 21 goes in as 00 00 00 15
    // and 42 comes back as 00 00 00 2A.
    void call(const Primitive<int> &param, Primitive<int> &result, const ClientInfo &client)
    {
        callers.append(client);
        result.value = 2 * param.value;
        if (behaviour == ThrowTransportError)
            throw tiv::rpc::Exception(tiv::rpc::AccessDenied);
        if (behaviour == ThrowOtherError)
            throw std::runtime_error("broken");
    }

    Behaviour behaviour = Twice;
    QList<ClientInfo> callers;
    std::function<void()> duringCall;

    // Runs the hook before the doubling, so its effects are in place before the function returns.
    // duringCall must be set before a request gets here, because calling an empty std::function
    // throws std::bad_function_call.
    void callWithHook(const Primitive<int> &param, Primitive<int> &result, const ClientInfo &client)
    {
        duringCall();
        call(param, result, client);
    }
};

// Wraps a member function for registerFunction(). The object is handed over as a raw pointer, so
// it has to outlive the server's use of the wrapper.
QSharedPointer<tiv::rpc::RPCFunctionBase> functionOf(Functions *functions,
                                                     void (Functions::*member)(const Primitive<int> &,
                                                                               Primitive<int> &, const ClientInfo &))
{
    return QSharedPointer<tiv::rpc::detail::RPCFunction<Functions, Primitive<int>, Primitive<int>>>::create(functions,
                                                                                                          member);
}
} // namespace

// Remote calls over a raw connection: the built-in version request, registered functions and every
// answer code, and answers whose connection has gone.
class tst_ServerFunctions : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<tiv::rpc::Server> m_server;
    Functions m_functions;

    std::unique_ptr<RawClient> connectedClient() { return greetedClient(m_server->serverPort()); }

private slots:
    void init()
    {
        // Clears the recorded callers, the behaviour and a hook left by the previous test, whose
        // captured references to that test's locals are dead by now. The object keeps its address.
        m_functions = Functions();
        m_server.reset(new tiv::rpc::Server);
        m_server->setPort(0);
        m_server->registerFunction(QStringLiteral("twice"), functionOf(&m_functions, &Functions::call));
        m_server->addTopic(QStringLiteral("reported")); // channel 0
        QVERIFY(m_server->listen(true));
    }

    void cleanup() { m_server.reset(); }

    void versionRequestAnsweredByServer()
    {
        // init() registers no function of this name. The request length 34 is 52 bytes: 44 for the
        // name with its length, 4 for the sequence number, 4 for the null parameter. The answer
        // length 4E is 78 bytes: the same 44 and 4, then 2 for the code, 4 for the result length
        // and 24 for the result.
        auto client = connectedClient();
        QVERIFY(client);
        // "__getServerVersion__", sequence 5, no parameter.
        client->write(hex("01 34 00 00 00"
                          "00 00 00 28  00 5F 00 5F 00 67 00 65 00 74 00 53 00 65 00 72 00 76 00 65 00 72"
                          "             00 56 00 65 00 72 00 73 00 69 00 6F 00 6E 00 5F 00 5F"
                          "00 00 00 05  FF FF FF FF"));
        QCOMPARE(client->takeFrame(),
                 hex("02 4E 00 00 00"
                     "00 00 00 28  00 5F 00 5F 00 67 00 65 00 74 00 53 00 65 00 72 00 76 00 65 00 72"
                     "             00 56 00 65 00 72 00 73 00 69 00 6F 00 6E 00 5F 00 5F"
                     "00 00 00 05  00 00"
                     "00 00 00 18  00 00 00 01  00 00 00 00  00 00 00 00  00 00 00 64  00 00 00 04 00 6E 00 61"));
    }

    void answerCodes_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("behaviour");
        QTest::addColumn<QByteArray>("param");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("success") << QByteArray("twice") << int(Functions::Twice) << hex("00 00 00 15")
                                 << response("twice", 9, 0, hex("00 00 00 2A"));
        QTest::newRow("unknown function") << QByteArray("thrice") << int(Functions::Twice) << hex("00 00 00 15")
                                          << response("thrice", 9, 4, QByteArray());
        // Two bytes cannot fill a four-byte integer. The call ends before the function runs, so
        // the result is null, unlike in the two rows below.
        QTest::newRow("parameter does not decode") << QByteArray("twice") << int(Functions::Twice) << hex("00 15")
                                                   << response("twice", 9, 7, QByteArray());
        // A failed call still returns the result as the function left it.
        QTest::newRow("transport error") << QByteArray("twice") << int(Functions::ThrowTransportError)
                                         << hex("00 00 00 15") << response("twice", 9, 11, hex("00 00 00 2A"));
        QTest::newRow("other error") << QByteArray("twice") << int(Functions::ThrowOtherError) << hex("00 00 00 15")
                                     << response("twice", 9, 5, hex("00 00 00 2A"));
    }

    void answerCodes()
    {
        QFETCH(QByteArray, name);
        QFETCH(int, behaviour);
        QFETCH(QByteArray, param);
        QFETCH(QByteArray, expected);
        m_functions.behaviour = Functions::Behaviour(behaviour);
        // The spy exists before the request is sent, so a log line written during the call cannot
        // be missed.
        QSignalSpy logs(m_server.get(), &tiv::rpc::Server::log);
        auto client = connectedClient();
        QVERIFY(client);
        client->write(request(name, 9, param));
        QCOMPARE(client->takeFrame(), expected);
        // A transport error is the function's answer; any other exception is a fault, and logged.
        if (behaviour == Functions::ThrowOtherError)
            QTRY_VERIFY(tivtest::hasLogLine(logs, 0, QStringLiteral("broken")));
    }

    void functionKnowsItsCaller()
    {
        auto client = connectedClient();
        QVERIFY(client);
        client->write(request("twice", 1, hex("00 00 00 01")));
        // Waiting for the answer ensures that the call has been recorded. Comparing the whole list
        // then also shows that one request made one call.
        client->takeFrame();
        QCOMPARE(m_functions.callers,
                 QList<ClientInfo>{ClientInfo(QHostAddress(QStringLiteral("127.0.0.1")), client->port())});
    }

    void valuePublishedByAFunctionLeavesBeforeItsAnswer()
    {
        // A command whose function reports on a topic before it returns: the caller must not have the answer
        // before the report.
        auto client = connectedClient();
        QVERIFY(client);
        QVERIFY(subscribe(*m_server, *client, 0));
        m_server->registerFunction(QStringLiteral("report"), functionOf(&m_functions, &Functions::callWithHook));
        // The report number, the sequence number and the parameter rise together. Call 3 therefore
        // publishes 3 and answers 6, and a frame left over from an earlier round would not match.
        int reports = 0;
        m_functions.duringCall = [&] {
            m_server->publishTopic(QStringLiteral("reported"), QSharedPointer<const Primitive<int>>::create(++reports));
        };
        // The channel's first value is not bound to leave first: its size is not known before it is serialized.
        client->write(request("report", 1, hex("00 00 00 01")));
        // A set accepts the two frames in either order but still requires both.
        QSet<QByteArray> first{client->takeFrame(), client->takeFrame()};
        QCOMPARE(first, (QSet<QByteArray>{topicFrame(0, serverInfo(), hex("00 00 00 01")),
                                          response("report", 1, 0, hex("00 00 00 02"))}));
        // From the second call on, the frames are taken one by one, so the order itself is
        // checked.
        for (quint32 call = 2; call <= 4; ++call) {
            client->write(request("report", call, be32(call)));
            QCOMPARE(client->takeFrame(), topicFrame(0, serverInfo(), be32(call)));
            QCOMPARE(client->takeFrame(), response("report", call, 0, be32(2 * call)));
        }
    }

    void malformedRequestIsDropped()
    {
        QSignalSpy log(m_server.get(), &tiv::rpc::Server::log);
        auto client = connectedClient();
        QVERIFY(client);
        // One byte after the parameter: the body does not decode exactly.
        const QByteArray body = utf16("twice") + be32(1) + be32(4) + hex("00 00 00 01") + hex("00");
        // The frame length counts the extra byte, so the server can still find where the next
        // frame begins. The body is 14 + 4 + 4 + 4 + 1 = 27 bytes.
        client->write(hex("01") + le32(quint32(body.size())) + body);
        client->write(request("twice", 2, hex("00 00 00 02")));
        // The first frame to arrive carries sequence number 2, which shows that request 1 got no
        // answer, not even an error code.
        QCOMPARE(client->takeFrame(), response("twice", 2, 0, hex("00 00 00 04")));
        QTRY_VERIFY(std::any_of(log.cbegin(), log.cend(), [](const QList<QVariant> &line) {
            return line.at(1).toInt() == 0;
        }));
    }

    void answerForGoneConnectionGoesNowhere()
    {
        auto caller = connectedClient();
        QVERIFY(caller);
        std::unique_ptr<RawClient> next;
        m_server->registerFunction(QStringLiteral("slow"), functionOf(&m_functions, &Functions::callWithHook));
        // While the function runs, its caller leaves and another client takes its place.
        m_functions.duringCall = [&] {
            // The count changes once the gone connection has been deleted.
            QSignalSpy counted(m_server.get(), &tiv::rpc::Server::numClientsConnectedChanged);
            // The spy above is set up before the caller goes, so the change in the count cannot
            // slip by unseen. If the wait fails, the macro leaves just this hook; next then stays
            // null and the check after the request fails too.
            caller.reset();
            QTRY_VERIFY(!counted.isEmpty());
            next = connectedClient();
        };
        caller->write(request("slow", 3, hex("00 00 00 01")));
        // The hook sets next as its last step. The function returns its result after that, so the
        // quiet period that follows covers the moment when an answer could reach the wrong client.
        QTRY_VERIFY(next);
        QVERIFY(next->staysQuiet(300));
    }

    void connectionHandlesNeverRepeat()
    {
        // One connection after the other, each freed before the next: the allocator hands the same
        // addresses out again (outside the sanitizers), the handles that route answers must not follow them.
        const tiv::rpc::server::Config config;
        QSet<quintptr> handles;
        const int connections = 200;
        for (int i = 0; i < connections; ++i) {
            auto *socket = new QTcpSocket;
            auto connection = std::make_unique<tiv::rpc::server::ServerThread>(nullptr, socket, config);
            // A set drops duplicates, so its size equals the number of connections only if no
            // handle came up twice.
            handles.insert(connection->handle());
            connection.reset();
            // Never started, so the connection never adopted its socket.
            delete socket;
        }
        QCOMPARE(handles.size(), connections);
    }

    void registration()
    {
        QVERIFY(m_server->isFunctionRegistered(QStringLiteral("twice")));
        const auto function = functionOf(&m_functions, &Functions::call);
        // The second name shows that a double underscore is refused in the middle of a name too,
        // not just at its start.
        for (const QString &name : {QStringLiteral("__getServerVersion__"), QStringLiteral("a__b")}) {
            try {
                m_server->registerFunction(name, function);
                QFAIL("registered");
            } catch (const tiv::rpc::Exception &e) {
                QCOMPARE(e.errorCode(), tiv::rpc::ImproperFunctionName);
            }
            QVERIFY(!m_server->isFunctionRegistered(name));
        }
        // Registering a taken name again must not throw. One unregisterFunction() afterwards
        // removes the name altogether, so the second registration did not stack on the first.
        m_server->registerFunction(QStringLiteral("twice"), function);
        QVERIFY(m_server->isFunctionRegistered(QStringLiteral("twice")));
        m_server->unregisterFunction(QStringLiteral("twice"));
        QVERIFY(!m_server->isFunctionRegistered(QStringLiteral("twice")));
    }
};

QTEST_GUILESS_MAIN(tst_ServerFunctions)
#include "tst_serverfunctions.moc"
