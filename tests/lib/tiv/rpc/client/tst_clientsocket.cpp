/*
 * Drives the client Socket over real loopback TCP and local sockets while the test plays the
 * server, writing raw protocol bytes and checking the signals and bytes that come out. Client and
 * server end share the test thread, so posted connect, send and close events take effect once a
 * wait runs the event loop. Most tests open a Connection, which consumes the client's 14-byte
 * greeting, then send a server greeting ended by "\n\r" and after it frames. A frame is a type
 * byte, a little-endian 32-bit body length and the body. The tests often put a known good frame
 * last: once its signal arrives, the bytes before it have been handled.
 */
#include <QtTest>

#include <QLocalServer>
#include <QLocalSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include "tiv/rpc/client/tiv_rpc_client_Socket.h"
#include "tiv/rpc/tiv_rpc_messages_Frame.h"
#include "tivtest_bytes.h"

#include <sys/ioctl.h>

using tiv::rpc::ClientInfo;
using tiv::rpc::client::Socket;
using tivtest::hex;
using tivtest::be32;
using tivtest::frame;
using tivtest::readExactly;

// The "chunks" columns hold this type, and QTest's addColumn and QFETCH can carry it only as a
// declared metatype.
Q_DECLARE_METATYPE(QList<QByteArray>)

namespace {

// Type 0, then the length 0x11 = 17 in little-endian order: 16 characters of XML and the line
// feed. The length must be changed with the text, or the bytes behind this frame would be read
// from the wrong place.
const QByteArray emptyConfigurationFrame = hex("00 11 00 00 00") + "<configuration/>\n";

// Bytes in which a piece lost, doubled or moved shows.
QByteArray pattern(int size)
{
    // The array starts uninitialized, so the loop has to write every byte before it is returned.
    QByteArray bytes(size, Qt::Uninitialized);
    // i * 7 alone repeats every 256 bytes, which would hide a piece moved by 256. Adding i / 251
    // breaks that period: byte 0 is 0, while byte 256 is (1792 + 1) & 0xFF = 1.
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// What the kernel holds for the socket that nobody has read yet.
int unreadInKernel(QAbstractSocket *socket)
{
    int count = 0;
    // FIONREAD counts bytes waiting in the kernel's receive buffer and leaves out what Qt has
    // already taken into its own. A failure gives -1, so a caller waiting for 0 doesn't mistake it
    // for an emptied socket.
    if (::ioctl(int(socket->socketDescriptor()), FIONREAD, &count) != 0)
        return -1;
    return count;
}

// The address space this process has mapped, in bytes; a buffer counts here once allocated, touched or not.
qint64 mappedBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The line reads like "VmSize:  2048 kB". Dropping the 7 characters of the label, trimming
        // and taking the first word leaves 2048, which times 1024 gives 2097152 bytes.
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').first().toLongLong() * 1024;
    }
    // Without a VmSize line, as where /proc doesn't exist, the result is -1; a caller has to check
    // for it before calculating with the value.
    return -1;
}

// Succeeds at once if a connection is already queued, since its signal has passed and waiting for
// another would time out. Otherwise the wait runs the event loop for up to 5 seconds, which also
// delivers a connect event posted to the client just before.
bool waitForPending(QTcpServer &server)
{
    QSignalSpy spy(&server, &QTcpServer::newConnection);
    return server.hasPendingConnections() || spy.wait(5000);
}

// A client socket in the test thread connected to a server end the test plays.
struct Connection
{
    Socket socket{QStringLiteral("tester")};
    QTcpServer tcpServer;
    QLocalServer localServer;
    // Not owned here: the pending connection is a child of the server that accepted it and is
    // deleted with that server.
    QIODevice *peer = nullptr;

    bool openTcp()
    {
        // Port 0 lets the system choose a free port, so parallel runs don't collide; serverPort()
        // then tells the client which one it was.
        if (!tcpServer.listen(QHostAddress::LocalHost, 0))
            return false;
        QCoreApplication::postEvent(
            &socket, new tiv::rpc::client::ConnectToHostEvent(QHostAddress::LocalHost, tcpServer.serverPort(), false));
        if (!waitForPending(tcpServer))
            return false;
        peer = tcpServer.nextPendingConnection();
        // "TIV_RPC_" is 8 bytes and "tester" 6, hence 14. The name given to socket above and this
        // count have to change together.
        return readExactly(peer, 14) == "TIV_RPC_tester";
    }

    bool openLocal()
    {
        // No TCP port is opened here; the number merely yields the name on which both ends agree.
        // Taking it from the process id keeps concurrent test processes apart: id 45678 gives
        // 20000 + 5678 = 25678, and the range is 20000 to 59999.
        const int port = 20000 + int(QCoreApplication::applicationPid() % 40000);
        const QString name = Socket::localServerName(port);
        // A run that crashed may have left its socket file behind, and listen() would then fail
        // because the name is taken.
        QLocalServer::removeServer(name);
        if (!localServer.listen(name))
            return false;
        QCoreApplication::postEvent(&socket,
                                    new tiv::rpc::client::ConnectToHostEvent(QHostAddress::LocalHost, port, true));
        // Creating the spy after posting loses nothing, because the posted event isn't delivered
        // before the event loop runs inside wait().
        QSignalSpy connected(&localServer, &QLocalServer::newConnection);
        if (!localServer.hasPendingConnections() && !connected.wait(5000))
            return false;
        peer = localServer.nextPendingConnection();
        return readExactly(peer, 14) == "TIV_RPC_tester";
    }
};

} // namespace

// A slot ending in _data fills the table for the slot of the same name, which then runs once per
// row. Tests build their own sockets, so the one setting that could leak from one to the next is
// the static body limit in Frame, which cleanup() restores.
class tst_ClientSocket : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void greetingIsPrefixAndLatin1Name();
    void portMinusOneMeansDefaultPort();
    void refusedConnectionIsNoLoss();
    void greetingAndConfigurationInOneRead();
    void greetingSplitAcrossPackets_data();
    void greetingSplitAcrossPackets();
    void greetingLimit_data();
    void greetingLimit();
    void localSocketIdLine_data();
    void localSocketIdLine();

    void configurationThatDoesNotDecodeIsLogged();
    void responses_data();
    void responses();
    void topicFramesCarryPublisherAndValue_data();
    void topicFramesCarryPublisherAndValue();
    void consecutiveValuesCarryTheirOwnPublishers();
    void framesOfOtherTypesAreSkipped();
    void framesArrivingByteByByte();
    void badFramesCloseTheConnection_data();
    void badFramesCloseTheConnection();
    void largeFramesArriveWhole_data();
    void largeFramesArriveWhole();
    void framesSplitAtAnyByte();
    void announcedBodyReservesOnlyWhatArrives_data();
    void announcedBodyReservesOnlyWhatArrives();
    void requestFollowsTheTopicFramesBeforeIt_data();
    void requestFollowsTheTopicFramesBeforeIt();

    void eventsWriteFramesAtOnceAndClose();
};

void tst_ClientSocket::initTestCase()
{
    // QSignalSpy stores signal arguments as QVariants, and the tests read the publisher of
    // topicReceived back as a ClientInfo, so the type must be registered before the first spy is
    // made.
    qRegisterMetaType<ClientInfo>();
}

// QTest calls this after every test function and data row, also after a failed one, so a lowered
// limit can't make later large frames fail.
void tst_ClientSocket::cleanup()
{
    tiv::rpc::messages::Frame::setMaxBodyLength(tiv::rpc::messages::Frame::defaultMaxBodyLength);
}

void tst_ClientSocket::greetingIsPrefixAndLatin1Name()
{
    Connection connection;
    // The UTF-8 input is 7 bytes for 6 characters. In Latin-1 the second character is the single
    // byte 0xEB, so the greeting is 8 + 6 = 14 bytes; sent as UTF-8 it would be 15.
    connection.socket.setSocketName(QString::fromUtf8("t\xc3\xabster"));
    QVERIFY(connection.tcpServer.listen(QHostAddress::LocalHost, 0));
    QCoreApplication::postEvent(&connection.socket, new tiv::rpc::client::ConnectToHostEvent(
                                                        QHostAddress::LocalHost, connection.tcpServer.serverPort(), false));
    QVERIFY(waitForPending(connection.tcpServer));
    QTcpSocket *peer = connection.tcpServer.nextPendingConnection();
    QCOMPARE(readExactly(peer, 14), QByteArray("TIV_RPC_t\xebster"));
    // That nothing more arrives can't be waited for as a signal, so the client gets 50 ms in which
    // any extra byte would show up.
    QTest::qWait(50);
    QCOMPARE(peer->bytesAvailable(), qint64(0)); // no terminator, nothing else before the first frame
}

void tst_ClientSocket::portMinusOneMeansDefaultPort()
{
    QTcpServer server;
    // The default port is fixed, so unlike the other tests this one can't pick a free port and is
    // skipped where 9280 is taken.
    if (!server.listen(QHostAddress::LocalHost, 9280))
        QSKIP("port 9280 is in use on this machine");
    Socket socket(QStringLiteral("tester"));
    QCoreApplication::postEvent(&socket, new tiv::rpc::client::ConnectToHostEvent(QHostAddress::LocalHost, -1, false));
    QVERIFY(waitForPending(server));
    QCOMPARE(readExactly(server.nextPendingConnection(), 14), QByteArray("TIV_RPC_tester"));
}

void tst_ClientSocket::refusedConnectionIsNoLoss()
{
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    // Listening and closing again yields a port number on which nobody answers, so the connection
    // attempt is refused rather than left to time out.
    probe.close();

    Socket socket(QStringLiteral("tester"));
    QSignalSpy errors(&socket, &Socket::error);
    QSignalSpy states(&socket, &Socket::stateChanged);
    QSignalSpy lost(&socket, &Socket::disconnected);
    QCoreApplication::postEvent(&socket, new tiv::rpc::client::ConnectToHostEvent(QHostAddress::LocalHost, port, false));
    QVERIFY(errors.wait(5000));
    QCOMPARE(errors.first().first().value<QAbstractSocket::SocketError>(), QAbstractSocket::ConnectionRefusedError);
    // The error signal may come before the socket has settled, so the state is polled instead of
    // compared once.
    QTRY_COMPARE(socket.state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(states.last().first().value<QAbstractSocket::SocketState>(), QAbstractSocket::UnconnectedState);
    // disconnected means the loss of an established connection. An attempt that never succeeded
    // reports error and a state change, but not this signal.
    QCOMPARE(lost.count(), 0);
    // The text of the failure outlives the released socket.
    QVERIFY(!socket.errorString().isEmpty());
}

void tst_ClientSocket::greetingAndConfigurationInOneRead()
{
    Connection connection;
    QVERIFY(connection.openTcp());
    // Both handlers append to one list, since two separate spies would show that both signals came
    // but not in which order.
    QStringList order;
    connect(&connection.socket, &Socket::greetingReceived, [&](const QString &greeting) { order << "greeting " + greeting; });
    connect(&connection.socket, &Socket::configurationReceived,
            [&](const tiv::rpc::configuration::Configuration &config) {
                order << QStringLiteral("configuration %1").arg(config.ids().size());
            });
    // One write puts greeting and frame into the client's buffer together. Bytes behind the line
    // end have to be processed in the same pass, as no further data will arrive to trigger another
    // read.
    connection.peer->write("X\n\r" + emptyConfigurationFrame);
    QTRY_COMPARE(order, QStringList({"greeting X", "configuration 0"}));
}

void tst_ClientSocket::greetingSplitAcrossPackets_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::newRow("in the text") << QList<QByteArray>{"TIV RPC", " Server 100\n\r"};
    QTest::newRow("before the line feed") << QList<QByteArray>{"TIV RPC Server 100", "\n\r"};
    // The line end is two bytes, line feed first. A client that accepted the line feed alone would
    // report the greeting too early here and take the "\r" for the type of the first frame.
    QTest::newRow("between line feed and its partner") << QList<QByteArray>{"TIV RPC Server 100\n", "\r"};
    QTest::newRow("byte by byte") << QList<QByteArray>{"TIV ", "R", "PC Server 100", "\n", "\r"};
}

void tst_ClientSocket::greetingSplitAcrossPackets()
{
    QFETCH(QList<QByteArray>, chunks);
    Connection connection;
    QVERIFY(connection.openTcp());
    QSignalSpy greetings(&connection.socket, &Socket::greetingReceived);
    QSignalSpy configurations(&connection.socket, &Socket::configurationReceived);
    for (int i = 0; i < chunks.size() - 1; ++i) {
        connection.peer->write(chunks.at(i));
        // The pause lets the client read this chunk by itself; without it the chunks could merge
        // into one read and the split would go untested.
        QTest::qWait(50);
        QCOMPARE(greetings.count(), 0);
    }
    // The configuration rides on the last chunk to show that the client finds the exact start of
    // the first frame after a divided line end.
    connection.peer->write(chunks.last() + emptyConfigurationFrame);
    QVERIFY(configurations.wait(5000));
    QCOMPARE(greetings.count(), 1);
    QCOMPARE(greetings.first().first().toString(), QStringLiteral("TIV RPC Server 100"));
}

void tst_ClientSocket::greetingLimit_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("greeting");
    QTest::addColumn<bool>("framesFollow");
    // The greeting is cut at 1026 characters. 1025 characters still come through whole and the
    // frame behind them is decoded; of 2000 without a line end, the first 1026 are reported
    // without waiting for more. That row sends no frame, since there is no line end to mark where
    // one would begin.
    QTest::newRow("1025 characters and line end") << QByteArray(1025, 'a') + "\n\r" << QByteArray(1025, 'a') << true;
    QTest::newRow("2000 characters without line end") << QByteArray(2000, 'a') << QByteArray(1026, 'a') << false;
}

void tst_ClientSocket::greetingLimit()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, greeting);
    QFETCH(bool, framesFollow);
    Connection connection;
    QVERIFY(connection.openTcp());
    QSignalSpy greetings(&connection.socket, &Socket::greetingReceived);
    QSignalSpy configurations(&connection.socket, &Socket::configurationReceived);
    connection.peer->write(bytes);
    if (framesFollow)
        connection.peer->write(emptyConfigurationFrame);
    QVERIFY(greetings.wait(5000));
    QCOMPARE(greetings.first().first().toString().toLatin1(), greeting);
    if (framesFollow)
        QTRY_COMPARE(configurations.count(), 1);
}

void tst_ClientSocket::localSocketIdLine_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<int>("announcedId"); // -1: the id drawn at adoption stays
    QTest::newRow("id line") << QList<QByteArray>{"S\n\rLocal socket ID: 17\n\r"} << 17;
    QTest::newRow("id line split") << QList<QByteArray>{"S\n\rLocal sock", "et ID: 17\n", "\r"} << 17;
    QTest::newRow("greeting and id line apart") << QList<QByteArray>{"S\n\r", "Local socket ID: 17\n\r"} << 17;
    // The line is recognized by its prefix, so an unreadable number sets the id to 0 instead of
    // leaving the drawn one. A line without the prefix, as in the next row, is consumed but
    // changes nothing.
    QTest::newRow("id that does not parse") << QList<QByteArray>{"S\n\rLocal socket ID: x\n\r"} << 0;
    QTest::newRow("another second line") << QList<QByteArray>{"S\n\rSocket 17\n\r"} << -1;
    QTest::newRow("no id line") << QList<QByteArray>{"S\n\r"} << -1;
}

void tst_ClientSocket::localSocketIdLine()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(int, announcedId);
    Connection connection;
    QVERIFY(connection.openLocal());
    // Read before the server has sent anything, so this is the id the client drew itself; it must
    // be nonzero to differ from the 0 of the row whose id doesn't parse.
    const quint16 drawnId = connection.socket.peerPort();
    QVERIFY(drawnId != 0);
    QVERIFY(connection.socket.hasLocalSocket());
    QSignalSpy greetings(&connection.socket, &Socket::greetingReceived);
    QSignalSpy configurations(&connection.socket, &Socket::configurationReceived);
    for (const QByteArray &chunk : chunks) {
        connection.peer->write(chunk);
        QTest::qWait(50);
    }
    // Comes after all chunks, so its signal proves that an optional second line was taken off the
    // stream and, in the row without one, that the client didn't go on waiting for it.
    connection.peer->write(emptyConfigurationFrame);
    QVERIFY(configurations.wait(5000));
    // The second line must not be reported as another greeting.
    QCOMPARE(greetings.count(), 1);
    QCOMPARE(greetings.first().first().toString(), QStringLiteral("S"));
    const quint16 expected = announcedId < 0 ? drawnId : quint16(announcedId);
    // A local socket has no real ports, so the same id stands in for both ends.
    QCOMPARE(connection.socket.localPort(), expected);
    QCOMPARE(connection.socket.peerPort(), expected);
}

void tst_ClientSocket::configurationThatDoesNotDecodeIsLogged()
{
    Connection connection;
    QVERIFY(connection.openTcp());
    QSignalSpy logs(&connection.socket, &Socket::log);
    QSignalSpy configurations(&connection.socket, &Socket::configurationReceived);
    QSignalSpy lost(&connection.socket, &Socket::disconnected);
    // XML names are case-sensitive: this is well-formed XML, but its root element isn't
    // "configuration". The frame itself is intact, so the client knows where the next one starts
    // and can carry on.
    connection.peer->write("S\n\r" + frame(0, "<Configuration/>"));
    QVERIFY(logs.wait(5000));
    QCOMPARE(logs.first().at(0).toString(), QStringLiteral("Client error decoding configuration"));
    QCOMPARE(logs.first().at(1).toInt(), 0);
    QCOMPARE(configurations.count(), 0);
    // The connection stays and goes on reading.
    connection.peer->write(emptyConfigurationFrame);
    QVERIFY(configurations.wait(5000));
    QCOMPARE(lost.count(), 0);
}

void tst_ClientSocket::responses_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("decodes");
    // name "f", sequence number 7, code 4 (UnsupportedFunction), null result
    QTest::newRow("well formed") << hex("00 00 00 02 00 66  00 00 00 07  00 04  FF FF FF FF") << true;
    QTest::newRow("trailing byte") << hex("00 00 00 02 00 66  00 00 00 07  00 04  FF FF FF FF  00") << false;
    QTest::newRow("cut short") << hex("00 00 00 02 00 66  00 00 00 07  00") << false;
}

void tst_ClientSocket::responses()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, decodes);
    Connection connection;
    QVERIFY(connection.openTcp());
    QSignalSpy responses(&connection.socket, &Socket::rpcResponseReceived);
    QSignalSpy configurations(&connection.socket, &Socket::configurationReceived);
    QSignalSpy logs(&connection.socket, &Socket::log);
    // The configuration frame behind the response acts as a marker: frames are handled in order,
    // so once it is reported, a missing response was dropped and isn't just late.
    connection.peer->write("S\n\r" + frame(2, body) + emptyConfigurationFrame);
    QVERIFY(configurations.wait(5000));
    // A response that doesn't decode is dropped silently, unlike a configuration, which is logged.
    QCOMPARE(logs.count(), 0);
    if (!decodes) {
        QCOMPARE(responses.count(), 0);
        return;
    }
    QCOMPARE(responses.count(), 1);
    QCOMPARE(responses.first().at(0).toString(), QStringLiteral("f"));
    QCOMPARE(responses.first().at(1).toUInt(), 7u);
    QCOMPARE(responses.first().at(2).toUInt(), 4u);
    // A length of FF FF FF FF stands for a null byte array, which has to stay distinguishable from
    // an empty result.
    QVERIFY(responses.first().at(3).toByteArray().isNull());
}

void tst_ClientSocket::topicFramesCarryPublisherAndValue_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<quint32>("channel");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("value");
    // The body is a little-endian channel, a little-endian length of the publisher info, the info
    // and then the value up to the end. A length of 0 gives a null address and port -1.
    QTest::newRow("no publisher info") << hex("05 00 00 00  00 00 00 00  00 00 00 07") << 5u << QString() << -1
                                       << hex("00 00 00 07");
    // 12 00 00 80 reads as channel 0x80000012, so the top bit must survive. The info is 9 bytes:
    // 00 for IPv4, the address 7F 00 00 01 and the port 00 00 04 D2, big-endian here, which is
    // 1234.
    QTest::newRow("IPv4 publisher") << hex("12 00 00 80  09 00 00 00  00 7F 00 00 01 00 00 04 D2  01 02") << 0x80000012u
                                    << QStringLiteral("127.0.0.1") << 1234 << hex("01 02");
    QTest::newRow("no value") << hex("01 00 00 00  00 00 00 00") << 1u << QString() << -1 << QByteArray();
}

void tst_ClientSocket::topicFramesCarryPublisherAndValue()
{
    QFETCH(QByteArray, body);
    QFETCH(quint32, channel);
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(QByteArray, value);
    Connection connection;
    QVERIFY(connection.openTcp());
    QSignalSpy topics(&connection.socket, &Socket::topicReceived);
    connection.peer->write("S\n\r" + frame(3, body));
    QVERIFY(topics.wait(5000));
    QCOMPARE(topics.first().at(0).toUInt(), channel);
    const ClientInfo publisher = topics.first().at(1).value<ClientInfo>();
    QCOMPARE(publisher.address, address.isNull() ? QHostAddress() : QHostAddress(address));
    QCOMPARE(publisher.port, port);
    QCOMPARE(topics.first().at(2).toByteArray(), value);
}

void tst_ClientSocket::consecutiveValuesCarryTheirOwnPublishers()
{
    Connection connection;
    QVERIFY(connection.openTcp());
    QSignalSpy topics(&connection.socket, &Socket::topicReceived);
    const QByteArray fromPort1234 = hex("09 00 00 00  00 7F 00 00 01 00 00 04 D2");
    const QByteArray fromPort1235 = hex("09 00 00 00  00 7F 00 00 01 00 00 04 D3");
    const QByteArray fromOtherHost = hex("09 00 00 00  00 0A 00 00 01 00 00 04 D2");
    const QByteArray anonymous = hex("00 00 00 00");
    const QList<QByteArray> infos{fromPort1234, fromPort1234, fromPort1235, fromOtherHost, anonymous, fromPort1234};
    QByteArray bytes = "S\n\r";
    // The index is the value, so a wrong publisher can be traced to its frame.
    for (int i = 0; i < infos.size(); ++i)
        bytes += frame(3, hex("05 00 00 00") + infos.at(i) + QByteArray(1, char(i)));
    connection.peer->write(bytes);
    QTRY_COMPARE(topics.count(), infos.size());
    const QList<QPair<QString, int>> expected{{"127.0.0.1", 1234}, {"127.0.0.1", 1234}, {"127.0.0.1", 1235},
                                              {"10.0.0.1", 1234},  {QString(), -1},     {"127.0.0.1", 1234}};
    for (int i = 0; i < infos.size(); ++i) {
        const ClientInfo publisher = topics.at(i).at(1).value<ClientInfo>();
        QCOMPARE(publisher.address, expected.at(i).first.isNull() ? QHostAddress() : QHostAddress(expected.at(i).first));
        QCOMPARE(publisher.port, expected.at(i).second);
        QCOMPARE(topics.at(i).at(2).toByteArray(), QByteArray(1, char(i)));
    }
}

void tst_ClientSocket::framesOfOtherTypesAreSkipped()
{
    Connection connection;
    QVERIFY(connection.openTcp());
    QSignalSpy topics(&connection.socket, &Socket::topicReceived);
    QSignalSpy responses(&connection.socket, &Socket::rpcResponseReceived);
    QSignalSpy configurations(&connection.socket, &Socket::configurationReceived);
    // Types 4 and 1 are ones the client itself sends, and 9 is one it doesn't handle. They must be
    // passed over by their announced length, since the topic frame behind them is found only if
    // precisely those bytes were skipped.
    connection.peer->write("S\n\r" + frame(4, hex("00 00 00 12")) + frame(1, hex("00 00 00 02 00 66 00 00 00 00 FF FF FF FF")) +
                           frame(9, "whatever") + frame(3, hex("05 00 00 00 00 00 00 00 2A")));
    QVERIFY(topics.wait(5000));
    QCOMPARE(topics.first().at(2).toByteArray(), hex("2A"));
    QCOMPARE(responses.count(), 0);
    QCOMPARE(configurations.count(), 0);
}

void tst_ClientSocket::framesArrivingByteByByte()
{
    Connection connection;
    QVERIFY(connection.openTcp());
    QSignalSpy topics(&connection.socket, &Socket::topicReceived);
    const QByteArray bytes = "S\n\r" + frame(3, hex("05 00 00 00 09 00 00 00 00 7F 00 00 01 00 00 04 D2 2A 2B"));
    for (char byte : bytes) {
        connection.peer->write(QByteArray(1, byte));
        // Without the flush Qt could collect several bytes and send them in one go. The 27 bytes
        // cover divisions in the line end, the frame header, the publisher info and the value.
        static_cast<QTcpSocket *>(connection.peer)->flush();
        QTest::qWait(2);
    }
    // The value may already have been reported during the pause after the last byte; waiting
    // without this check would then run into the timeout.
    QVERIFY(topics.count() == 1 || topics.wait(5000));
    QCOMPARE(topics.first().at(1).value<ClientInfo>().port, 1234);
    QCOMPARE(topics.first().at(2).toByteArray(), hex("2A 2B"));
}

void tst_ClientSocket::badFramesCloseTheConnection_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint32>("maxBodyLength");
    const quint32 defaultMax = tiv::rpc::messages::Frame::defaultMaxBodyLength;
    QTest::newRow("length 2^31") << hex("02 00 00 00 80") << defaultMax;
    QTest::newRow("length -1") << hex("03 FF FF FF FF") << defaultMax;
    // D0 07 00 00 is 2000, above the 1024 set for this row but far below the default, so the
    // refusal comes from the configurable limit.
    QTest::newRow("length above the set maximum") << hex("00 D0 07 00 00") << 1024u;
    QTest::newRow("topic body below 8 bytes") << hex("03 07 00 00 00  05 00 00 00 00 00 00") << defaultMax;
    // The body has 11 bytes, 8 of them fixed, which leaves 3 for an info that claims 4.
    QTest::newRow("publisher info past the body")
        << hex("03 0B 00 00 00  05 00 00 00  04 00 00 00  00 7F 00") << defaultMax;
    // In 32-bit arithmetic 8 + 0xFFFFFFFF wraps round to 7, which looks as if it fitted a body of
    // 8. The length has to be compared with what is left of the body, or in a wider type.
    QTest::newRow("huge publisher info") << hex("03 08 00 00 00  05 00 00 00  FF FF FF FF") << defaultMax;
    // Refused as soon as the fixed part is there, not once a megabyte of body has come.
    QTest::newRow("publisher info past a body still under way")
        << hex("03 00 00 10 00  05 00 00 00  F9 FF 0F 00") << defaultMax;
}

void tst_ClientSocket::badFramesCloseTheConnection()
{
    QFETCH(QByteArray, bytes);
    QFETCH(quint32, maxBodyLength);
    // The limit is static and applies to all sockets of the process, so it is set before the
    // client reads anything.
    tiv::rpc::messages::Frame::setMaxBodyLength(maxBodyLength);
    Connection connection;
    QVERIFY(connection.openTcp());
    QSignalSpy logs(&connection.socket, &Socket::log);
    QSignalSpy lost(&connection.socket, &Socket::disconnected);
    QSignalSpy topics(&connection.socket, &Socket::topicReceived);
    // The valid topic frame must not be reported: after a bad frame its start can't be relied on,
    // so the client stops reading and closes.
    connection.peer->write("S\n\r" + bytes + frame(3, hex("05 00 00 00 00 00 00 00 2A")));
    QVERIFY(lost.wait(5000));
    QCOMPARE(logs.count(), 1);
    QCOMPARE(logs.first().at(1).toInt(), 0);
    QCOMPARE(topics.count(), 0);
    QVERIFY(tivtest::waitForClosed(connection.peer, 5000));
}

void tst_ClientSocket::largeFramesArriveWhole_data()
{
    QTest::addColumn<bool>("local");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    // Both transports get the same sizes, because the client reads them through different device
    // classes.
    for (const bool local : {false, true}) {
        const char *transport = local ? "local socket" : "tcp";
        QTest::addRow("%s, 4 MB topic value", transport) << local << 3 << 4 * 1024 * 1024;
        QTest::addRow("%s, topic value of 16 KB and a byte", transport) << local << 3 << 16 * 1024 + 1;
        QTest::addRow("%s, 1 MB response", transport) << local << 2 << 1024 * 1024;
    }
}

void tst_ClientSocket::largeFramesArriveWhole()
{
    QFETCH(bool, local);
    QFETCH(int, type);
    QFETCH(int, size);
    Connection connection;
    QVERIFY(local ? connection.openLocal() : connection.openTcp());
    QSignalSpy topics(&connection.socket, &Socket::topicReceived);
    QSignalSpy responses(&connection.socket, &Socket::rpcResponseReceived);
    const QByteArray payload = pattern(size);
    // Channel 7 from 127.0.0.1:1234; or function "f", call 7, code 0.
    const QByteArray body = type == 3
        ? hex("07 00 00 00  09 00 00 00  00 7F 00 00 01 00 00 04 D2") + payload
        : hex("00 00 00 02 00 66  00 00 00 07  00 00") + be32(quint32(size)) + payload;
    // On a local socket a frame other than the configuration would be taken for an id line.
    connection.peer->write("S\n\r" + emptyConfigurationFrame);
    // A small frame behind the large one comes after it.
    connection.peer->write(frame(quint8(type), body) + frame(3, hex("08 00 00 00 00 00 00 00 2A")));
    // The small frame is a topic as well, so a large topic makes two topic signals and a large
    // response one. Waiting for the last of them ensures that the large frame has been handled
    // too.
    const int expectedTopics = type == 3 ? 2 : 1;
    QTRY_COMPARE_WITH_TIMEOUT(topics.count(), expectedTopics, 30000);
    if (type == 3) {
        QCOMPARE(topics.first().at(0).toUInt(), 7u);
        QCOMPARE(topics.first().at(1).value<ClientInfo>().port, 1234);
        QVERIFY(topics.first().at(2).toByteArray() == payload);
    } else {
        QCOMPARE(responses.count(), 1);
        QCOMPARE(responses.first().at(1).toUInt(), 7u);
        QVERIFY(responses.first().at(3).toByteArray() == payload);
    }
    QCOMPARE(topics.last().at(0).toUInt(), 8u);
    QCOMPARE(topics.last().at(2).toByteArray(), hex("2A"));
}

void tst_ClientSocket::announcedBodyReservesOnlyWhatArrives_data()
{
    QTest::addColumn<QByteArray>("bodyStart");
    QTest::addColumn<int>("type");
    // Function "f", call 7, code 0, a result of the rest; or channel 7 from 127.0.0.1:1234.
    QTest::newRow("answer") << hex("00 00 00 02 00 66  00 00 00 07  00 00  0C7FFFF2") << 2;
    QTest::newRow("topic value") << hex("07 00 00 00  09 00 00 00  00 7F 00 00 01 00 00 04 D2") << 3;
}

void tst_ClientSocket::announcedBodyReservesOnlyWhatArrives()
{
    QFETCH(QByteArray, bodyStart);
    QFETCH(int, type);
    Connection connection;
    QVERIFY(connection.openTcp());
    QSignalSpy greetings(&connection.socket, &Socket::greetingReceived);
    QSignalSpy topics(&connection.socket, &Socket::topicReceived);
    connection.peer->write("S\n\r");
    // The greeting is dealt with before the first measurement, so what the connection itself
    // allocates is part of the baseline.
    QVERIFY(greetings.wait(5000));

    // A peer announces a 200 MiB body and sends 1000 bytes of it, behind a small value that shows they were read.
    constexpr quint32 announced = 200u << 20;
    QByteArray header(1, char(type));
    // Appends the length lowest byte first: 200 << 20 is 0x0C800000 and goes out as 00 00 80 0C.
    for (int i = 0; i < 4; ++i)
        header.append(char((announced >> (8 * i)) & 0xFF));
    const qint64 before = mappedBytes();
    // Rules out the -1 of a failed reading, which would make the difference below meaningless.
    QVERIFY(before > 0);
    connection.peer->write(frame(3, hex("08 00 00 00 00 00 00 00 2A")) + header + bodyStart + pattern(1000));
    QVERIFY(topics.wait(5000));
    QCoreApplication::processEvents();
    // Reserving the announced body would map 200 MiB more. The bound of 64 MiB leaves ample room
    // for ordinary heap growth and still tells the two apart.
    QVERIFY2(mappedBytes() - before < qint64(64) << 20,
             qPrintable(QStringLiteral("%1 MiB mapped").arg((mappedBytes() - before) >> 20)));
    // Memory would stay low as well if the client had refused the frame and dropped the
    // connection, so the device must still be there.
    QVERIFY(connection.socket.findChild<QTcpSocket *>());
}

void tst_ClientSocket::framesSplitAtAnyByte()
{
    Connection connection;
    QVERIFY(connection.openTcp());
    // The client's own device is needed to ask the kernel how much of the first part is still
    // unread.
    auto *device = connection.socket.findChild<QTcpSocket *>();
    QVERIFY(device);
    QSignalSpy greetings(&connection.socket, &Socket::greetingReceived);
    QSignalSpy topics(&connection.socket, &Socket::topicReceived);
    QSignalSpy responses(&connection.socket, &Socket::rpcResponseReceived);
    connection.peer->write("S\n\r");
    QVERIFY(greetings.wait(5000));

    // A value large enough to be read past the device's buffer, an answer, and a value of one byte.
    const QByteArray value = pattern(6000);
    const QByteArray first = frame(3, hex("05 00 00 00  09 00 00 00  00 7F 00 00 01 00 00 04 D2") + value);
    const QByteArray bytes = first + frame(2, hex("00 00 00 02 00 66  00 00 00 07  00 04  FF FF FF FF"))
        + frame(3, hex("06 00 00 00  00 00 00 00  2A"));
    // Every byte outside the large value, and points inside it around the device's chunk sizes.
    QList<int> splits;
    for (int split = 1; split < bytes.size(); ++split) {
        // The offset of the split within the large value, negative before it. The value starts
        // after 5 header bytes and 17 of channel, info length and info, so a split at 1046 gives
        // 1024.
        const int inValue = split - (first.size() - value.size());
        // Inside the value, splits up to 2 bytes from a multiple of 1024 are kept, such as 1022 to
        // 1026, and so are those within 2 bytes of its ends. That leaves 86 of 6056 possible
        // splits, few enough to run them all.
        if (inValue > 2 && inValue < value.size() - 2 && inValue % 1024 > 2 && inValue % 1024 < 1022)
            continue;
        splits.append(split);
    }

    // All rounds use one connection, so state left over from one split would upset the next. A
    // round adds two topics and one response, hence the indexes 2 * round and 2 * round + 1.
    for (int round = 0; round < splits.size(); ++round) {
        const int split = splits.at(round);
        connection.peer->write(bytes.left(split));
        // Hands the first part to the kernel now. While it still sat in Qt's write buffer, the
        // unread count would be 0 before the client had seen any of it.
        static_cast<QTcpSocket *>(connection.peer)->flush();
        // The reader has taken the first part before the second is sent.
        QTRY_COMPARE(unreadInKernel(device), 0);
        connection.peer->write(bytes.mid(split));
        QTRY_COMPARE(topics.count(), 2 * (round + 1));
        // No waiting is needed here: the response lies between the two topic frames, so it has
        // been handled once the second topic is counted.
        QCOMPARE(responses.count(), round + 1);
        const QList<QVariant> large = topics.at(2 * round);
        QCOMPARE(large.at(0).toUInt(), 5u);
        QCOMPARE(large.at(1).value<ClientInfo>().port, 1234);
        QVERIFY2(large.at(2).toByteArray() == value, qPrintable(QStringLiteral("split at %1").arg(split)));
        QCOMPARE(responses.at(round).at(1).toUInt(), 7u);
        QCOMPARE(topics.at(2 * round + 1).at(2).toByteArray(), hex("2A"));
    }
}

void tst_ClientSocket::requestFollowsTheTopicFramesBeforeIt_data()
{
    QTest::addColumn<bool>("enqueued");
    // All eight wait for one flush step, which hands them on before the request.
    QTest::newRow("enqueued, one channel") << true;
    // The first is written at once and the kernel takes only part of it; the other seven still wait in their
    // queues behind the blocked connection when the request comes.
    QTest::newRow("latest value, a channel each") << false;
}

void tst_ClientSocket::requestFollowsTheTopicFramesBeforeIt()
{
    QFETCH(bool, enqueued);
    Connection connection;
    QVERIFY(connection.openTcp());
    // More than the kernel takes at once: the rest of the topic frames still waits when the request comes.
    QByteArray expected;
    for (int i = 0; i < 8; ++i) {
        const quint8 channel = quint8(enqueued ? 12 : 12 + i);
        // The frames carry different letters, so swapped ones show even when they share a channel.
        // The 7 zero bytes complete the channel number and give a publisher info length of 0.
        const QByteArray whole = frame(3, QByteArray(1, char(channel)) + hex("00 00 00  00 00 00 00")
                                              + QByteArray(1024 * 1024, char('a' + i)));
        // The first 13 bytes are the 5 of the frame header, 4 of the channel and 4 of the info
        // length. The info is passed as empty and the value follows from byte 13, so the parts
        // joined must equal the whole frame.
        connection.socket.publishTopic(channel, whole.left(13), QByteArray(), whole.mid(13), enqueued);
        expected += whole;
    }
    const QByteArray request = hex("01 0E 00 00 00  00 00 00 02 00 66  00 00 00 00  FF FF FF FF");
    // publishTopic() was called directly, while the request is an event that is delivered once
    // readExactly() waits; by then all eight values have been handed over.
    QCoreApplication::postEvent(&connection.socket, new tiv::rpc::client::SendRPCRequestEvent(request));
    expected += request;
    const QByteArray received = readExactly(connection.peer, expected.size(), 30000);
    QCOMPARE(received.size(), expected.size());
    // Comparing the whole stream checks order and content together: a request that overtook a
    // waiting topic, or cut into a half-written one, would move the bytes behind it.
    QVERIFY(received == expected);
}

void tst_ClientSocket::eventsWriteFramesAtOnceAndClose()
{
    Connection connection;
    // Without a connection the frames are dropped.
    QCoreApplication::postEvent(&connection.socket, new tiv::rpc::client::RegisterChannelEvent(hex("04 04 00 00 00 00 00 00 01")));
    // Events for one receiver are delivered in the order posted, so this close runs before the
    // connect event of openTcp() and must not keep the later connection from opening.
    QCoreApplication::postEvent(&connection.socket, new tiv::rpc::client::CloseEvent);
    QVERIFY(connection.openTcp());
    QCoreApplication::postEvent(&connection.socket, new tiv::rpc::client::RegisterChannelEvent(hex("04 04 00 00 00 00 00 00 12")));
    QCoreApplication::postEvent(&connection.socket,
                                new tiv::rpc::client::SendRPCRequestEvent(hex("01 0E 00 00 00 00 00 00 02 00 66 00 00 00 00 FF FF FF FF")));
    QCoreApplication::postEvent(&connection.socket, new tiv::rpc::client::UnregisterChannelEvent(hex("05 04 00 00 00 00 00 00 12")));
    // The dropped frame ended in 01 and these end in 12, so a frame kept back and sent after
    // connecting would show at the start. The three have to arrive complete and in the order
    // posted.
    const QByteArray expected = hex("04 04 00 00 00 00 00 00 12  01 0E 00 00 00 00 00 00 02 00 66 00 00 00 00 FF FF FF FF"
                                    "05 04 00 00 00 00 00 00 12");
    QCOMPARE(readExactly(connection.peer, expected.size()), expected);

    QSignalSpy lost(&connection.socket, &Socket::disconnected);
    QCoreApplication::postEvent(&connection.socket, new tiv::rpc::client::CloseEvent);
    QVERIFY(lost.wait(5000));
    // Closing from the client's side reports the loss too, and does so once.
    QCOMPARE(lost.count(), 1);
    QVERIFY(tivtest::waitForClosed(connection.peer, 5000));
}

// Provides a main() with a QCoreApplication, whose event loop the sockets and posted events need,
// and no display. The moc include behind it is required because the Q_OBJECT class is defined in
// this source file.
QTEST_GUILESS_MAIN(tst_ClientSocket)
#include "tst_clientsocket.moc"
