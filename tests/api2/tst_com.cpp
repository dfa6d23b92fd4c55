/*
 * Tests the connection object of the client: its ids, connecting and disconnecting, the address
 * and name it uses, and the queue that holds its events. Tests that need a server start their own
 * robot peer, and each makes its own connection. State such as isConnected changes on its own,
 * while callbacks wait in a queue until processEvents runs; many tests therefore check the state
 * first, pump, and then read the recorded events. The test of the ids needs to run before the
 * others, because ids count on through the whole process.
 */
#include "api2test_support.h"

#include "tiv_korvella_api2_KorvellaException.h"
#include "tivtest_robotpeer.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <memory>

using namespace api2test;

namespace {

// A port on which nothing listens.
quint16 closedPort()
{
    // Port 0 lets the system choose a free port. The number is read while the server still
    // listens; on return the server is destroyed and the port is closed again.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// Returns the exception's text, or an empty text when the id is known, so one comparison checks
// both that the lookup throws and what it says.
QString invalidComIdText(const ComId& id)
{
    try {
        WorkerThread::instance(id);
    } catch (const KorvellaException& exception) {
        return QString::fromLatin1(exception.what());
    }
    return QString();
}

bool hasErrorEvent(const QStringList& events)
{
    return std::any_of(events.cbegin(), events.cend(),
                       [](const QString& event) { return event.startsWith(QLatin1String("error ")); });
}

} // namespace

// The slots run in the order of their declaration. The first one expects the ids 1 and 2, so no
// test that makes a connection may be put in front of it.
class TestCom : public QObject
{
    Q_OBJECT

private slots:
    void idsCountFromOneAndAreNeverReused();
    void connectionLife();
    void blockingConnectOnAnUpConnectionReconnects();
    void disconnectFromServerWaitsUntilDown();
    void connectRightAfterDisconnectReachesTheServer();
    void refusedConnect();
    void clientName_data();
    void clientName();
    void address_data();
    void address();
    void isLocalConnection_data();
    void isLocalConnection();
    void eventQueueKeepsTheOldestAndTheNewest();
};

// The ids 1 and 2 go to the first two connections. After the first is destroyed its id is invalid,
// and the third connection gets 3 instead of the freed 1.
void TestCom::idsCountFromOneAndAreNeverReused()
{
    auto first = std::make_unique<RecordingCom>();
    RecordingCom second;
    QCOMPARE(first->id(), ComId(1));
    QCOMPARE(second.id(), ComId(2));
    QCOMPARE(WorkerThread::instance(ComId(1))->id(), ComId(1));
    QCOMPARE(WorkerThread::instance(ComId(2))->id(), ComId(2));
    QCOMPARE(invalidComIdText(ComId(3)), QStringLiteral("Invalid comID"));
    QCOMPARE(invalidComIdText(ComId::null()), QStringLiteral("Invalid comID"));

    first.reset();
    QCOMPARE(invalidComIdText(ComId(1)), QStringLiteral("Invalid comID"));
    RecordingCom third;
    QCOMPARE(third.id(), ComId(3));
}

// Follows a connection from before it exists to the loss of its server. The elapsed time is 0
// while it is down, and each change of state is logged right before its callback.
void TestCom::connectionLife()
{
    auto peer = std::make_unique<tivtest::RobotPeer>();
    RecordingCom com;
    com.setAddress(peer->address().toLatin1().constData());
    QCOMPARE(com.msecsElapsed(), 0);

    QVERIFY(com.connectToServer(true));
    QVERIFY(com.isConnected());
    QVERIFY(com.msecsElapsed() >= 0);
    // Nothing reaches the callbacks before the pump.
    QVERIFY(com.events.isEmpty());
    com.processEvents();
    const int connected = com.events.indexOf(QStringLiteral("connected"));
    // Greater than 0, not just found, because the next line reads the entry in front of it.
    QVERIFY2(connected > 0, qPrintable(com.events.join(QLatin1Char('|'))));
    QCOMPARE(com.events.at(connected - 1), QStringLiteral("log Connected 1"));

    com.events.clear();
    // Destroying the peer ends the connection from the server's side, without any call on the
    // client.
    peer.reset();
    QVERIFY2(com.pumpUntil(QStringLiteral("closed")), qPrintable(com.events.join(QLatin1Char('|'))));
    const int closed = com.events.indexOf(QStringLiteral("closed"));
    QCOMPARE(com.events.at(closed - 1), QStringLiteral("log Disconnected 1"));
    QVERIFY(!com.isConnected());
    // Tried repeatedly, as the time may return to 0 a little after the closed callback.
    QTRY_COMPARE(com.msecsElapsed(), 0);
}

// A blocking connect does not just return true when the connection is already up; it closes it and
// connects anew. The events of the first connect are cleared, so what is found afterwards belongs
// to the second.
void TestCom::blockingConnectOnAnUpConnectionReconnects()
{
    tivtest::RobotPeer peer;
    RecordingCom com;
    com.setAddress(peer.address().toLatin1().constData());
    QVERIFY(com.connectToServer(true));
    com.processEvents();
    com.events.clear();

    QVERIFY(com.connectToServer(true));
    QVERIFY(com.isConnected());
    com.processEvents();
    const int closed = com.events.indexOf(QStringLiteral("closed"));
    QVERIFY2(closed >= 0, qPrintable(com.events.join(QLatin1Char('|'))));
    // The search starts at the closing, so a "connected" in front of it would not count. When none
    // follows, the result is -1 and the check fails.
    QVERIFY(com.events.indexOf(QStringLiteral("connected"), closed) > closed);
}

void TestCom::disconnectFromServerWaitsUntilDown()
{
    tivtest::RobotPeer peer;
    RecordingCom com;
    com.setAddress(peer.address().toLatin1().constData());
    QVERIFY(com.connectToServer(true));

    com.disconnectFromServer();
    // Checked without a pump or a wait: the call itself returns after the connection is down. The
    // closed callback still needs the pump below.
    QVERIFY(!com.isConnected());
    QCOMPARE(com.msecsElapsed(), 0);
    com.processEvents();
    QVERIFY(com.events.contains(QStringLiteral("closed")));

    // Down already: returns at once.
    com.events.clear();
    com.disconnectFromServer();
    com.processEvents();
    QVERIFY(!com.events.contains(QStringLiteral("closed")));
}

void TestCom::connectRightAfterDisconnectReachesTheServer()
{
    tivtest::RobotPeer peer;
    // The spy keeps the signal's arguments as QVariant values, which requires a registered type.
    qRegisterMetaType<tiv::rpc::ClientInfo>();
    QSignalSpy arrived(peer.peerServer().server(), &tiv::rpc::Server::clientConnected);
    RecordingCom com;
    com.setAddress(peer.address().toLatin1().constData());
    // One connect here and one at the end of each of the four rounds make five arrivals in total.
    // In round n the server must have seen n of them, so a connect that got lost shows up in its
    // own round.
    com.connectToServer(false);
    // Each round disconnects as soon as the connect is reported, while the worker may still be busy with the
    // connection it just made.
    for (int round = 1; round <= 4; ++round) {
        QVERIFY(com.pumpUntil(QStringLiteral("connected")));
        QTRY_COMPARE(arrived.count(), round);
        // Removes this round's "connected", so that the next wait needs a new one.
        com.events.clear();
        com.disconnectFromServer();
        QVERIFY(!com.isConnected());
        com.connectToServer(false);
    }
    QVERIFY(com.pumpUntil(QStringLiteral("connected")));
    QTRY_COMPARE(arrived.count(), 5);
}

// A refused blocking connect reports twice: at once as an exception, and as an error callback at
// the next pump. Without blocking there is no exception, just false and the callback later.
void TestCom::refusedConnect()
{
    RecordingCom com;
    com.setAddress(QStringLiteral("127.0.0.1:%1").arg(closedPort()).toLatin1().constData());
    QString thrown;
    try {
        com.connectToServer(true);
    } catch (const KorvellaException& exception) {
        thrown = QString::fromLatin1(exception.what());
    }
    QCOMPARE(thrown, QStringLiteral("The connection has been refused."));
    QVERIFY(!com.isConnected());
    com.processEvents();
    QVERIFY2(hasErrorEvent(com.events), qPrintable(com.events.join(QLatin1Char('|'))));

    // Non-blocking: the state right after the request; the outcome arrives as callbacks.
    com.events.clear();
    QVERIFY(!com.connectToServer(false));
    // The comma expression pumps before every look, since the error would otherwise stay in the
    // queue.
    QTRY_VERIFY((com.processEvents(), hasErrorEvent(com.events)));
}

// Without a name, or with an empty one, the client makes up its own, which ends in a time. The
// time differs from run to run, so the rows match its form instead of its value.
void TestCom::clientName_data()
{
    QTest::addColumn<QByteArray>("given");
    QTest::addColumn<QString>("seenPattern");
    QTest::newRow("none") << QByteArray() << QStringLiteral("^tiv::korvella::api2 1 - \\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$");
    QTest::newRow("empty") << QByteArray("") << QStringLiteral("^tiv::korvella::api2 1 - \\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$");
    QTest::newRow("given") << QByteArray("operator console") << QStringLiteral("^operator console$");
}

void TestCom::clientName()
{
    QFETCH(QByteArray, given);
    QFETCH(QString, seenPattern);
    tivtest::RobotPeer peer;
    QSignalSpy connections(peer.peerServer().server(), &tiv::rpc::Server::clientConnected);
    // The explicit nullptr is needed because constData() of a null QByteArray points to an empty
    // text. Without it the row "none" would test the same as the row "empty".
    RecordingCom com(given.isNull() ? nullptr : given.constData());
    com.setAddress(peer.address().toLatin1().constData());
    QVERIFY(com.connectToServer(true));
    // The server may report the arrival a little after the client's connect has returned.
    QTRY_COMPARE(connections.count(), 1);
    const auto info = connections.first().first().value<tiv::rpc::ClientInfo>();
    QVERIFY2(QRegularExpression(seenPattern).match(info.name).hasMatch(), qPrintable(info.name));
}

// The address reads back as it was set, and no port is added when none was given. No connection is
// made.
void TestCom::address_data()
{
    QTest::addColumn<QByteArray>("set");
    QTest::addColumn<QByteArray>("read");
    QTest::newRow("host") << QByteArray("192.168.0.1") << QByteArray("192.168.0.1");
    QTest::newRow("host and port") << QByteArray("192.168.0.1:9000") << QByteArray("192.168.0.1:9000");
}

void TestCom::address()
{
    QFETCH(QByteArray, set);
    QFETCH(QByteArray, read);
    RecordingCom com;
    com.setAddress(set.constData());
    QCOMPARE(QByteArray(com.address()), read);
}

// The answer comes from the address as written, without connecting. Names are not looked up, so
// "localhost" is not local, and neither is the IPv6 loopback.
void TestCom::isLocalConnection_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("local");
    QTest::newRow("loopback") << QStringLiteral("127.0.0.1") << true;
    QTest::newRow("loopback with port") << QStringLiteral("127.0.0.1:9000") << true;
    QTest::newRow("name, not resolved") << QStringLiteral("localhost") << false;
    QTest::newRow("IPv6 loopback") << QStringLiteral("::1") << false;
    QTest::newRow("documentation network") << QStringLiteral("192.0.2.1") << false;
    // Adds a row for the first IPv4 address of this machine that is not a loopback one. A machine
    // without such an address simply has one row less.
    for (const QHostAddress& own : QNetworkInterface::allAddresses()) {
        if (own.protocol() == QAbstractSocket::IPv4Protocol && !own.isLoopback()) {
            QTest::newRow("own interface") << own.toString() << true;
            break;
        }
    }
}

void TestCom::isLocalConnection()
{
    QFETCH(QString, address);
    QFETCH(bool, local);
    RecordingCom com;
    com.setAddress(address.toLatin1().constData());
    QCOMPARE(com.isLocalConnection(), local);
}

// The queue keeps the first 1000 events and the newest one. Of the topics 0 to 1004 the lines for
// 0 to 999 and for 1004 remain, 1001 in all; those for 1000 to 1003 are gone.
void TestCom::eventQueueKeepsTheOldestAndTheNewest()
{
    RecordingCom com;
    WorkerThread* const worker = WorkerThread::instance(com.id());
    // While disconnected every publish fails with a log line naming its topic number.
    const int published = 1005;
    for (int topic = 0; topic < published; ++topic)
        worker->set_json_message_with_data(topic, QByteArray(), QByteArray());
    // Lets the worker finish the publishes, so that all their log lines are queued before the pump
    // below takes them out.
    syncWithWorker(com.id());

    const auto logLine = [](int topic) {
        return QStringLiteral("log Error set_json_message_with_data for topic %1: No connection to the RPC server. 1")
            .arg(topic);
    };
    com.processComEvents();
    QCOMPARE(com.events.size(), 1001);
    for (int topic = 0; topic < 1000; ++topic)
        QCOMPARE(com.events.at(topic), logLine(topic));
    QCOMPARE(com.events.last(), logLine(published - 1));

    // The pump has emptied the queue, so a second one delivers nothing again.
    com.events.clear();
    com.processComEvents();
    QVERIFY(com.events.isEmpty());
}

QTEST_GUILESS_MAIN(TestCom)
#include "tst_com.moc"
