/*
 * Follows values of a topic that also lives in a shared memory segment. A publisher's value goes
 * in full to subscribers of the plain channel, while subscribers of the local twin get a short
 * notice and read the value from the segment. The reverse path starts with a client writing the
 * segment and then sending a notice, which the server turns back into a value. Tests fetch the
 * segment key from the configuration a new client receives, and subscribe before anything is
 * published. Each test starts with a server from restart(), with its topic on channel 0.
 */
#include <QtTest>

#include "serverfixture.h"
#include "tiv/rpc/tiv_rpc_configuration_Configuration.h"

#include <QSharedMemory>

#include <cstring>

using namespace rawclient;
using tivtest::hex;

namespace {
// Combined with a topic's channel this gives the channel of its local twin: topic 0 has its twin
// at 0x40000000.
constexpr quint32 localFlag = 0x40000000u;

using Recorder = ValueRecorder<QByteArray>;

// A QByteArray payload on the wire: its big-endian length, then its bytes.
QByteArray payloadOf(const QByteArray &value)
{
    // The payload is four bytes longer than the value: "xyz" becomes 00 00 00 03 and three
    // characters, 7 bytes in all. The size limits below count these four bytes too.
    return be32(quint32(value.size())) + value;
}

// The notice on a local twin: flag, serial, key, size.
QByteArray notice(quint32 serial, const QByteArray &key, qint32 size)
{
    return hex("01") + be32(serial) + utf16(key) + be32(quint32(size));
}

// A segment's size word is in the machine's own byte order.
QByteArray sizeWord(qint32 size)
{
    // le32 already gives the right order on a little-endian machine, where 4092 (0x0FFC) is FC 0F
    // 00 00; on a big-endian one the bytes are reversed.
    QByteArray bytes = le32(quint32(size));
    if (QSysInfo::ByteOrder == QSysInfo::BigEndian)
        std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

// What a local client does before it sends a notice: write the size word and the value into the segment.
bool writeSegment(const QString &key, const QByteArray &sizeWordBytes, const QByteArray &value)
{
    QSharedMemory segment(key);
    // attach() does not create a segment, so the server must have made it before. The destructor
    // detaches again on every path out.
    if (!segment.attach() || !segment.lock())
        return false;
    char *start = static_cast<char *>(segment.data());
    // The size word is written as passed and need not match the value, which lets tests plant a
    // wrong one. The value must fit into the segment less these four bytes, because the length is
    // not checked here.
    std::memcpy(start, sizeWordBytes.constData(), 4);
    std::memcpy(start + 4, value.constData(), size_t(value.size()));
    segment.unlock();
    return true;
}

// The size word and the first `length` value bytes a segment holds.
QByteArray readSegment(const QString &key, int length)
{
    QSharedMemory segment(key);
    if (!segment.attach(QSharedMemory::ReadOnly) || !segment.lock())
        return QByteArray();
    // This constructor copies the bytes, so the result stays valid after the unlock and the
    // detach. A length of 0 gives just the size word.
    const QByteArray bytes(static_cast<const char *>(segment.constData()), 4 + length);
    segment.unlock();
    return bytes;
}

// The id a local peer's connection got, from the line "Local socket ID: %1\n\r".
quint16 localSocketId(const QByteArray &idLine)
{
    const QByteArray prefix = "Local socket ID: ";
    // Takes what lies between the 17-character prefix and the two closing characters: "Local
    // socket ID: 42\n\r" has 21 bytes, so mid(17, 2) gives "42".
    return quint16(idLine.mid(prefix.size(), idLine.size() - prefix.size() - 2).toUInt());
}

// The publisher info of a local peer: the null address and its local socket id.
QByteArray localInfo(const QByteArray &idLine)
{
    // The id is widened to 32 bits, so a peer with id 3 is FF 00 00 00 03.
    return hex("FF") + be32(localSocketId(idLine));
}
} // namespace

// Topics kept in shared memory: segments with their sizes and keys, the notices on the "__local" twins in
// both directions, values too large for their segment, and notices that do not hold up.
class tst_ServerSharedMemory : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<tiv::rpc::Server> m_server;

    quint16 port() const { return m_server->serverPort(); }
    QString localName() const { return QStringLiteral("__TIV__RPC__%1__").arg(port()); }

    // The configuration a client receives, read from the frame that follows the greeting.
    QSharedPointer<tiv::rpc::configuration::Configuration> configuration()
    {
        // Opens a new connection per call, so the result shows the server as it is now. The server
        // must be listening.
        auto client = RawClient::tcp(port());
        auto config = QSharedPointer<tiv::rpc::configuration::Configuration>::create();
        if (client)
            config->load(client->greet().mid(5));
        return config;
    }

    QString keyOf(const QString &topic) { return configuration()->item(topic).sharedMemKey(); }

    // Takes over the client and hands it back once the server has confirmed the subscription, or
    // returns null if the connection or the confirmation failed. Callers have to check for null.
    std::unique_ptr<RawClient> subscribed(std::unique_ptr<RawClient> client, quint32 channel)
    {
        if (!client)
            return client;
        client->greet();
        // Waiting for this signal matters: a value published before the subscription is in place
        // would not reach the client. The spy is set up before the write so that a quick
        // confirmation is not lost.
        QSignalSpy registered(m_server.get(), &tiv::rpc::Server::registeredTopicListener);
        client->write(registerChannel(channel));
        if (!registered.wait(timeoutMs))
            return nullptr;
        return client;
    }

    std::unique_ptr<RawClient> localSubscriber(quint32 channel)
    {
        return subscribed(RawClient::local(localName()), channel);
    }

    std::unique_ptr<RawClient> tcpSubscriber(quint32 channel) { return subscribed(RawClient::tcp(port()), channel); }

    // Replaces the running server. addTopics runs after m_server points to the new one and before
    // it listens, so callbacks that use m_server add to the right server and the first topic gets
    // channel 0.
    void restart(const std::function<void()> &addTopics)
    {
        m_server.reset(new tiv::rpc::Server);
        m_server->setPort(0);
        addTopics();
        QVERIFY(m_server->listen(true));
    }

private slots:
    void init()
    {
        restart([this] { m_server->addTopic(QStringLiteral("t"), 4096); }); // channel 0
    }

    void cleanup() { m_server.reset(); }

    void segmentSizes_data()
    {
        // Positive sizes are rounded up to a multiple of 4096, so 4097 needs 8192. Zero or less
        // means no segment, which the second column gives as 0.
        QTest::addColumn<int>("sharedMemorySize");
        QTest::addColumn<int>("segmentSize");
        QTest::newRow("1") << 1 << 4096;
        QTest::newRow("4096") << 4096 << 4096;
        QTest::newRow("4097") << 4097 << 8192;
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("negative") << -4096 << 0;
    }

    void segmentSizes()
    {
        QFETCH(int, sharedMemorySize);
        QFETCH(int, segmentSize);
        restart([&] { m_server->addTopic(QStringLiteral("s"), sharedMemorySize); });
        const auto config = configuration();
        QCOMPARE(config->contains(QStringLiteral("s__local")), segmentSize > 0);
        const QString key = config->item(QStringLiteral("s")).sharedMemKey();
        if (segmentSize == 0) {
            QVERIFY(key.isEmpty());
            // Without a segment the topic has no twin, so the id 0x40000000 is absent from the
            // list.
            QCOMPARE(config->ids(), QList<unsigned int>({0, 0x80000000u}));
            return;
        }
        QCOMPARE(config->ids(), QList<unsigned int>({0, 0x40000000u, 0x80000000u}));
        // The digits between process id and topic name are left open here; two servers in one
        // process must get different keys for the same topic.
        QVERIFY2(QRegularExpression(QStringLiteral("^TIV_RPC_%1_\\d+_s_0$").arg(QCoreApplication::applicationPid()))
                     .match(key)
                     .hasMatch(),
                 qPrintable(key));
        QSharedMemory segment(key);
        QVERIFY(segment.attach(QSharedMemory::ReadOnly));
        QCOMPARE(segment.size(), segmentSize);
    }

    void segmentsGoAwayWithTheServer()
    {
        // The key has to be read first, as the configuration comes from the server that is about
        // to go.
        const QString key = keyOf(QStringLiteral("t"));
        QVERIFY(!key.isEmpty());
        // The temporary detaches at the end of the statement, so the test does not hold the
        // segment open itself when the server is destroyed.
        QVERIFY(QSharedMemory(key).attach(QSharedMemory::ReadOnly));
        m_server.reset();
        QSharedMemory segment(key);
        QVERIFY(!segment.attach(QSharedMemory::ReadOnly));
        QCOMPARE(segment.error(), QSharedMemory::NotFound);
    }

    void serversInOneProcessUseTheirOwnSegments()
    {
        tiv::rpc::Server other;
        other.setPort(0);
        // Process, topic name and size are the same as for m_server, so nothing but the server
        // itself can make the keys differ.
        other.addTopic(QStringLiteral("t"), 4096);
        QVERIFY(other.listen(true));
        auto client = RawClient::tcp(other.serverPort());
        QVERIFY(client);
        tiv::rpc::configuration::Configuration otherConfig;
        QVERIFY(otherConfig.load(client->greet().mid(5)));
        const QString otherKey = otherConfig.item(QStringLiteral("t")).sharedMemKey();
        QVERIFY(!otherKey.isEmpty());
        QVERIFY(otherKey != keyOf(QStringLiteral("t")));
    }

    void serverValueReachesLocalSubscribersThroughTheSegment()
    {
        const QString key = keyOf(QStringLiteral("t"));
        auto local = localSubscriber(localFlag);
        auto tcp = tcpSubscriber(0);
        QVERIFY(local && tcp);

        // 4088 bytes make a payload of 4092, the most a 4096-byte segment holds behind its size word.
        const QByteArray value(4088, 'v');
        m_server->publishTopic(QStringLiteral("t"), primitiveValue(value));
        // The local subscriber gets serial 1, the key and the payload size of 4092, not the value;
        // the TCP subscriber gets the whole payload.
        QCOMPARE(local->takeFrame(), topicFrame(localFlag, serverInfo(), notice(1, key.toLatin1(), 4092)));
        QCOMPARE(tcp->takeFrame(), topicFrame(0, serverInfo(), payloadOf(value)));
        // The segment is read after the notice has arrived, because by then the value must be in
        // place.
        QCOMPARE(readSegment(key, 4092), sizeWord(4092) + payloadOf(value));

        const QByteArray other(4088, 'w');
        m_server->publishTopic(QStringLiteral("t"), primitiveValue(other));
        QCOMPARE(local->takeFrame(), topicFrame(localFlag, serverInfo(), notice(2, key.toLatin1(), 4092)));
        QCOMPARE(tcp->takeFrame(), topicFrame(0, serverInfo(), payloadOf(other)));
        // A value that fits must not come a second time as a plain frame.
        QVERIFY(local->staysQuiet(50));
    }

    void valueTooLargeForItsSegmentStillReachesLocalSubscribers()
    {
        const QString key = keyOf(QStringLiteral("t"));
        auto local = localSubscriber(localFlag);
        auto tcp = tcpSubscriber(0);
        QVERIFY(local && tcp);
        QSignalSpy logs(m_server.get(), &tiv::rpc::Server::log);

        // One byte more than fits: 4089 plus 4 for the length is 4093, and with the size word
        // 4097, beyond the 4096 of the segment.
        const QByteArray value(4089, 'v');
        m_server->publishTopic(QStringLiteral("t"), primitiveValue(value));
        // The client subscribed to the twin alone, yet the value arrives whole on the plain
        // channel 0, so nothing is lost to local subscribers.
        QCOMPARE(local->takeFrame(), topicFrame(0, serverInfo(), payloadOf(value)));
        QCOMPARE(tcp->takeFrame(), topicFrame(0, serverInfo(), payloadOf(value)));
        QTRY_VERIFY(logs.contains({QStringLiteral("shared memory too small: 0"), 1}));
        // Nothing was written: the segment still holds no value.
        QCOMPARE(readSegment(key, 0), sizeWord(0));
        QVERIFY(local->staysQuiet(50));
    }

    void clientFrameIsMirroredIntoTheSegment()
    {
        const QString key = keyOf(QStringLiteral("t"));
        auto local = localSubscriber(localFlag);
        auto publisher = RawClient::tcp(port());
        QVERIFY(local && publisher);
        publisher->greet();
        const QByteArray value = payloadOf("from tcp");
        publisher->write(topicFrame(0, QByteArray(), value));
        QCOMPARE(local->takeFrame(), topicFrame(localFlag, ipv4Info("7F 00 00 01", publisher->port()),
                                                notice(1, key.toLatin1(), value.size())));
        QCOMPARE(readSegment(key, value.size()), sizeWord(value.size()) + value);
    }

    void localClientsNoticeReachesTheTopic()
    {
        const QString key = keyOf(QStringLiteral("t"));
        Recorder recorder;
        m_server->registerTopicListener(QStringLiteral("t"), listenerOf(&recorder));
        auto tcp = tcpSubscriber(0);
        auto local = localSubscriber(localFlag);
        auto publisher = RawClient::local(localName());
        QVERIFY(tcp && local && publisher);
        publisher->greet();
        const QByteArray publisherInfo = localInfo(publisher->idLine());

        const QByteArray value = payloadOf("from local");
        // The segment must be filled before the notice goes out, because the notice carries no
        // value and makes the server read it from there.
        QVERIFY(writeSegment(key, sizeWord(value.size()), value));
        const QByteArray announced = notice(5, key.toLatin1(), value.size());
        publisher->write(topicFrame(localFlag, QByteArray(), announced));
        // The plain subscriber gets the value taken from the segment, while the local one gets the
        // notice passed on with its serial of 5.
        QCOMPARE(tcp->takeFrame(), topicFrame(0, publisherInfo, value));
        QCOMPARE(local->takeFrame(), topicFrame(localFlag, publisherInfo, announced));
        QTRY_COMPARE(recorder.values.size(), 1);
        QCOMPARE(recorder.values.first(), QByteArray("from local"));
        QCOMPARE(recorder.codes.first(), tiv::rpc::NoError);
        QCOMPARE(recorder.publishers.first().port, int(localSocketId(publisher->idLine())));

        // The server's own next value continues from the serial the client announced.
        m_server->publishTopic(QStringLiteral("t"), primitiveValue<QByteArray>("next"));
        // 5 plus 1 gives serial 6, and the payload of "next" has 4 + 4 = 8 bytes.
        QCOMPARE(local->takeFrame(), topicFrame(localFlag, serverInfo(), notice(6, key.toLatin1(), 8)));
    }

    void badNoticeReachesNoSubscriber_data()
    {
        QTest::addColumn<QByteArray>("segmentSizeWord");
        QTest::addColumn<QByteArray>("noticeBytes");
        QTest::addColumn<int>("code");
        const QByteArray key = "key of the segment";
        // A 4096-byte segment has 4092 bytes behind its size word, so 4093 is the smallest size
        // that is too large. In the second row the notice gives a plausible 4, and the size word
        // in the segment is the bad part. The last notice ends after its flag and one byte of the
        // serial.
        QTest::newRow("size word beyond the segment") << sizeWord(4093) << notice(1, key, 4093) << int(tiv::rpc::WrongDataFormat);
        QTest::newRow("negative size word") << sizeWord(-1) << notice(1, key, 4) << int(tiv::rpc::WrongDataFormat);
        QTest::newRow("empty key") << sizeWord(4) << notice(1, QByteArray(), 4) << int(tiv::rpc::WrongDataFormat);
        QTest::newRow("undecodable notice") << sizeWord(4) << hex("01 00") << int(tiv::rpc::WrongDataFormat);
    }

    void badNoticeReachesNoSubscriber()
    {
        QFETCH(QByteArray, segmentSizeWord);
        QFETCH(QByteArray, noticeBytes);
        QFETCH(int, code);
        const QString key = keyOf(QStringLiteral("t"));
        Recorder recorder;
        m_server->registerTopicListener(QStringLiteral("t"), listenerOf(&recorder));
        auto tcp = tcpSubscriber(0);
        auto publisher = RawClient::local(localName());
        QVERIFY(tcp && publisher);
        publisher->greet();

        QVERIFY(writeSegment(key, segmentSizeWord, payloadOf("xyz")));
        publisher->write(topicFrame(localFlag, QByteArray(), noticeBytes));
        // Waiting for the listener first shows that the server has handled the notice, so the
        // silence checked next means it was not passed on.
        QTRY_COMPARE(recorder.codes.size(), 1);
        QCOMPARE(int(recorder.codes.first()), code);
        QVERIFY(recorder.values.first().isEmpty());
        QVERIFY(tcp->staysQuiet(100));
        // Unlike a malformed frame, a bad notice does not cost the sender its connection.
        QVERIFY(!publisher->isClosed());
    }

    void noticeCannotPublishOnAServerOnlyTopic()
    {
        // With true as the third argument the topic takes no values from clients. It is the sole
        // topic of the new server, so its channel is 0.
        restart([this] { m_server->addTopic(QStringLiteral("so"), 4096, true); });
        const QString key = keyOf(QStringLiteral("so"));
        Recorder recorder;
        m_server->registerTopicListener(QStringLiteral("so"), listenerOf(&recorder));
        auto tcp = tcpSubscriber(0);
        auto local = localSubscriber(localFlag);
        auto publisher = RawClient::local(localName());
        QVERIFY(tcp && local && publisher);
        publisher->greet();

        const QByteArray value = payloadOf("forged");
        QVERIFY(writeSegment(key, sizeWord(value.size()), value));
        publisher->write(topicFrame(localFlag, QByteArray(), notice(1, key.toLatin1(), value.size())));
        // A refused notice gives no signal to wait for, so 200 ms of silence has to do. That time
        // has then passed for the local client too, which is why its check needs no wait of its
        // own.
        QVERIFY(tcp->staysQuiet(200));
        QVERIFY(local->staysQuiet(0));
        QVERIFY(recorder.values.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_ServerSharedMemory)
#include "tst_serversharedmemory.moc"
