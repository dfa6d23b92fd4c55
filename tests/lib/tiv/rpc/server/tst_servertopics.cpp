/*
 * Drives a tiv::rpc::Server through raw sockets and checks its topic traffic byte for byte. init()
 * starts a fresh server with three topics before each test, so the channel numbers 0, 1 and 2
 * inside the frames depend on the order of its addTopic calls. A test connects clients, subscribes
 * them, publishes through a hand-written frame or the server's own API, and compares what arrives
 * with a frame it builds itself. The server answers asynchronously, so a step waits for a frame or
 * a signal before the next one relies on it.
 */
#include <QtTest>

#include "serverfixture.h"
#include "tivtest_logs.h"

#include <stdexcept>

using namespace rawclient;
using tiv::rpc::ClientInfo;
using tivtest::hex;

namespace {
// Combined with a topic's channel number, this bit gives the channel of its "__info" twin: channel
// 0 has its twin at 0x80000000.
constexpr quint32 infoFlag = 0x80000000u;

using IntRecorder = ValueRecorder<int>;

// Records a value, then fails.
struct ThrowingRecorder : IntRecorder
{
    // Recording comes before the throw, so a test can tell a value that arrived and failed from
    // one that never arrived.
    void onValue(const tiv::rpc::serialization::Primitive<int> &value, const ClientInfo &publisher,
                 tiv::rpc::ErrorCode code)
    {
        IntRecorder::onValue(value, publisher, code);
        throw std::runtime_error("listener broke");
    }
};
} // namespace

// Topics over raw connections: subscriptions, fan-out with the publisher's identity, permanent values,
// subscriber sets on the "__info" twins, server-only topics and server-side listeners.
class tst_ServerTopics : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<tiv::rpc::Server> m_server;

    // Asks the server for its port on each call, because the port is only known once it listens
    // and a test may make it listen again.
    std::unique_ptr<RawClient> connectedClient() { return greetedClient(m_server->serverPort()); }

    // Subscribes and waits until the server has taken the subscription in.
    bool subscribe(RawClient &client, quint32 channel) { return rawclient::subscribe(*m_server, client, channel); }

    // Listens anew with the serializer kind of the test row; a client subscribed to `channels`, or null.
    std::unique_ptr<RawClient> subscriberWithRowsSerialization(const QList<quint32> &channels)
    {
        // QFETCH reads the row that is running, so it works in a helper too, but a test that calls
        // this needs a _data function with a multiThreaded column.
        QFETCH(bool, multiThreaded);
        // init() has left the server listening already. The setting is changed first and the
        // server then closed and reopened, so the client below meets a server that started with
        // it.
        m_server->setMultiThreadedSerializationEnabled(multiThreaded);
        m_server->close(true);
        if (!m_server->listen(true))
            return nullptr;
        // QVERIFY leaves its function with a plain return and cannot stand in one that returns a
        // value. A failed connection or subscription therefore comes back as null, for the calling
        // test to verify.
        auto client = connectedClient();
        for (const quint32 channel : channels) {
            if (!client || !subscribe(*client, channel))
                return nullptr;
        }
        return client;
    }

private slots:
    void init()
    {
        // Runs before each test and each data row, so no stored value or subscription leaks from
        // one into the next.
        m_server.reset(new tiv::rpc::Server);
        // Port 0 lets the system pick a free port, so parallel runs do not collide.
        m_server->setPort(0);
        // Channels are numbered in the order of these calls. A topic inserted before one of them
        // would shift the numbers that the tests write into their frames.
        m_server->addTopic(QStringLiteral("a"));                          // channel 0
        m_server->addPermanentTopic(QStringLiteral("p"));                 // channel 1
        m_server->addTopic(QStringLiteral("s"), 0, true);                 // channel 2, server only
        QVERIFY(m_server->listen(true));
    }

    // Runs after a failed test as well. The raw clients are locals of the tests, so they are gone
    // before the server is.
    void cleanup() { m_server.reset(); }

    void serverValueReachesSubscribers_data()
    {
        QTest::addColumn<bool>("multiThreaded");
        QTest::newRow("single-threaded serialization") << false;
        QTest::newRow("multi-threaded serialization") << true;
    }

    // The same two rows, since this test also goes through subscriberWithRowsSerialization().
    void smallValueNeverOvertakesALargeOneBeforeIt_data() { serverValueReachesSubscribers_data(); }

    void serverValueReachesSubscribers()
    {
        auto client = subscriberWithRowsSerialization({0});
        QVERIFY(client);
        m_server->publishTopic(QStringLiteral("a"), primitiveValue(7));
        // Type 03, then the length 0x11 = 17 in little-endian, then 17 bytes: channel (4), size of
        // the publisher info (4), the info FF 00 00 00 00 that stands for the server (5), and the
        // value 7 in big-endian (4). This test spells the frame out; later ones build the same
        // layout with topicFrame().
        QCOMPARE(client->takeFrame(), hex("03 11 00 00 00  00 00 00 00  05 00 00 00  FF 00 00 00 00  00 00 00 07"));
    }

    void smallValueNeverOvertakesALargeOneBeforeIt()
    {
        // Both channels go to one connection, because the order is only visible within a single
        // stream.
        auto client = subscriberWithRowsSerialization({0, 1});
        QVERIFY(client);
        // Channel 1's values are known to be small, so its next one may be serialized where it is published.
        m_server->publishTopic(QStringLiteral("p"), primitiveValue(1));
        QCOMPARE(client->takeFrame(), topicFrame(1, serverInfo(), hex("00 00 00 01")));

        // 512 * 1024 = 524288 bytes, large enough that its serialization takes noticeably longer
        // than that of a four-byte integer.
        const QByteArray large(512 * 1024, 'L');
        m_server->publishTopic(QStringLiteral("a"),
                               QSharedPointer<const tiv::rpc::serialization::Primitive<QByteArray>>::create(large));
        // Published while the large value may still be in work. If it were sent as soon as it was
        // ready, it would arrive first and the next two comparisons would fail.
        m_server->publishTopic(QStringLiteral("p"), primitiveValue(2));
        // A byte array travels as its big-endian length followed by the bytes.
        QCOMPARE(client->takeFrame(), topicFrame(0, serverInfo(), be32(quint32(large.size())) + large));
        QCOMPARE(client->takeFrame(), topicFrame(1, serverInfo(), hex("00 00 00 02")));
    }

    void clientValueCarriesItsPublisher()
    {
        auto publisher = connectedClient();
        auto other = connectedClient();
        QVERIFY(publisher && other);
        // The publisher subscribes as well, which shows that a client gets its own value back in
        // the same form as the others.
        QVERIFY(subscribe(*publisher, 0));
        QVERIFY(subscribe(*other, 0));

        // Publisher info sent by the client (3 bytes here) is ignored and replaced by its real identity,
        // an IPv4 address of 9 bytes.
        publisher->write(hex("03 0F 00 00 00  00 00 00 00  03 00 00 00  AA BB CC  00 00 00 07"));
        // The frame sent had length 0x0F = 15, that is 4 + 4 + 3 + 4. The one expected back
        // carries 9 bytes of info instead of 3, so its length is 4 + 4 + 9 + 4 = 21. The client's
        // port differs from run to run and has to be read from the socket.
        const QByteArray expected = topicFrame(0, ipv4Info("7F 00 00 01", publisher->port()), hex("00 00 00 07"));
        QCOMPARE(other->takeFrame(), expected);
        QCOMPARE(publisher->takeFrame(), expected);
    }

    void unsubscribedClientGetsNothing()
    {
        auto client = connectedClient();
        QVERIFY(client);
        QVERIFY(subscribe(*client, 0));
        // The spy exists before the request is written, so the signal cannot slip by. Without the
        // wait, the value could be published before the server has read the request.
        QSignalSpy unregistered(m_server.get(), &tiv::rpc::Server::unregisteredTopicListener);
        client->write(unregisterChannel(0));
        QVERIFY(unregistered.wait(timeoutMs));
        m_server->publishTopic(QStringLiteral("a"), primitiveValue(7));
        // The absence of a frame has no event to wait for, so the test listens for a limited time.
        QVERIFY(client->staysQuiet(200));
    }

    void permanentValueReplayedToNewSubscriber()
    {
        // Serialised in the engine thread before the connection below is greeted there.
        m_server->publishTopic(QStringLiteral("p"), primitiveValue(5));
        // Topic "a" is not permanent. It is published here as the counterpart to "p": the later
        // subscription to channel 0 must replay nothing.
        m_server->publishTopic(QStringLiteral("a"), primitiveValue(6));
        auto client = connectedClient();
        QVERIFY(client);
        QVERIFY(subscribe(*client, 1));
        // The value was published before this client connected, so the frame can only come from
        // the stored copy.
        QCOMPARE(client->takeFrame(), topicFrame(1, serverInfo(), hex("00 00 00 05")));
        QVERIFY(subscribe(*client, 0));
        QVERIFY(client->staysQuiet(200));
    }

    void permanentValueFromClientReplayedWithItsPublisher()
    {
        auto publisher = connectedClient();
        QVERIFY(publisher);
        QVERIFY(subscribe(*publisher, 1));
        // A publisher info of size 0 is accepted too: the length 0x0C = 12 is 4 + 4 + 0 + 4.
        publisher->write(hex("03 0C 00 00 00  01 00 00 00  00 00 00 00  00 00 00 09"));
        const QByteArray expected = topicFrame(1, ipv4Info("7F 00 00 01", publisher->port()), hex("00 00 00 09"));
        // Its own copy comes back once the value is stored.
        QCOMPARE(publisher->takeFrame(), expected);
        auto late = connectedClient();
        QVERIFY(late);
        QVERIFY(subscribe(*late, 1));
        QCOMPARE(late->takeFrame(), expected);
    }

    void infoTwinCarriesSubscriberSet()
    {
        auto watcher = connectedClient();
        QVERIFY(watcher);
        // Subscribing to a twin does not make the watcher a subscriber of the topic itself, which
        // is why the first set is empty.
        QVERIFY(subscribe(*watcher, 0 | infoFlag));
        // The set of a new topic is there at once: empty.
        QCOMPARE(watcher->takeFrame(), topicFrame(infoFlag, serverInfo(), hex("00 00 00 00")));

        auto subscriber = connectedClient();
        QVERIFY(subscriber);
        QVERIFY(subscribe(*subscriber, 0));
        // The value is a big-endian count followed by the entries, here 1 and nine bytes for an
        // IPv4 client.
        QCOMPARE(watcher->takeFrame(),
                 topicFrame(infoFlag, serverInfo(), hex("00 00 00 01") + ipv4Info("7F 00 00 01", subscriber->port())));

        // A second subscription of the same channel on the same connection counts once.
        QSignalSpy registered(m_server.get(), &tiv::rpc::Server::registeredTopicListener);
        // Written without the waiting helper, since the server must neither signal a registration
        // nor send a new set.
        subscriber->write(registerChannel(0));
        QVERIFY(watcher->staysQuiet(200));
        QCOMPARE(registered.count(), 0);

        // Closing the socket without unsubscribing also takes the client out of the set.
        subscriber.reset();
        QCOMPARE(watcher->takeFrame(), topicFrame(infoFlag, serverInfo(), hex("00 00 00 00")));
    }

    void subscriberSetFollowsConcurrentSubscriptions()
    {
        std::vector<std::unique_ptr<RawClient>> clients;
        // All connections are made before the first subscription, so that the ten requests reach
        // the server close together.
        for (int i = 0; i < 10; ++i) {
            clients.push_back(connectedClient());
            QVERIFY(clients.back());
        }
        QSignalSpy registered(m_server.get(), &tiv::rpc::Server::registeredTopicListener);
        for (auto &client : clients)
            client->write(registerChannel(0));
        // Ten signals mean that ten subscriptions were taken in. A watcher that joined earlier
        // would have to read through the sets in between.
        QTRY_COMPARE(registered.count(), 10);

        // The stored set is the last one, with every subscriber in it.
        auto watcher = connectedClient();
        QVERIFY(watcher);
        QVERIFY(subscribe(*watcher, 0 | infoFlag));
        const QByteArray frame = watcher->takeFrame();
        // Header 5, channel and info size 8, server info 5, count 4, and ten IPv4 entries of 9
        // bytes: 112 bytes. The order of the entries is left open, so only size and count are
        // checked.
        QCOMPARE(frame.size(), 5 + 8 + 5 + 4 + 10 * 9);
        // The count starts after 5 + 8 + 5 = 18 bytes; 0A is 10.
        QCOMPARE(frame.mid(18, 4), hex("00 00 00 0A"));
    }

    void serverListenerJoinsSubscriberSet()
    {
        auto watcher = connectedClient();
        QVERIFY(watcher);
        QVERIFY(subscribe(*watcher, 0 | infoFlag));
        // Takes the initial empty set out of the stream, so that the next frame is the one caused
        // by the listener.
        watcher->takeFrame();

        IntRecorder recorder;
        m_server->registerTopicListener(QStringLiteral("a"), listenerOf(&recorder));
        QVERIFY(m_server->isTopicListenerRegistered(QStringLiteral("a")));
        // The server's own entry is the five bytes FF 00 00 00 00, shorter than the nine of an
        // IPv4 client.
        QCOMPARE(watcher->takeFrame(), topicFrame(infoFlag, serverInfo(), hex("00 00 00 01  FF 00 00 00 00")));

        // Dropping every connection keeps the server in the set.
        QSignalSpy disconnected(m_server.get(), &tiv::rpc::Server::clientDisconnected);
        m_server->disconnectAllClients();
        QVERIFY(watcher->waitClosed());
        // The closed socket shows only the client's side. The signal shows that the server has
        // finished with the connection as well, before the next client looks at the set.
        QTRY_COMPARE(disconnected.count(), 1);
        auto late = connectedClient();
        QVERIFY(late);
        QVERIFY(subscribe(*late, 0 | infoFlag));
        QCOMPARE(late->takeFrame(), topicFrame(infoFlag, serverInfo(), hex("00 00 00 01  FF 00 00 00 00")));

        m_server->unregisterTopicListener(QStringLiteral("a"));
        QCOMPARE(late->takeFrame(), topicFrame(infoFlag, serverInfo(), hex("00 00 00 00")));
    }

    void serverListenerReceivesClientValues_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("received");
        QTest::addColumn<int>("code");
        QTest::newRow("int") << hex("00 00 00 07") << 7 << int(tiv::rpc::NoError);
        // Two bytes cannot hold an int. The listener is still called, with the default value 0 and
        // the error code.
        QTest::newRow("too short") << hex("00 07") << 0 << int(tiv::rpc::WrongDataFormat);
    }

    void serverListenerReceivesClientValues()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, received);
        QFETCH(int, code);
        IntRecorder recorder;
        m_server->registerTopicListener(QStringLiteral("a"), listenerOf(&recorder));
        auto client = connectedClient();
        QVERIFY(client);
        // The length depends on the row: 8 + 4 = 12 for the int and 8 + 2 = 10 for the short
        // value. The client never subscribes, as publishing does not require it.
        client->write(hex("03") + le32(quint32(8 + value.size())) + hex("00 00 00 00  00 00 00 00") + value);
        QTRY_COMPARE(recorder.values.size(), 1);
        QCOMPARE(recorder.values.first(), received);
        QCOMPARE(int(recorder.codes.first()), code);
        // The frame carried no publisher info, so this identity comes from the connection.
        QCOMPARE(recorder.publishers.first(), ClientInfo(QHostAddress(QStringLiteral("127.0.0.1")), client->port()));
        // The connection stays usable.
        QVERIFY(subscribe(*client, 0));
    }

    void failingServerListenerIsLogged()
    {
        // Server-side listeners work without a listening server, so no connection is needed here.
        m_server->close(true);
        QSignalSpy logs(m_server.get(), &tiv::rpc::Server::log);
        ThrowingRecorder recorder;
        // Built by hand to bind the listener to ThrowingRecorder::onValue, the method that throws.
        m_server->registerTopicListener(
            QStringLiteral("a"),
            QSharedPointer<tiv::rpc::detail::TopicListener<ThrowingRecorder, tiv::rpc::serialization::Primitive<int>>>::create(
                &recorder, &ThrowingRecorder::onValue));
        m_server->publishTopic(QStringLiteral("a"), primitiveValue(3));
        m_server->publishTopic(QStringLiteral("a"), primitiveValue(4));
        // Each failure is logged, and the next value still arrives.
        QTRY_COMPARE(recorder.values, (QList<int>{3, 4}));
        // Polled separately: the value is recorded before the exception is thrown, so the log line
        // may come a moment after the values match.
        QTRY_VERIFY(tivtest::hasLogLine(logs, 0, QStringLiteral("listener broke")));
    }

    void serverListenerReceivesServerValues()
    {
        m_server->close(true);
        IntRecorder recorder;
        m_server->registerTopicListener(QStringLiteral("a"), listenerOf(&recorder));
        m_server->publishTopic(QStringLiteral("a"), primitiveValue(3));
        QTRY_COMPARE(recorder.values, QList<int>{3});
        // A value from the server itself names no address: the publisher is the null address with
        // port 0.
        QCOMPARE(recorder.publishers.first(), ClientInfo(QHostAddress(), 0));
        QCOMPARE(recorder.codes.first(), tiv::rpc::NoError);
    }

    void serverListenerGetsStoredValueAtOnce()
    {
        // This client serves as a clock. Its frame tells the test when the value has been stored,
        // before the listener is registered.
        auto client = connectedClient();
        QVERIFY(client);
        QVERIFY(subscribe(*client, 1));
        m_server->publishTopic(QStringLiteral("p"), primitiveValue(4));
        // Once it has gone out, it is stored.
        QCOMPARE(client->takeFrame(), topicFrame(1, serverInfo(), hex("00 00 00 04")));
        IntRecorder recorder;
        m_server->registerTopicListener(QStringLiteral("p"), listenerOf(&recorder));
        QTRY_COMPARE(recorder.values, QList<int>{4});
    }

    void serverOnlyTopicRefusesClientValues()
    {
        IntRecorder recorder;
        // A listener and a remote subscriber are both set up, since a refused value must reach
        // neither.
        m_server->registerTopicListener(QStringLiteral("s"), listenerOf(&recorder));
        auto subscriber = connectedClient();
        auto publisher = connectedClient();
        QVERIFY(subscriber && publisher);
        QVERIFY(subscribe(*subscriber, 2));
        publisher->write(hex("03 0C 00 00 00  02 00 00 00  00 00 00 00  00 00 00 07"));
        QVERIFY(subscriber->staysQuiet(200));
        QVERIFY(recorder.values.isEmpty());
        // The server may still publish on the topic. The next frame holds 8, which also shows that
        // the subscription was in place and that 7 was dropped, not delayed.
        m_server->publishTopic(QStringLiteral("s"), primitiveValue(8));
        QCOMPARE(subscriber->takeFrame(), topicFrame(2, serverInfo(), hex("00 00 00 08")));
    }

    void unknownChannelsChangeNothing()
    {
        QSignalSpy registered(m_server.get(), &tiv::rpc::Server::registeredTopicListener);
        auto client = connectedClient();
        QVERIFY(client);
        // No topic has channel 77, which is 4D in the frame below. Neither the subscription nor
        // the value may cost the client its connection.
        client->write(registerChannel(77));
        client->write(hex("03 0C 00 00 00  4D 00 00 00  00 00 00 00  00 00 00 07"));
        QVERIFY(client->staysQuiet(200));
        QCOMPARE(registered.count(), 0);
        // A subscription to a real channel still works afterwards.
        QVERIFY(subscribe(*client, 0));
    }

    void unsubscribingUnknownSubscriptionIsReported()
    {
        auto client = connectedClient();
        QVERIFY(client);
        QSignalSpy unregistered(m_server.get(), &tiv::rpc::Server::unregisteredTopicListener);
        // The client has never subscribed to channel 0, yet the signal is emitted with the topic's
        // name.
        client->write(unregisterChannel(0));
        QVERIFY(unregistered.wait(timeoutMs));
        QCOMPARE(unregistered.first().at(0).toString(), QStringLiteral("a"));
    }

    void disconnectClientByIPv4Address()
    {
        auto leaving = connectedClient();
        auto staying = connectedClient();
        QVERIFY(leaving && staying);
        // Connecting on the client's side can be ahead of the server's count, so the test waits
        // until both are known there.
        QTRY_COMPARE(m_server->numClientsConnected(), 2);
        // One call has the right address with a wrong port, the next a wrong address with the
        // right port. Both parts have to match, so neither may close the connection.
        m_server->disconnectClient(QHostAddress(QStringLiteral("127.0.0.1")), 1);
        m_server->disconnectClient(QHostAddress(QStringLiteral("10.1.1.1")), leaving->port());
        QVERIFY(leaving->staysQuiet(200));
        QVERIFY(!leaving->isClosed());
        m_server->disconnectClient(QHostAddress(QStringLiteral("127.0.0.1")), leaving->port());
        QVERIFY(leaving->waitClosed());
        QTRY_COMPARE(m_server->numClientsConnected(), 1);
        // The other client shares the address and differs only in its port; it must still be
        // served.
        QVERIFY(subscribe(*staying, 0));
    }

    void disconnectLocalClientById()
    {
        // The name of the local socket is derived from the TCP port: for port 40000 it is
        // "__TIV__RPC__40000__".
        auto client = RawClient::local(QStringLiteral("__TIV__RPC__%1__").arg(m_server->serverPort()));
        QVERIFY(client);
        client->greet();
        // The number after the first 17 characters of the id line identifies a local connection,
        // which has no port of its own. It takes the place of the port in disconnectClient(),
        // together with a null address.
        const quint16 id = quint16(client->idLine().mid(17).trimmed().toUInt());
        QTRY_COMPARE(m_server->numClientsConnected(), 1);
        m_server->disconnectClient(QHostAddress(), id);
        QVERIFY(client->waitClosed());
    }

    void configurationChangeReachesClients()
    {
        auto client = connectedClient();
        QVERIFY(client);
        // Inside the group, added topics are held back, so the two additions lead to one
        // configuration frame, not one for each.
        m_server->beginAddTopicGroup();
        m_server->addTopic(QStringLiteral("b"));
        m_server->addTopic(QStringLiteral("c"));
        QVERIFY(client->staysQuiet(100));
        m_server->endAddTopicGroup();
        const QByteArray frame = client->takeFrame();
        QCOMPARE(frame.left(1), hex("00"));
        // "c" is added last, so finding its twin shows that the frame was built after the whole
        // group.
        QVERIFY(frame.contains("name=\"c__info\""));
        QVERIFY(client->staysQuiet(100));
    }
};

// Runs on QCoreApplication, so no display is needed. The .moc file is included because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_ServerTopics)
#include "tst_servertopics.moc"
