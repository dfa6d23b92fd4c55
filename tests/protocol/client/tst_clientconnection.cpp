/*
 * Connects a real Client to a ProtocolPeer on a local port and checks which address it uses and
 * how it reports connecting, being refused, losing the server and failing to connect. The peer
 * answers from its own thread, so the blocking parameter call made on connecting gets its reply
 * while the test thread waits. Log lines and connection signals go into one list, which lets the
 * tests compare their order. The address variable belongs to the whole process, so it is saved
 * before each test and restored afterwards.
 */
#include <QtTest>

#include "protocolpeer.h"

#include "tiv_korvella_rpc_Client.h"

#include <QTcpServer>

#include <memory>

using tiv::korvella::rpc::Client;
using protocoltest::ProtocolPeer;

namespace {

const char variable[] = "RPCD_SERVER_ADDRESS";

/// Records the client's log lines and its two connection signals in the order they came.
class EventRecorder
{
public:
    // Events emitted before construction are missing from the list. Declare the recorder after its
    // client: it is then destroyed first, and the connections end with m_context.
    explicit EventRecorder(Client &client)
    {
        // A level 1 line is kept bare, while level 2 would give "(level 2) text". An exact search
        // for "Connected" therefore finds only a level 1 line.
        QObject::connect(&client, &Client::log, &m_context, [this](const QString &line, int level) {
            m_events << (level == 1 ? line : QStringLiteral("(level %1) %2").arg(level).arg(line));
        });
        QObject::connect(&client, &Client::is_connected, &m_context, [this] { m_events << "is_connected()"; });
        QObject::connect(&client, &Client::is_disconnected, &m_context, [this] { m_events << "is_disconnected()"; });
    }

    const QStringList &events() const { return m_events; }

private:
    QObject m_context;
    QStringList m_events;
};

} // namespace

// The server address rule and how the client reports its connection.
class tst_ClientConnection : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void expectsTheRobotServersGreeting();
    void addressRule_data();
    void addressRule();

    void connectingLogsAndPushesParameters();
    void serverWithAnotherGreetingIsRefused();
    void everyDisconnectionIsLoggedOnce();
    void socketErrorIsLoggedUnchanged();

private:
    QByteArray m_savedVariable;
    // Needed beside the saved value because qgetenv returns an empty array both for an unset and
    // for an empty variable.
    bool m_variableWasSet = false;
};

// QSignalSpy can store a signal's argument only when its type is known to the meta-type system, so
// this has to happen before a spy is created.
void tst_ClientConnection::initTestCase()
{
    qRegisterMetaType<tiv::rpc::ErrorCode>();
    qRegisterMetaType<QAbstractSocket::SocketError>();
}

void tst_ClientConnection::init()
{
    m_variableWasSet = qEnvironmentVariableIsSet(variable);
    m_savedVariable = qgetenv(variable);
}

void tst_ClientConnection::cleanup()
{
    if (m_variableWasSet)
        qputenv(variable, m_savedVariable);
    else
        qunsetenv(variable);
}

// The text equals ProtocolPeer's default greeting; a peer made without arguments is accepted only
// while both agree.
void tst_ClientConnection::expectsTheRobotServersGreeting()
{
    Client client;
    QCOMPARE(client.expectedGreeting(), QStringLiteral("Korvella RPC Server"));
}

void tst_ClientConnection::addressRule_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QVariant>("environment"); // invalid: the variable is not set
    QTest::addColumn<QString>("handedOn");     // as the transport reads it back
    QTest::addColumn<QString>("reported");

    const QVariant unset;
    QTest::newRow("host gets the default port") << "192.168.0.10" << unset << "192.168.0.10:12080" << "192.168.0.10";
    QTest::newRow("host and port") << "192.168.0.10:9000" << unset << "192.168.0.10:9000" << "192.168.0.10:9000";
    QTest::newRow("default port written out") << "10.0.0.7:12080" << unset << "10.0.0.7:12080" << "10.0.0.7";
    QTest::newRow("variable unset") << "$RPCD_SERVER_ADDRESS" << unset << "127.0.0.1:12080" << "127.0.0.1";
    QTest::newRow("variable with host") << "$RPCD_SERVER_ADDRESS" << QVariant("10.0.0.5") << "10.0.0.5:12080" << "10.0.0.5";
    QTest::newRow("variable with port") << "$RPCD_SERVER_ADDRESS" << QVariant("10.0.0.5:9000") << "10.0.0.5:9000"
                                        << "10.0.0.5:9000";
    QTest::newRow("variable empty: empty host") << "$RPCD_SERVER_ADDRESS" << QVariant("") << ":12080" << "";
    // Only the exact text is replaced; the rest is no numeric host, which the transport reads as none.
    QTest::newRow("lower case is a host") << "$rpcd_server_address" << QVariant("10.0.0.5") << ":12080" << "";
    QTest::newRow("with a port is a host") << "$RPCD_SERVER_ADDRESS:9000" << QVariant("10.0.0.5") << ":9000" << ":9000";
}

void tst_ClientConnection::addressRule()
{
    QFETCH(QString, address);
    QFETCH(QVariant, environment);
    QFETCH(QString, handedOn);
    QFETCH(QString, reported);
    if (environment.isValid())
        qputenv(variable, environment.toString().toLatin1());
    else
        qunsetenv(variable);

    Client client;
    client.setAddress(address);
    // The cast selects the base class's address(), which shows what the transport was given; the
    // call below gets the client's own, shorter form.
    QCOMPARE(static_cast<tiv::rpc::Client &>(client).address(), handedOn);
    QCOMPARE(client.address(), reported);
}

void tst_ClientConnection::connectingLogsAndPushesParameters()
{
    ProtocolPeer peer;
    Client client;
    EventRecorder recorder(client);
    client.setAddress(peer.address());
    client.connectToServer();
    QTRY_VERIFY(recorder.events().contains("is_connected()"));

    // A copy, so that the indexes found below stay valid whatever is recorded later.
    const QStringList events = recorder.events();
    const int connected = events.indexOf("Connected");
    QVERIFY2(connected >= 0, qPrintable(events.join('|')));
    // value() yields an empty string past the end, so a missing signal fails the comparison
    // instead of reading out of range.
    QCOMPARE(events.value(connected + 1), QStringLiteral("is_connected()"));
    QVERIFY2(events.indexOf("State changed to 3") >= 0 && events.indexOf("State changed to 3") < connected,
             qPrintable(events.join('|')));
    // The push is blocking: it has been answered when on_connected returns.
    QCOMPARE(peer.parameterPushes(), QList<QVariantMap>{QVariantMap()});
}

void tst_ClientConnection::serverWithAnotherGreetingIsRefused()
{
    // Any text other than the client's expected greeting will do here; the peer is otherwise the
    // usual one.
    ProtocolPeer peer(QStringLiteral("TIV RPC Server 100"));
    Client client;
    EventRecorder recorder(client);
    QSignalSpy disconnected(&client, &tiv::rpc::Client::disconnected);
    client.setAddress(peer.address());
    client.connectToServer();
    QVERIFY(disconnected.wait());
    QCOMPARE(disconnected.first().first().value<tiv::rpc::ErrorCode>(), tiv::rpc::IncompatibleServer);
    const QStringList events = recorder.events();
    const int line = events.indexOf("Disconnected");
    QVERIFY2(line >= 0, qPrintable(events.join('|')));
    QCOMPARE(events.value(line + 1), QStringLiteral("is_disconnected()"));
    QVERIFY(!events.contains("is_connected()"));
    // The refusal has to come before the parameter push, so that a foreign server receives no
    // parameters.
    QVERIFY(peer.parameterPushes().isEmpty());
}

void tst_ClientConnection::everyDisconnectionIsLoggedOnce()
{
    // Held by pointer so that the server can be destroyed in the middle of the test while the
    // client lives on.
    auto peer = std::make_unique<ProtocolPeer>();
    Client client;
    QSignalSpy connected(&client, &Client::is_connected);
    client.setAddress(peer->address());
    client.connectToServer();
    QVERIFY(connected.wait());

    // Created after the connection is up, which keeps the connecting phase out of the counts.
    EventRecorder recorder(client);
    QSignalSpy disconnected(&client, &tiv::rpc::Client::disconnected);
    // The peer deletes its server and joins its thread before this returns; the client learns of
    // the loss in the event loop run by wait().
    peer.reset();
    QVERIFY(disconnected.wait());
    // The counts are compared with the number of signals, not with 1, so the check also holds if
    // more than one disconnection arrives.
    QCOMPARE(recorder.events().count("Disconnected"), disconnected.size());
    QCOMPARE(recorder.events().count("is_disconnected()"), disconnected.size());
    const int line = recorder.events().indexOf("Disconnected");
    QCOMPARE(recorder.events().value(line + 1), QStringLiteral("is_disconnected()"));
}

void tst_ClientConnection::socketErrorIsLoggedUnchanged()
{
    // Listening briefly lets the system choose a free port; once closed, nothing should be
    // listening there and the connection attempt fails.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();

    Client client;
    client.setLocalIPCEnabled(false);
    EventRecorder recorder(client);
    QSignalSpy error(&client, &tiv::rpc::Client::error);
    client.setAddress(QStringLiteral("127.0.0.1:%1").arg(port));
    client.connectToServer();
    QVERIFY(error.wait());
    const QString text = error.first().at(1).toString();
    QVERIFY2(!text.isEmpty(), "the transport reported a socket error without its text");
    // Polled, because the log line need not have been recorded yet when the spy sees the error
    // signal.
    QTRY_VERIFY2(recorder.events().contains(text), qPrintable(recorder.events().join('|')));
}

QTEST_GUILESS_MAIN(tst_ClientConnection)
#include "tst_clientconnection.moc"
