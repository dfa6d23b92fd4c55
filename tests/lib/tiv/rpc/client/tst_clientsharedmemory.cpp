/*
 * Runs clients against two kinds of server to check how topic values travel through shared memory.
 * Some tests start a real server and look at what its listeners, other clients and the segment
 * itself end up with; the rest use a scripted peer, so that exact bytes can be sent and compared.
 * In both, a value lies in the segment behind a size word, and a short notice on the topic's twin
 * channel tells the receiver to read it. Listeners are registered before connecting, so their
 * subscriptions follow from the configuration that the client receives.
 */
#include <QtTest>

#include "tiv/rpc/tiv_rpc_Client.h"
#include "tiv/rpc/tiv_rpc_Server.h"
#include "tiv/rpc/tiv_rpc_TopicListener.h"
#include "tiv/rpc/tiv_rpc_serialization_Primitive.h"
#include "tivtest_bytes.h"
#include "tivtest_rawpeer.h"

#include <QSharedMemory>
#include <QtEndian>

#include <cstring>

using tiv::rpc::Client;
using tiv::rpc::ClientInfo;
using tiv::rpc::ErrorCode;
using tiv::rpc::Server;
using tiv::rpc::TopicListenerBase;
using tiv::rpc::serialization::Primitive;
using tivtest::hex;
using tivtest::be32;
using tivtest::frame;
using tivtest::le32;
using tivtest::RawPeer;

namespace {
// This bit turns a topic's channel into that of its twin: 5 | 0x40000000 is 1073741829, the id
// that configurePeer() gives "a__local".
constexpr quint32 localFlag = 0x40000000u;

// One call of a listener. The code matters as much as the value, because a failed read reaches the
// listener too, with the value 0 in the int tests.
template <typename T>
struct Received
{
    T value;
    ClientInfo publisher;
    ErrorCode code;
};

// Records every value a typed listener hands it.
template <typename T>
class Recorder
{
public:
    QList<Received<T>> received;

    void onValue(const Primitive<T> &data, const ClientInfo &publisher, ErrorCode code)
    {
        received.append({data.value, publisher, code});
    }

    // The listener calls back into this recorder through a plain pointer, so the recorder must
    // still exist whenever a value is delivered.
    QSharedPointer<TopicListenerBase> listener()
    {
        return QSharedPointer<TopicListenerBase>(
            new tiv::rpc::detail::TopicListener<Recorder<T>, Primitive<T>>(this, &Recorder<T>::onValue));
    }
};

// A segment's size word is in the machine's own byte order.
QByteArray sizeWord(qint32 size)
{
    // le32() gives the least significant byte first, so the bytes are turned round on a big-endian
    // machine. The number fields of a notice, in contrast, are big-endian on every machine.
    QByteArray bytes = le32(quint32(size));
    if (QSysInfo::ByteOrder == QSysInfo::BigEndian)
        std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

// A topic frame without publisher info.
QByteArray topicFrame(quint32 channel, const QByteArray &value)
{
    // The zero is the length of the publisher info, so the value follows it directly. An int value
    // makes a body of 4 + 4 + 4 = 12 bytes.
    return frame(3, le32(channel) + le32(0) + value);
}

// The notice on a local twin: flag, serial, key (UTF-16 with its byte count), size.
QByteArray notice(quint32 serial, const QString &key, qint32 size)
{
    // The count is in bytes, not characters, and each UTF-16 unit goes high byte first: "ab"
    // becomes 00 00 00 04 00 61 00 62.
    QByteArray keyBytes = be32(quint32(key.size() * 2));
    for (QChar c : key)
        keyBytes += QByteArray(1, char(c.unicode() >> 8)) + QByteArray(1, char(c.unicode() & 0xFF));
    return hex("01") + be32(serial) + keyBytes + be32(quint32(size));
}

// On the wire and in a segment such a value is a big-endian length of four bytes followed by the
// bytes, so 100 bytes take up 104.
QSharedPointer<const Primitive<QByteArray>> bytesValue(const QByteArray &value)
{
    return QSharedPointer<const Primitive<QByteArray>>::create(value);
}

// The size word and the value a segment holds, `length` value bytes of it.
QByteArray readSegment(const QString &key, int length)
{
    // Attaches on its own, apart from the client's or server's attachment, and copies the bytes
    // while it holds the lock. On failure the result is empty, which makes the caller's comparison
    // fail. The segment must hold at least 4 + length bytes.
    QSharedMemory segment(key);
    if (!segment.attach(QSharedMemory::ReadOnly) || !segment.lock())
        return QByteArray();
    const QByteArray bytes(static_cast<const char *>(segment.constData()), 4 + length);
    segment.unlock();
    return bytes;
}

// Connects and waits for the signal. Listeners, and the client's name where the peer expects one,
// have to be set before this call.
bool connectClient(Client &client, const QString &address)
{
    client.setAddress(address);
    QSignalSpy connected(&client, &Client::connected);
    // As long as the wait: the client does not try again after its own limit.
    constexpr int connectMs = 5000;
    client.connectToServer(connectMs);
    // The signal may already have come during connectToServer(); wait() looks for a further one
    // and would then run into its time-out.
    return !connected.isEmpty() || connected.wait(connectMs);
}

} // namespace

// A client on the server's machine takes the values of shared-memory topics from their segments and writes
// its own into them; values too large for a segment and segments that do not hold up are covered too.
class tst_ClientSharedMemory : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Server> m_server;
    QString m_key;

    QString serverAddress() const { return QStringLiteral("127.0.0.1:%1").arg(m_server->serverPort()); }

    // A server with the shared-memory topic "t" (channel 0), and the key of its segment as every client
    // reads it from the configuration.
    bool startServer()
    {
        m_server.reset(new Server);
        // Port 0 lets the system pick a free port, which serverAddress() reads back after
        // listen().
        m_server->setPort(0);
        m_server->addTopic(QStringLiteral("t"), 4096);
        if (!m_server->listen(true))
            return false;
        QTcpSocket raw;
        raw.connectToHost(QHostAddress::LocalHost, m_server->serverPort());
        if (!raw.waitForConnected(5000))
            return false;
        raw.write("TIV_RPC_probe");
        // The configuration can arrive in several pieces, so they are collected until its end tag
        // is there. The result of the wait can be ignored: without a complete key attribute m_key
        // stays empty and the function returns false.
        QByteArray bytes;
        (void)QTest::qWaitFor(
            [&] {
                bytes += raw.readAll();
                return bytes.contains("</configuration>");
            },
            5000);
        const QRegularExpression keyAttribute(QStringLiteral("sharedMemKey=\"([^\"]+)\""));
        m_key = keyAttribute.match(QString::fromLatin1(bytes.constData(), bytes.size())).captured(1);
        return !m_key.isEmpty();
    }

    // A hand-driven server whose topic "a" (channel 5) has the segment of that key.
    static void configurePeer(RawPeer &peer, const QString &key)
    {
        // The second item is the twin, with the id 5 | localFlag written in decimal.
        const QByteArray body = "<configuration>\n <item id=\"5\" name=\"a\" sharedMemKey=\"" + key.toLatin1() +
                                "\"/>\n <item id=\"1073741829\" name=\"a__local\"/>\n</configuration>\n";
        // The reply is tied to the name "tester", so a client that connects to this peer is given
        // that name first.
        peer.setReply("tester", "S\n\rLocal socket ID: 17\n\r" + frame(0, body));
    }

    // The process id keeps test programs that run at the same time apart. Within one run the key
    // is the same for each test, whose own segment object goes out of scope before the next test
    // creates one.
    static QString segmentKey() { return QStringLiteral("tivtest_segment_%1").arg(QCoreApplication::applicationPid()); }

private slots:
    // Runs after each test function has returned, so the clients declared there are gone before
    // the server is.
    void cleanup() { m_server.reset(); }

    void localClientReceivesThroughTheSegment()
    {
        QVERIFY(startServer());
        Client client;
        Recorder<QByteArray> recorder;
        client.registerTopicListener(QStringLiteral("t"), recorder.listener());
        QSignalSpy registered(m_server.get(), &Server::registeredTopicListener);
        QVERIFY(connectClient(client, serverAddress()));
        QTRY_COMPARE(registered.count(), 1);
        // On a local connection the client subscribes the twin that carries the notices.
        QCOMPARE(registered.first().first().toString(), QStringLiteral("t__local"));

        const QByteArray small(100, 's');
        m_server->publishTopic(QStringLiteral("t"), bytesValue(small));
        QTRY_COMPARE(recorder.received.size(), 1);
        QCOMPARE(recorder.received.at(0).value, small);
        QCOMPARE(recorder.received.at(0).code, tiv::rpc::NoError);
        // Port 0 stands for a value published by the server itself; one from a client carries that
        // client's local port.
        QCOMPARE(recorder.received.at(0).publisher.port, 0);
        // The size word counts the encoded value but not itself: 4 bytes of length and 100 of
        // content give 104.
        QCOMPARE(readSegment(m_key, 104), sizeWord(104) + be32(100) + small);

        // Too large for the segment: it comes as an ordinary frame instead.
        QSignalSpy serverLogs(m_server.get(), &Server::log);
        const QByteArray large(5000, 'L');
        m_server->publishTopic(QStringLiteral("t"), bytesValue(large));
        QTRY_COMPARE(recorder.received.size(), 2);
        QCOMPARE(recorder.received.at(1).value, large);
        QCOMPARE(recorder.received.at(1).code, tiv::rpc::NoError);
        QTRY_VERIFY(serverLogs.contains({QStringLiteral("shared memory too small: 0"), 1}));
    }

    // With local IPC off, the client takes the plain topic although the server offers a segment
    // for it, and its values come as ordinary frames.
    void tcpClientSubscribesTheTopicItself()
    {
        QVERIFY(startServer());
        Client client;
        client.setLocalIPCEnabled(false);
        Recorder<QByteArray> recorder;
        client.registerTopicListener(QStringLiteral("t"), recorder.listener());
        QSignalSpy registered(m_server.get(), &Server::registeredTopicListener);
        QVERIFY(connectClient(client, serverAddress()));
        QTRY_COMPARE(registered.count(), 1);
        QCOMPARE(registered.first().first().toString(), QStringLiteral("t"));
        m_server->publishTopic(QStringLiteral("t"), bytesValue("tcp"));
        QTRY_COMPARE(recorder.received.size(), 1);
        QCOMPARE(recorder.received.at(0).value, QByteArray("tcp"));
    }

    // The server has to read the segment that the local client filled, both for its own listener
    // and to pass the value on to a client that is connected over TCP.
    void localClientPublishesThroughTheSegment()
    {
        QVERIFY(startServer());
        Recorder<QByteArray> atServer;
        m_server->registerTopicListener(QStringLiteral("t"), atServer.listener());
        Client remote;
        remote.setLocalIPCEnabled(false);
        Recorder<QByteArray> atRemote;
        remote.registerTopicListener(QStringLiteral("t"), atRemote.listener());
        QVERIFY(connectClient(remote, serverAddress()));
        Client local;
        QVERIFY(connectClient(local, serverAddress()));
        QSignalSpy localLogs(&local, &Client::log);

        const QByteArray small(200, 'p');
        local.publishTopic(QStringLiteral("t"), bytesValue(small));
        QTRY_COMPARE(atServer.received.size(), 1);
        QCOMPARE(atServer.received.at(0).value, small);
        QCOMPARE(atServer.received.at(0).code, tiv::rpc::NoError);
        QCOMPARE(atServer.received.at(0).publisher.port, int(local.localPort()));
        QTRY_COMPARE(atRemote.received.size(), 1);
        QCOMPARE(atRemote.received.at(0).value, small);
        QCOMPARE(readSegment(m_key, 204), sizeWord(204) + be32(200) + small);

        // Just one byte too many: 4089 of content, 4 of length and 4 for the size word make 4097,
        // and the topic was added with 4096.
        const QByteArray large(4089, 'q');
        local.publishTopic(QStringLiteral("t"), bytesValue(large));
        QTRY_COMPARE(atServer.received.size(), 2);
        QCOMPARE(atServer.received.at(1).value, large);
        QTRY_COMPARE(atRemote.received.size(), 2);
        QCOMPARE(atRemote.received.at(1).value, large);
        QTRY_VERIFY(localLogs.contains({QStringLiteral("shared memory too small 0"), 1}));
    }

    void noticeIsReadFromTheSegment_data()
    {
        QTest::addColumn<QByteArray>("segmentBytes");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("value");
        QTest::newRow("value") << sizeWord(4) + hex("00 00 00 2A") << int(tiv::rpc::NoError) << 42;
        QTest::newRow("no value yet") << sizeWord(0) << int(tiv::rpc::LocalTopicNullData) << 0;
        // A 64-byte segment has room for 60 bytes behind the size word, so 61 is the smallest size
        // that must be refused.
        QTest::newRow("size word beyond the segment") << sizeWord(61) << int(tiv::rpc::WrongDataFormat) << 0;
        QTest::newRow("negative size word") << sizeWord(-4) << int(tiv::rpc::WrongDataFormat) << 0;
        // The size itself is acceptable here, but an int needs four bytes and finds two.
        QTest::newRow("value that does not decode") << sizeWord(2) + hex("00 2A") << int(tiv::rpc::WrongDataFormat) << 0;
    }

    void noticeIsReadFromTheSegment()
    {
        QFETCH(QByteArray, segmentBytes);
        QFETCH(int, code);
        QFETCH(int, value);
        QSharedMemory segment(segmentKey());
        QVERIFY2(segment.create(64), qPrintable(segment.errorString()));
        // No lock is needed, as no client has attached yet. The longest row has 8 bytes, well
        // within the segment.
        std::memcpy(segment.data(), segmentBytes.constData(), size_t(segmentBytes.size()));

        RawPeer peer(RawPeer::Local);
        configurePeer(peer, segmentKey());
        Client client;
        client.setName(QStringLiteral("tester"));
        Recorder<int> recorder;
        client.registerTopicListener(QStringLiteral("a"), recorder.listener());
        QVERIFY(connectClient(client, peer.address()));
        QVERIFY(peer.waitForFrames(9));
        // A subscription is type 4, a little-endian body length of 4 and the channel in big-endian
        // order, unlike the little-endian channel of a topic frame. The channel is the twin's,
        // 0x40000005.
        QCOMPARE(peer.frames(), hex("04 04 00 00 00 40 00 00 05"));

        // The notice announces 4 bytes in every row, so the differing results come from the size
        // word in the segment, not from the size in the notice.
        peer.write(topicFrame(5 | localFlag, notice(1, segmentKey(), 4)));
        QTRY_COMPARE(recorder.received.size(), 1);
        QCOMPARE(int(recorder.received.at(0).code), code);
        QCOMPARE(recorder.received.at(0).value, value);
    }

    void publishingWritesTheSegmentAndSendsANotice()
    {
        QSharedMemory segment(segmentKey());
        // Room for the size word and 8 bytes of value: enough for an int, too little for the
        // second value below.
        QVERIFY(segment.create(12));
        RawPeer peer(RawPeer::Local);
        configurePeer(peer, segmentKey());
        Client client;
        client.setName(QStringLiteral("tester"));
        QSignalSpy logs(&client, &Client::log);
        QVERIFY(connectClient(client, peer.address()));

        client.publishTopic(QStringLiteral("a"), QSharedPointer<Primitive<int>>::create(7));
        const QByteArray announced = notice(1, segmentKey(), 4);
        // The body length covers channel and publisher info length, 8 bytes together, and then the
        // notice.
        const QByteArray noticeFrame = hex("03") + le32(quint32(8 + announced.size())) + le32(5 | localFlag) + le32(0);
        QVERIFY(peer.waitForFrames(noticeFrame.size() + announced.size()));
        QCOMPARE(peer.frames(), noticeFrame + announced);
        // Once the notice has arrived the value must already be in place, since a receiver reads
        // the segment as soon as it is told to.
        QCOMPARE(QByteArray(static_cast<const char *>(segment.constData()), 8), sizeWord(4) + hex("00 00 00 07"));

        // 9 bytes do not fit behind the size word of a 12-byte segment: the value goes as a frame.
        client.publishTopic(QStringLiteral("a"), bytesValue("12345"));
        // The length 0x11 is 17: channel, empty publisher info and string length with 4 bytes
        // each, then 5 characters. The channel is the plain 5, without the flag.
        const QByteArray valueFrame = hex("03 11 00 00 00 05 00 00 00 00 00 00 00 00 00 00 05") + "12345";
        QVERIFY(peer.waitForFrames(noticeFrame.size() + announced.size() + valueFrame.size()));
        QCOMPARE(peer.frames().mid(noticeFrame.size() + announced.size()), valueFrame);
        QTRY_COMPARE(logs.count(), 1);
        // The 5 is the topic's channel, not the length of "12345"; for "t" on channel 0 the same
        // message ends in 0.
        QCOMPARE(logs.first(), QList<QVariant>({QStringLiteral("shared memory too small 5"), 1}));
    }

    // The segment is really there, so the error stems from the notice itself. A segment that is
    // missing gives LocalTopicNullData instead.
    void noticeWithoutKeyIsWrongDataFormat()
    {
        QSharedMemory segment(segmentKey());
        QVERIFY(segment.create(64));
        RawPeer peer(RawPeer::Local);
        configurePeer(peer, segmentKey());
        Client client;
        client.setName(QStringLiteral("tester"));
        Recorder<int> recorder;
        client.registerTopicListener(QStringLiteral("a"), recorder.listener());
        QVERIFY(connectClient(client, peer.address()));
        peer.write(topicFrame(5 | localFlag, notice(1, QString(), 4)));
        QTRY_COMPARE(recorder.received.size(), 1);
        QCOMPARE(recorder.received.at(0).code, tiv::rpc::WrongDataFormat);
    }

    void segmentThatCannotBeAttached()
    {
        const QString key = segmentKey() + QStringLiteral("_missing");
        RawPeer peer(RawPeer::Local);
        configurePeer(peer, key);
        Client client;
        client.setName(QStringLiteral("tester"));
        QSignalSpy logs(&client, &Client::log);
        Recorder<int> recorder;
        client.registerTopicListener(QStringLiteral("a"), recorder.listener());
        QVERIFY(connectClient(client, peer.address()));
        // The client tries to attach when it gets the configuration, so the log entry is there
        // before any notice is sent.
        QTRY_COMPARE(logs.count(), 1);
        QVERIFY2(logs.first().at(0).toString().startsWith(QStringLiteral("Error attaching to shared mem %1: ").arg(key)),
                 qPrintable(logs.first().at(0).toString()));
        QCOMPARE(logs.first().at(1).toInt(), 1);
        // A notice still reaches the listener, which learns that there was nothing to read.
        peer.write(topicFrame(5 | localFlag, notice(1, key, 4)));
        QTRY_COMPARE(recorder.received.size(), 1);
        QCOMPARE(recorder.received.at(0).code, tiv::rpc::LocalTopicNullData);
        // Values of the topic then go over the connection.
        client.publishTopic(QStringLiteral("a"), QSharedPointer<Primitive<int>>::create(7));
        // The 9 bytes are the subscription of the twin, which is made even though attaching
        // failed; the value's frame has 5 bytes of header and 12 of body.
        QVERIFY(peer.waitForFrames(9 + 17));
        QCOMPARE(peer.frames().mid(9), hex("03 0C 00 00 00 05 00 00 00 00 00 00 00 00 00 00 07"));
    }
};

// Sockets and signal spies need an event loop but no windows, so a core application is enough.
QTEST_GUILESS_MAIN(tst_ClientSharedMemory)
#include "tst_clientsharedmemory.moc"
