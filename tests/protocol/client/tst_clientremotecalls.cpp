/*
 * Checks the remote calls of a Client from both sides: the bytes that reach the server and the
 * value or log line the caller gets. Data rows name a method, remoteCall() turns the name into a
 * lambda with fixed arguments, and offerFunction gives the peer's server a prepared answer and
 * records each parameter in an Arrivals object. Most tests share one connected client and peer, so
 * a test that needs a function to be absent has to withdraw it first. The tests of the parameter
 * push build their own pair, because they need control over the moment of connecting.
 */
#include <QtTest>

#include "peerrecorders.h"
#include "topicsamples.h"
#include "../payloadtest.h"
#include "tivtest_bytes.h"

#include "tiv_korvella_rpc_Client.h"

#include <QSemaphore>
#include <QSettings>
#include <QTemporaryDir>

#include <functional>

using tiv::korvella::rpc::Client;
using tiv::korvella::rpc::ProcessStatus;
using namespace protocoltest;

// A remote call and what it returned, as a QVariant of a type that compares by value.
using RemoteCall = std::function<QVariant(Client &)>;
Q_DECLARE_METATYPE(RemoteCall)

namespace {

// The tests compare whole log lines. Some calls log this text alone and others put "Error", the
// method's name and a colon in front, so the rows spell out which form applies.
const QString noConnection = QStringLiteral("No connection to the RPC server.");
const QString unsupported = QStringLiteral("The specified function is not supported by the remote server.");

// Turns the numbers into a list of int variants, which QCOMPARE can compare element by element. An
// empty vector gives an empty list, not an invalid QVariant.
QVariant listOf(const QVector<int> &values)
{
    QVariantList list;
    for (int value : values)
        list << value;
    return list;
}

// Keeps the order of the fields on the wire, so a row can state the answer 42, 1, 2, 3, 4 as it
// was sent.
QVariant statusList(const ProcessStatus &status)
{
    return listOf(QVector<int>{status.number1, status.number2, status.number3, status.number4, status.number5});
}

/// The eleven remote calls, each with the same arguments in every test.
QList<QPair<const char *, RemoteCall>> remoteCalls()
{
    // The rows below hold the wire form of these arguments, for instance 42 as 0000002A, so a
    // change here needs the same change there. getParameter is not wrapped because it already
    // returns a QVariant.
    return {
        {"getParameters", [](Client &c) { return QVariant(c.getParameters()); }},
        {"setParameters", [](Client &c) { return QVariant(c.setParameters({{"k", true}})); }},
        {"getParameter", [](Client &c) { return c.getParameter("key", 7); }},
        {"containsParameter", [](Client &c) { return QVariant(c.containsParameter("key")); }},
        {"setParameter", [](Client &c) { return QVariant(c.setParameter("key", 5)); }},
        {"disconnectClient",
         [](Client &c) { return QVariant(c.disconnectClient(QHostAddress(QStringLiteral("10.1.2.3")), 4711)); }},
        {"getProcessIds", [](Client &c) { return listOf(c.getProcessIds()); }},
        {"getProcessStatus", [](Client &c) { return statusList(c.getProcessStatus(42)); }},
        {"killProcess", [](Client &c) { return QVariant(c.killProcess(42)); }},
        {"terminateProcess", [](Client &c) { return QVariant(c.terminateProcess(43)); }},
        {"launchProcess", [](Client &c) { return QVariant(c.launchProcess("ls", {"-l"}, "/tmp")); }},
    };
}

RemoteCall remoteCall(const char *method)
{
    for (const auto &call : remoteCalls()) {
        if (qstrcmp(call.first, method) == 0)
            return call.second;
    }
    // A misspelt method name gives an empty function, and calling that throws
    // std::bad_function_call instead of passing unnoticed.
    return RemoteCall();
}

QByteArray variantBytes(const QVariant &value)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // The version is fixed to match what the client decodes. In this form a variant is its type, a
    // null flag and the value, so the int 5 becomes 00000002 00 00000005.
    stream.setVersion(QDataStream::Qt_4_5);
    stream << value;
    return bytes;
}

bool connectClient(Client &client, ProtocolPeer &peer)
{
    // The spy has to exist before the connection starts. The result is false when no connection
    // comes about within the default wait.
    QSignalSpy connected(&client, &Client::is_connected);
    client.setAddress(peer.address());
    client.connectToServer();
    return connected.wait();
}

/// Opens the gate when the test ends, however it ends, so that a held server thread comes free.
class GateOpener
{
public:
    // Keeps a reference, so the semaphore must be declared before the opener and outlive it.
    explicit GateOpener(QSemaphore &gate) : m_gate(gate) {}
    // Adds one permit even if the test has released the gate already; a surplus permit does no
    // harm to a semaphore.
    ~GateOpener() { m_gate.release(); }

private:
    QSemaphore &m_gate;
};

} // namespace

// The remote calls: what each sends and returns, how each fails, the local "~/" keys, and the parameter push
// on every connect.
class tst_ClientRemoteCalls : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void callSendsItsParameterAndReturnsTheAnswer_data();
    void callSendsItsParameterAndReturnsTheAnswer();
    void disconnectedCallLogsAndFallsBack_data();
    void disconnectedCallLogsAndFallsBack();
    void refusedCallLogsAndFallsBack_data();
    void refusedCallLogsAndFallsBack();
    void nullParameterGivesTheDefault_data();
    void nullParameterGivesTheDefault();
    void localKeysAskNoServer();
    void localSetParameterIsKeptSavedAndSent();
    void connectPushesLocalParametersOnce();
    void nothingElseIsHandledDuringThePush_data();
    void nothingElseIsHandledDuringThePush();

private:
    ProtocolPeer *m_peer = nullptr;
    Arrivals m_arrivals;
    Client *m_client = nullptr;
};

void tst_ClientRemoteCalls::initTestCase()
{
    registerSignalTypes();
    m_peer = new ProtocolPeer;
    m_client = new Client;
    // The name becomes the prefix under which local keys are sent, which the test of "~/speed"
    // relies on.
    m_client->setName(QStringLiteral("console"));
    QVERIFY(connectClient(*m_client, *m_peer));
}

void tst_ClientRemoteCalls::cleanupTestCase()
{
    // The client goes before its server. The offered functions write to m_arrivals, which as a
    // member lives on until after the peer is gone.
    delete m_client;
    delete m_peer;
}

void tst_ClientRemoteCalls::init()
{
    // Qt Test calls this before each data row, so a row sees only the calls it made itself.
    m_arrivals.clear();
}

void tst_ClientRemoteCalls::callSendsItsParameterAndReturnsTheAnswer_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("function");
    QTest::addColumn<QByteArray>("parameter");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QVariant>("result");
    using payloadtest::wireText;
    using tivtest::hex;

    // The answer is a map with one entry: the key takes two bytes, 0061 for "a", then come the int
    // type, the null flag and the value 1.
    QTest::newRow("getParameters") << "getParameters" << "get_parameters" << QByteArray()
                                   << hex("00000001 00000002 0061 00000002 00 00000001") << QVariant(QVariantMap{{"a", 1}});
    QTest::newRow("setParameters") << "setParameters" << "set_parameters"
                                   << hex("00000001 00000002 006B 00000001 00 01") << hex("01") << QVariant(true);
    // The answer is a text variant: type 0000000A, not null, two bytes long, 0076 for "v".
    QTest::newRow("getParameter") << "getParameter" << "get_parameter" << wireText("key")
                                  << hex("0000000A 00 00000002 0076") << QVariant("v");
    QTest::newRow("containsParameter") << "containsParameter" << "contains_parameter" << wireText("key") << hex("01")
                                       << QVariant(true);
    // Calls with several arguments send a structure, which starts with its type name; a call with
    // a single argument sends just the value.
    QTest::newRow("setParameter") << "setParameter" << "set_parameter"
                                  << wireText("tiv_korvella_rpc_set_parameter_t_1.0") + wireText("key")
                                         + hex("00000002 00 00000005")
                                  << hex("01") << QVariant(true);
    QTest::newRow("disconnectClient") << "disconnectClient" << "disconnect_client"
                                      << wireText("tiv_korvella_rpc_disconnect_client_t_1.0") + hex("00 0A010203 1267")
                                      << hex("01") << QVariant(true);
    QTest::newRow("getProcessIds") << "getProcessIds" << "process_getids" << QByteArray()
                                   << hex("00000002 00000003 00000004") << listOf(QVector<int>{3, 4});
    QTest::newRow("getProcessStatus") << "getProcessStatus" << "process_getstatus" << hex("0000002A")
                                      << hex("0000002A 00000001 00000002 00000003 00000004") << listOf(QVector<int>{42, 1, 2, 3, 4});
    QTest::newRow("killProcess") << "killProcess" << "process_kill" << hex("0000002A") << hex("00000000")
                                 << QVariant(0);
    // A result other than zero shows that the server's number is handed through unchanged and not
    // reduced to success or failure.
    QTest::newRow("terminateProcess") << "terminateProcess" << "process_terminate" << hex("0000002B")
                                      << hex("00000007") << QVariant(7);
    // The argument list carries its count, here 1, ahead of its texts. 000004D2 is 1234.
    QTest::newRow("launchProcess") << "launchProcess" << "process_launch"
                                   << wireText("tiv_korvella_rpc_process_launch_t_1.0") + wireText("ls")
                                          + hex("00000001") + wireText("-l") + wireText("/tmp")
                                   << hex("000004D2") << QVariant(1234);
}

void tst_ClientRemoteCalls::callSendsItsParameterAndReturnsTheAnswer()
{
    QFETCH(QString, method);
    QFETCH(QString, function);
    QFETCH(QByteArray, parameter);
    QFETCH(QByteArray, answer);
    QFETCH(QVariant, result);
    const QString name = "tiv_korvella_rpc_" + function;
    // Offered before the call, because the call blocks until the answer is there.
    offerFunction(*m_peer, name, answer, &m_arrivals);
    QSignalSpy log(m_client, &Client::log);

    QCOMPARE(remoteCall(qPrintable(method))(*m_client), result);
    // The call has returned, so the arrivals are complete. Comparing the whole list of names also
    // rules out a second call or one to another function.
    QCOMPARE(m_arrivals.names(), QStringList{name});
    QCOMPARE(m_arrivals.on(name).first().toHex(' '), parameter.toHex(' '));
    QVERIFY(log.isEmpty());
}

void tst_ClientRemoteCalls::disconnectedCallLogsAndFallsBack_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QVariant>("result");
    // The process calls report failure as -1, which keeps it apart from 0, a result the server may
    // return.
    const QVariant failed = -1;
    QTest::newRow("getParameters") << "getParameters" << noConnection << QVariant(QVariantMap());
    QTest::newRow("setParameters") << "setParameters" << noConnection << QVariant(false);
    // On failure getParameter returns the default passed by the caller, 7 here, and its log line
    // is the one that names the key.
    QTest::newRow("getParameter") << "getParameter" << "Error getParameter key: " + noConnection << QVariant(7);
    QTest::newRow("containsParameter") << "containsParameter" << noConnection << QVariant(false);
    QTest::newRow("setParameter") << "setParameter" << noConnection << QVariant(false);
    QTest::newRow("disconnectClient") << "disconnectClient" << "Error disconnectClient: " + noConnection
                                      << QVariant(false);
    QTest::newRow("getProcessIds") << "getProcessIds" << "Error getProcessIds: " + noConnection << listOf(QVector<int>{});
    // The fallback status is not all zeros or all -1: the second number is 0 and the other four
    // are -1.
    QTest::newRow("getProcessStatus") << "getProcessStatus" << "Error getProcessStatus: " + noConnection
                                      << listOf(QVector<int>{-1, 0, -1, -1, -1});
    QTest::newRow("killProcess") << "killProcess" << "Error killProcess: " + noConnection << failed;
    QTest::newRow("terminateProcess") << "terminateProcess" << "Error terminateProcess: " + noConnection << failed;
    QTest::newRow("launchProcess") << "launchProcess" << "Error launchProcess: " + noConnection << failed;
}

void tst_ClientRemoteCalls::disconnectedCallLogsAndFallsBack()
{
    QFETCH(QString, method);
    QFETCH(QString, line);
    QFETCH(QVariant, result);
    // This client was never given an address or connected, so the call must fail without any
    // server being involved.
    Client offline;
    QSignalSpy log(&offline, &Client::log);
    QCOMPARE(remoteCall(qPrintable(method))(offline), result);
    // One line for one failed call: the fallback may not log a second time.
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.first().at(0).toString(), line);
    QCOMPARE(log.first().at(1).toInt(), 1);
}

void tst_ClientRemoteCalls::refusedCallLogsAndFallsBack_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("function");
    QTest::addColumn<QByteArray>("answer"); // empty: the server does not offer the function
    QTest::addColumn<QString>("line");
    QTest::addColumn<QVariant>("result");
    QTest::newRow("not offered") << "killProcess" << "process_kill" << QByteArray()
                                 << "Error killProcess: " + unsupported << QVariant(-1);
    QTest::newRow("not offered, with key") << "getParameter" << "get_parameter" << QByteArray()
                                           << "Error getParameter key: " + unsupported << QVariant(7);
    // Two bytes arrive where a 32-bit number needs four.
    QTest::newRow("answer too short") << "launchProcess" << "process_launch" << tivtest::hex("0001")
                                      << QStringLiteral("Error launchProcess: Wrong data format.") << QVariant(-1);
    // Four bytes cover only the first of the five numbers. The result is still the complete
    // fallback, with -1 in front rather than the 1 that could be read.
    QTest::newRow("status too short") << "getProcessStatus" << "process_getstatus" << tivtest::hex("00000001")
                                      << QStringLiteral("Error getProcessStatus: Wrong data format.")
                                      << listOf(QVector<int>{-1, 0, -1, -1, -1});
}

void tst_ClientRemoteCalls::refusedCallLogsAndFallsBack()
{
    QFETCH(QString, method);
    QFETCH(QString, function);
    QFETCH(QByteArray, answer);
    QFETCH(QString, line);
    QFETCH(QVariant, result);
    const QString name = "tiv_korvella_rpc_" + function;
    // The shared server may still offer the function from an earlier test, so it is withdrawn.
    // This is done in the server's own thread, to which the server belongs.
    if (answer.isEmpty())
        m_peer->inServerThread([&](tiv::rpc::Server &server) { server.unregisterFunction(name); });
    else
        offerFunction(*m_peer, name, answer, &m_arrivals);
    QSignalSpy log(m_client, &Client::log);
    QCOMPARE(remoteCall(qPrintable(method))(*m_client), result);
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.first().at(0).toString(), line);
}

void tst_ClientRemoteCalls::nullParameterGivesTheDefault_data()
{
    QTest::addColumn<QVariant>("answer");
    QTest::addColumn<QVariant>("result");
    // An invalid variant and a null text both count as "no value" and give way to the caller's
    // default.
    QTest::newRow("invalid") << QVariant() << QVariant("default");
    QTest::newRow("null text") << QVariant(QString()) << QVariant("default");
    // An empty text that is not null is a real value, as is zero in the next row, so neither may
    // be replaced by the default.
    QTest::newRow("empty text") << QVariant(QLatin1String("")) << QVariant("");
    QTest::newRow("zero") << QVariant(0) << QVariant(0);
}

void tst_ClientRemoteCalls::nullParameterGivesTheDefault()
{
    QFETCH(QVariant, answer);
    QFETCH(QVariant, result);
    offerFunction(*m_peer, "tiv_korvella_rpc_get_parameter", variantBytes(answer), &m_arrivals);
    QCOMPARE(m_client->getParameter("key", "default"), result);
}

void tst_ClientRemoteCalls::localKeysAskNoServer()
{
    // Both functions are offered with answers that differ from the expected results. A local key
    // that reached the server would return "v" or true and leave an arrival.
    offerFunction(*m_peer, "tiv_korvella_rpc_get_parameter", tivtest::hex("0000000A 00 00000002 0076"), &m_arrivals);
    offerFunction(*m_peer, "tiv_korvella_rpc_contains_parameter", tivtest::hex("01"), &m_arrivals);
    QSignalSpy log(m_client, &Client::log);
    QCOMPARE(m_client->getParameter("~/missing", 9), QVariant(9));
    QVERIFY(!m_client->containsParameter("~/missing"));
    // Only a leading "~/" makes a key local.
    QCOMPARE(m_client->getParameter("a/~/b", 9), QVariant("v"));
    QCOMPARE(m_arrivals.names(), QStringList{"tiv_korvella_rpc_get_parameter"});
    QCOMPARE(m_arrivals.on("tiv_korvella_rpc_get_parameter").first(), payloadtest::wireText("a/~/b"));
    QVERIFY(log.isEmpty());

    // The same questions work without a connection, and the log stays empty because no call is
    // attempted.
    Client offline;
    QSignalSpy offlineLog(&offline, &Client::log);
    QCOMPARE(offline.getParameter("~/missing", 9), QVariant(9));
    QVERIFY(!offline.containsParameter("~/missing"));
    QVERIFY(offlineLog.isEmpty());
}

void tst_ClientRemoteCalls::localSetParameterIsKeptSavedAndSent()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString userFile = dir.filePath("user.ini");
    // Neither file exists yet. Both lie in the temporary directory, so the test leaves the real
    // settings alone.
    m_client->readParameters(dir.filePath("robot.ini"), userFile);
    offerFunction(*m_peer, "tiv_korvella_rpc_set_parameter", tivtest::hex("01"), &m_arrivals);

    QVERIFY(m_client->setParameter("~/speed", 2));
    // "~/" is replaced by the client's name for the server, so "~/speed" is sent as
    // "console/speed" with the int value 2. In the user's file the key is plain "speed".
    QCOMPARE(m_arrivals.on("tiv_korvella_rpc_set_parameter"),
             QList<QByteArray>{payloadtest::wireText("tiv_korvella_rpc_set_parameter_t_1.0")
                               + payloadtest::wireText("console/speed") + tivtest::hex("00000002 00 00000002")});
    QCOMPARE(QSettings(userFile, QSettings::IniFormat).value("speed"), QVariant(2));

    // Forgets the set call, so that the empty list below proves that both reads were answered
    // locally.
    m_arrivals.clear();
    QVERIFY(m_client->containsParameter("~/speed"));
    QCOMPARE(m_client->getParameter("~/speed", 0), QVariant(2));
    QVERIFY(m_arrivals.names().isEmpty());
}

void tst_ClientRemoteCalls::connectPushesLocalParametersOnce()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString robotFile = dir.filePath("robot.ini");
    const QString userFile = dir.filePath("user.ini");
    // Each temporary QSettings writes its file when it is destroyed at the end of the statement,
    // so the values are on disk before the client reads them.
    QSettings(robotFile, QSettings::IniFormat).setValue("a", 2);
    QSettings(robotFile, QSettings::IniFormat).setValue("b", 3);
    // The key "a" is in both files. The user's 1 has to win over the robot's 2, while "b" comes
    // through from the robot's file with its 3.
    QSettings(userFile, QSettings::IniFormat).setValue("a", 1);

    ProtocolPeer peer;
    Client client;
    client.setName(QStringLiteral("console"));
    client.readParameters(robotFile, userFile);
    QVERIFY(connectClient(client, peer));
    // The settings store reads INI values back as text.
    const QVariantMap pushed{{"console/a", "1"}, {"console/b", "3"}};
    // Checked without a further wait, so the push must have reached the peer by the time the wait
    // for the connection ends.
    QCOMPARE(peer.parameterPushes(), QList<QVariantMap>{pushed});

    // A round trip later there is still just the one.
    client.getProcessIds();
    QCOMPARE(peer.parameterPushes(), QList<QVariantMap>{pushed});

    QSignalSpy disconnected(&client, &Client::is_disconnected);
    client.disconnectFromServer();
    // Waits for the end of the first connection, so that the next one is a new connect and has to
    // bring a second push of the same values.
    QVERIFY(disconnected.wait());
    QVERIFY(connectClient(client, peer));
    QCOMPARE(peer.parameterPushes(), (QList<QVariantMap>{pushed, pushed}));
}

void tst_ClientRemoteCalls::nothingElseIsHandledDuringThePush_data()
{
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QString>("pushOutcome"); // the line the push leaves; empty: none
    QTest::newRow("answered") << true << QString();
    QTest::newRow("timed out") << false << QStringLiteral("Time out error during execution.");
}

void tst_ClientRemoteCalls::nothingElseIsHandledDuringThePush()
{
    QFETCH(bool, answered);
    QFETCH(QString, pushOutcome);
    const QString setParameters = QStringLiteral("tiv_korvella_rpc_set_parameters");
    ProtocolPeer peer;
    Arrivals arrivals;
    // Starts without permits, so a server function that waits on it is held until someone releases
    // it.
    QSemaphore gate;
    // Declared after the peer and the gate and therefore destroyed before them, so a held server
    // function is let go before the peer shuts down.
    GateOpener opener(gate);
    // Without a gate the server answers at once. With it the answer is held back and the push has
    // to run into the client's time-out.
    offerFunction(peer, setParameters, tivtest::hex("01"), &arrivals, answered ? nullptr : &gate);

    Client client;
    // Keeps the row that times out short; the wait for the queued work below has to last longer
    // than this.
    client.setMsTimeout(300);
    QObject context;
    QStringList events;
    // -1 means that the queued work has not run, which differs from having run and seen no push.
    int pushesSeenByQueuedWork = -1;
    connect(&client, &Client::log, &context, [&](const QString &line) { events << line; });
    connect(&client, &Client::is_connected, &context, [&] {
        events << "is_connected()";
        // Queued behind the push: runs once the client's thread takes events again.
        QMetaObject::invokeMethod(&context, [&] {
            events << "queued work";
            pushesSeenByQueuedWork = arrivals.on(setParameters).size();
        }, Qt::QueuedConnection);
    });
    client.setAddress(peer.address());
    client.connectToServer();
    QTRY_VERIFY(events.contains("queued work"));

    // The queued work found the push already at the server, so the client had not returned to its
    // event loop in between.
    QCOMPARE(pushesSeenByQueuedWork, 1);
    const int connected = events.indexOf("is_connected()");
    QStringList afterConnect = events.mid(connected + 1);
    // In the answered row the queued work comes directly after is_connected(). In the other row
    // the time-out line stands between them.
    QStringList expected = {"queued work"};
    if (!pushOutcome.isEmpty())
        expected.prepend(pushOutcome);
    // Only the beginning is compared, so further log lines after the queued work do not matter.
    QCOMPARE(afterConnect.mid(0, expected.size()), expected);
    // Frees the held server so that it can take the next call, whose round trip gives a repeated
    // push the time to show up.
    gate.release();
    client.getProcessIds();
    QCOMPARE(arrivals.on(setParameters).size(), 1);
}

QTEST_GUILESS_MAIN(tst_ClientRemoteCalls)
#include "tst_clientremotecalls.moc"
