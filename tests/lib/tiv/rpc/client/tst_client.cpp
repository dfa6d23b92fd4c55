/*
 * Tests the transport client against a peer whose bytes are written by hand, so that frame layout,
 * sending order and error codes are checked byte for byte. A typical test gives the peer a reply
 * made of a greeting and a configuration frame, connects, and then either compares the frames the
 * peer recorded or writes topic frames and looks at what a Recorder collected. The peer runs in
 * its own thread while listeners are called in the test thread, so a test must keep its event loop
 * running until the result is there. Waits end as soon as the awaited amount has arrived; the
 * short qWait calls leave time for a frame or signal that must not come.
 */
#include <QtTest>

#include "tivtest_logs.h"

#include "tiv/rpc/tiv_rpc_Client.h"
#include "tiv/rpc/tiv_rpc_TopicListener.h"
#include "tiv/rpc/tiv_rpc_messages_Frame.h"
#include "tiv/rpc/tiv_rpc_serialization_Primitive.h"
#include "tivtest_bytes.h"
#include "tivtest_errors.h"
#include "tivtest_rawpeer.h"

#include <stdexcept>

using tiv::rpc::Client;
using tiv::rpc::ClientInfo;
using tiv::rpc::ErrorCode;
using tiv::rpc::Exception;
using tiv::rpc::TopicListenerBase;
using tiv::rpc::serialization::Primitive;
using tivtest::codeOf;
using tivtest::hex;
using tivtest::frame;
using tivtest::RawPeer;

namespace {

// Frame type 0 carries the configuration as text, one item line per channel. The caller supplies
// the item lines complete with their line ends, since nothing is added between them.
QByteArray configurationFrame(const QByteArray &items)
{
    return frame(0, "<configuration>\n" + items + "</configuration>\n");
}

// a = 5, b = 18 (enqueued), srv = 7 (server-only), and the info twin of a.
const QByteArray firstItems = " <item id=\"5\" name=\"a\"/>\n"
                              " <item id=\"18\" name=\"b\" enqueued=\"true\"/>\n"
                              " <item id=\"7\" name=\"srv\" serveronly=\"true\"/>\n"
                              " <item id=\"3\" name=\"c\"/>\n"
                              " <item id=\"2147483653\" name=\"a__info\" serveronly=\"true\" permanent=\"true\"/>\n";
// The line ends in \n\r, in this order, and the configuration frame follows directly behind it. A
// client with no expected greeting takes this text as well as the bare "S" in
// localSocketConnection.
const QByteArray greeting = "TIV RPC Server 100\n\r";

// One call of a listener, with the thread it ran in, so that a test can check where delivery
// happened as well as what was delivered.
template <typename T>
struct Received
{
    T value;
    ClientInfo publisher;
    ErrorCode code;
    QThread *thread;
};

// Records every value a typed listener hands it.
template <typename T>
class Recorder
{
public:
    QList<Received<T>> received;
    // When set, onValue throws after it has recorded the value, so a throwing listener still shows
    // how many calls reached it.
    bool throwing = false;

    void onValue(const Primitive<T> &data, const ClientInfo &publisher, ErrorCode code)
    {
        received.append({data.value, publisher, code, QThread::currentThread()});
        if (throwing)
            throw std::runtime_error("listener failure");
    }

    // The listener is bound to this object's address, so the recorder must stay in place and alive
    // as long as values can arrive. T also decides how a payload is decoded: an int recorder
    // expects four big-endian bytes.
    QSharedPointer<TopicListenerBase> listener()
    {
        return QSharedPointer<TopicListenerBase>(
            new tiv::rpc::detail::TopicListener<Recorder<T>, Primitive<T>>(this, &Recorder<T>::onValue));
    }
};

// The 9-byte frame that asks for a channel: type 4, body length 4 in little-endian order, then the
// id in big-endian order. subscribe(18) gives 04 04 00 00 00 00 00 00 12. Tests count in these
// units: waiting for 18 bytes means two subscriptions.
QByteArray subscribe(quint8 id)
{
    return hex("04 04 00 00 00 00 00 00") + QByteArray(1, char(id));
}

// Body of a topic frame: channel id and publisher info length, both as four little-endian bytes,
// then the info and the value. Only the low byte of either number is filled in, so ids and info
// sizes must stay below 256. An int without info gives 4 + 4 + 4 = 12 bytes, hence 17 with the
// 5-byte frame header.
QByteArray topicBody(quint8 id, const QByteArray &value, const QByteArray &info = QByteArray())
{
    QByteArray body = QByteArray(1, char(id)) + hex("00 00 00") + QByteArray(1, char(info.size())) + hex("00 00 00");
    return body + info + value;
}

using Fixture = tivtest::ClientOnRawPeer;

} // namespace

// Qt Test runs the private slots in the order they are declared, initTestCase before the rest, and
// calls a slot once per row of the function of the same name ending in _data. No client or peer is
// kept in the class, so a test cannot inherit a connection from the one before it.
class tst_Client : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void settings();
    void address_data();
    void address();

    void greetingThenStoredListenersSubscribed();
    void listenerWaitsByNameUntilConfigured();
    void secondListenerReplacesFirst();
    void registeringUnknownNameAfterConfigurationThrows();

    void connectToServerWhileConnectedDoesNothing();
    void publishWritesTopicFrame();
    void valueNeverOvertakesCallBeforeIt_data();
    void valueNeverOvertakesCallBeforeIt();
    void publishBeforeNewServersConfigurationThrows();
    void publishFailures();
    void enqueuedValuesLeaveInPublishOrder_data();
    void enqueuedValuesLeaveInPublishOrder();
    void configurationSentAgainIsIgnored();

    void valuesReachTheirListenerInTheClientThread();
    void badPayloadsReachTheListenerAsWrongDataFormat();
    void listenerExceptionDoesNotStopDelivery();

    void incompatibleServer();
    void connectTimeoutAfterTransportCameUp();
    void refusedConnectionReportsNoConnectionOnce();
    void reconnectBindsListenersByNameAfresh();
    void noReconnectionWhenDisabled();
    void localSocketConnection();
    void badFrameClosesOnlyThatConnection();
};

void tst_Client::initTestCase()
{
    // Must be set before a client is asked for its name: settings() relies on the application name
    // being what an unnamed client reports.
    QCoreApplication::setApplicationName(QStringLiteral("tst_client_app"));
}

// Pins the defaults other tests build on: local sockets are enabled, so a test that wants TCP has
// to switch them off, and the expected greeting is empty, so no greeting is refused.
void tst_Client::settings()
{
    Client client;
    QCOMPARE(client.name(), QStringLiteral("tst_client_app"));
    QVERIFY(client.isLocalIPCEnabled());
    QVERIFY(!client.isMultiThreadedSerializationEnabled());
    QCOMPARE(client.msTimeout(), 2000u);
    QVERIFY(client.expectedGreeting().isEmpty());
    QVERIFY(!client.isConnected());
    QCOMPARE(client.localPort(), quint16(0));
    QCOMPARE(client.peerAddress(), QHostAddress());

    client.setName(QStringLiteral("x"));
    QCOMPARE(client.name(), QStringLiteral("x"));
    // An empty name does not stick; it brings back the application name.
    client.setName(QString());
    QCOMPARE(client.name(), QStringLiteral("tst_client_app"));
    // Longer greetings are cut, not refused: of 2000 characters the first 1024 remain.
    client.setExpectedGreeting(QString(2000, QLatin1Char('g')));
    QCOMPARE(client.expectedGreeting(), QString(1024, QLatin1Char('g')));
    client.setMsTimeout(300);
    QCOMPARE(client.msTimeout(), 300u);
    client.setLocalIPCEnabled(false);
    client.setMultiThreadedSerializationEnabled(true);
    QVERIFY(!client.isLocalIPCEnabled());
    QVERIFY(client.isMultiThreadedSerializationEnabled());

    // The one-argument form of log is level 1.
    QSignalSpy logs(&client, &Client::log);
    emit client.log(QStringLiteral("line"));
    QCOMPARE(logs.count(), 1);
    QCOMPARE(logs.first().at(1).toInt(), 1);
}

// Each row gives the text set and the text read back. A port that is no number becomes 0, a
// missing port stays missing, and a host that is not a numeric address leaves the host part empty
// while its port is kept.
void tst_Client::address_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address");
    QTest::newRow("host alone") << "192.168.1.2" << "192.168.1.2";
    QTest::newRow("host and port") << "10.0.0.1:12080" << "10.0.0.1:12080";
    QTest::newRow("port that does not parse") << "10.0.0.1:abc" << "10.0.0.1:0";
    QTest::newRow("host name is not looked up") << "localhost:5" << ":5";
}

void tst_Client::address()
{
    QFETCH(QString, text);
    QFETCH(QString, address);
    Client client;
    client.setAddress(text);
    QCOMPARE(client.address(), address);
}

void tst_Client::greetingThenStoredListenersSubscribed()
{
    Fixture fixture;
    Recorder<int> a, b;
    // Registered in the opposite order of their ids, b (18) before a (5), so that the order of the
    // subscribe frames can only come from the ids.
    fixture.client.registerTopicListener(QStringLiteral("b"), b.listener());
    fixture.client.registerTopicListener(QStringLiteral("a"), a.listener());
    bool subscribedWhenConnected = false;
    QThread *connectedThread = nullptr;
    // The state is captured inside the signal, because a check after connectWith would also pass
    // if the listeners were bound only later.
    connect(&fixture.client, &Client::connected, this, [&] {
        subscribedWhenConnected = fixture.client.isTopicListenerRegistered(QStringLiteral("a")) &&
                                  fixture.client.isTopicListenerRegistered(QStringLiteral("b"));
        connectedThread = QThread::currentThread();
    });
    QVERIFY(fixture.connectWith(greeting + configurationFrame(firstItems)));
    QVERIFY(subscribedWhenConnected);
    QCOMPARE(connectedThread, QThread::currentThread());
    // "TIV_RPC_" has 8 characters and "tester" 6, hence 14. The name must match the one given to
    // setReply, since the peer uses that greeting's length to find where the frames begin.
    QCOMPARE(fixture.peer.received().left(14), QByteArray("TIV_RPC_tester"));
    // Ascending id order: a (5) before b (18).
    QVERIFY(fixture.peer.waitForFrames(18));
    QCOMPARE(fixture.peer.frames(), subscribe(5) + subscribe(18));
    QVERIFY(fixture.client.isTopicListenerRegistered(QStringLiteral("a")));
    QVERIFY(fixture.client.isConnected());
}

// Before a configuration has arrived a name cannot be checked, so registering stores it and
// reports it as not registered. The counterpart is registeringUnknownNameAfterConfigurationThrows,
// where the same mistake fails at once.
void tst_Client::listenerWaitsByNameUntilConfigured()
{
    Fixture fixture;
    Recorder<int> a;
    fixture.client.registerTopicListener(QStringLiteral("a"), a.listener());
    QVERIFY(!fixture.client.isTopicListenerRegistered(QStringLiteral("a")));
    // A name the configuration lacks keeps waiting instead of failing the connection.
    Recorder<int> later;
    fixture.client.registerTopicListener(QStringLiteral("later"), later.listener());
    QVERIFY(fixture.connectWith(greeting + configurationFrame(firstItems)));
    QVERIFY(fixture.peer.waitForFrames(9));
    // waitForFrames is content with 9 bytes or more, so a second, unwanted subscribe frame needs
    // this time to show up before the exact comparison.
    QTest::qWait(50);
    QCOMPARE(fixture.peer.frames(), subscribe(5));
    QVERIFY(fixture.client.isTopicListenerRegistered(QStringLiteral("a")));
    QVERIFY(!fixture.client.isTopicListenerRegistered(QStringLiteral("later")));

    // Unregistering sends one unsubscribe frame; a waiting name is simply forgotten.
    fixture.client.unregisterTopicListener(QStringLiteral("a"));
    fixture.client.unregisterTopicListener(QStringLiteral("later"));
    // This name was never registered; unregistering it must neither throw nor send a frame.
    fixture.client.unregisterTopicListener(QStringLiteral("never"));
    QVERIFY(fixture.peer.waitForFrames(18));
    QTest::qWait(50);
    // Unsubscribing uses frame type 5 with the same layout as a subscription. Two frames of 9
    // bytes in total prove that neither "later" nor "never" reached the wire.
    QCOMPARE(fixture.peer.frames(), subscribe(5) + hex("05 04 00 00 00 00 00 00 05"));
    QVERIFY(!fixture.client.isTopicListenerRegistered(QStringLiteral("a")));
}

// A channel has one listener at a time. Replacing it happens within the client: the server already
// sends the channel, so the frames must still hold a single subscription at the end.
void tst_Client::secondListenerReplacesFirst()
{
    Fixture fixture;
    QVERIFY(fixture.connectWith(greeting + configurationFrame(firstItems)));
    Recorder<int> first, second;
    fixture.client.registerTopicListener(QStringLiteral("a"), first.listener());
    fixture.client.registerTopicListener(QStringLiteral("a"), second.listener());
    QVERIFY(fixture.peer.waitForFrames(9));
    fixture.peer.write(frame(3, topicBody(5, hex("00 00 00 2A"))));
    QTRY_COMPARE(second.received.size(), 1);
    QCOMPARE(first.received.size(), 0);
    QCOMPARE(fixture.peer.frames(), subscribe(5));
}

// Once the configuration is known, a name it lacks cannot be bound, so registering throws and
// carries the name as its detail instead of waiting for it.
void tst_Client::registeringUnknownNameAfterConfigurationThrows()
{
    Fixture fixture;
    QVERIFY(fixture.connectWith(greeting + configurationFrame(firstItems)));
    Recorder<int> listener;
    QString detail;
    QCOMPARE(codeOf([&] { fixture.client.registerTopicListener(QStringLiteral("nope"), listener.listener()); }, &detail),
             tiv::rpc::NoSuchTopic);
    QCOMPARE(detail, QStringLiteral("nope"));
}

void tst_Client::connectToServerWhileConnectedDoesNothing()
{
    Fixture fixture;
    QVERIFY(fixture.connectWith(greeting + configurationFrame(firstItems)));
    // The spies are made after the first connection is complete, so that its own signals do not
    // count.
    QSignalSpy states(&fixture.client, &Client::stateChanged);
    QSignalSpy lost(&fixture.client, &Client::disconnected);
    QSignalSpy connected(&fixture.client, &Client::connected);
    // The wait that follows is three times this timeout of 100 ms. If the call started an attempt
    // after all, its timeout would fall within the wait and be seen as a signal or a lost
    // connection.
    fixture.client.connectToServer(100);
    QTest::qWait(300);
    QCOMPARE(fixture.peer.connectionCount(), 1);
    QCOMPARE(states.count() + lost.count() + connected.count(), 0);
    QVERIFY(fixture.peer.isConnected());
}

// Channel ids belong to one connection. Publishing "a" with the old id 5 could reach a different
// topic on the next server, so the name must count as unknown until the new configuration has
// arrived.
void tst_Client::publishBeforeNewServersConfigurationThrows()
{
    Fixture fixture;
    QVERIFY(fixture.connectWith(greeting + configurationFrame(firstItems)));
    QSignalSpy lost(&fixture.client, &Client::disconnected);
    fixture.peer.closeConnection();
    QVERIFY(lost.wait(5000));

    // The next server has not yet told its channel ids: the ones held are the last server's.
    fixture.peer.setReply("tester", QByteArray());
    // The long timeout keeps the half-finished connection open during the checks; with an empty
    // reply the peer never sends a greeting, and the attempt would otherwise be given up.
    fixture.client.connectToServer(5000);
    QTRY_VERIFY(fixture.client.isConnected());
    QCOMPARE(codeOf([&] { fixture.client.publishTopic(QStringLiteral("a"), QSharedPointer<Primitive<int>>::create(1)); }),
             tiv::rpc::NoSuchTopic);
    QTest::qWait(100);
    QVERIFY(fixture.peer.frames().isEmpty());
}

void tst_Client::publishWritesTopicFrame()
{
    Fixture fixture;
    QVERIFY(fixture.connectWith(greeting + configurationFrame(firstItems)));
    fixture.client.publishTopic(QStringLiteral("a"), QSharedPointer<Primitive<int>>::create(7));
    QVERIFY(fixture.peer.waitForFrames(17));
    // Type 3, length 0C = 12 in little-endian order, id 5 and info length 0 likewise, then the
    // value 7 in big-endian order. No listener is registered, so no subscribe frame comes before
    // it.
    QCOMPARE(fixture.peer.frames(), hex("03 0C 00 00 00 05 00 00 00 00 00 00 00 00 00 00 07"));
}

void tst_Client::valueNeverOvertakesCallBeforeIt_data()
{
    QTest::addColumn<bool>("multiThreaded");
    QTest::newRow("single-threaded serializer") << false;
    // Small values go the short way when nothing is on its way; a call still serialized on the pool is.
    QTest::newRow("multi-threaded serializer") << true;
}

// Calls and values share one connection, and a server must see them in the order the client issued
// them. The test sends a value, then a call, then another value, and expects three frames in just
// that order.
void tst_Client::valueNeverOvertakesCallBeforeIt()
{
    QFETCH(bool, multiThreaded);
    Fixture fixture;
    fixture.client.setMultiThreadedSerializationEnabled(multiThreaded);
    QVERIFY(fixture.connectWith(greeting + configurationFrame(firstItems)));
    // A first value, so that the channel's values are known to be small.
    fixture.client.publishTopic(QStringLiteral("a"), QSharedPointer<Primitive<int>>::create(7));
    // Waits until the first value has left, so that the call is the only thing still on its way
    // when the second value is published.
    QVERIFY(fixture.peer.waitForFrames(17));

    const auto parameter = QSharedPointer<Primitive<int>>::create(1);
    fixture.client.invoke(QStringLiteral("f"), parameter, QSharedPointer<Primitive<int>>::create(), false);
    fixture.client.publishTopic(QStringLiteral("a"), QSharedPointer<Primitive<int>>::create(8));
    // Request: header, "f" as a string (4 + 2 bytes), sequence number (4), parameter as a byte array (4 + 4).
    const int requestSize = 5 + 6 + 4 + 8;
    // The request takes 5 + 6 + 4 + 8 = 23 bytes, so the whole stream has 17 + 23 + 17 = 57. The
    // peer has no request handler and leaves the call unanswered, which does not matter for the
    // order.
    QVERIFY(fixture.peer.waitForFrames(17 + requestSize + 17));
    const QByteArray frames = fixture.peer.frames();
    QCOMPARE(frames.size(), 17 + requestSize + 17);
    // Byte 17 is the first one behind the first value's frame; type 1 there means the call came
    // next, and the last 17 bytes must then be the value 8.
    QCOMPARE(quint8(frames.at(17)), quint8(1));
    QCOMPARE(frames.right(17), hex("03 0C 00 00 00 05 00 00 00 00 00 00 00 00 00 00 08"));
}

// Each refusal has its own code: no connection, a topic only the server may publish, and a name
// the configuration lacks. A null value is dropped without an error, and none of these attempts
// may leave a byte on the wire.
void tst_Client::publishFailures()
{
    Fixture fixture;
    const auto value = QSharedPointer<Primitive<int>>::create(7);
    fixture.client.publishTopic(QStringLiteral("a"), nullptr); // ignored, even while disconnected
    QCOMPARE(codeOf([&] { fixture.client.publishTopic(QStringLiteral("a"), value); }), tiv::rpc::NoConnection);

    QVERIFY(fixture.connectWith(greeting + configurationFrame(firstItems)));
    // Starts out non-empty, so that the check after the first failure shows the detail was really
    // replaced by an empty one.
    QString detail = QStringLiteral("unset");
    QCOMPARE(codeOf([&] { fixture.client.publishTopic(QStringLiteral("srv"), value); }, &detail),
             tiv::rpc::AccessDenied);
    QVERIFY(detail.isEmpty());
    QCOMPARE(codeOf([&] { fixture.client.publishTopic(QStringLiteral("nope"), value); }, &detail),
             tiv::rpc::NoSuchTopic);
    QCOMPARE(detail, QStringLiteral("nope"));
    fixture.client.publishTopic(QStringLiteral("a"), nullptr);
    QTest::qWait(50);
    QVERIFY(fixture.peer.frames().isEmpty());
}

void tst_Client::enqueuedValuesLeaveInPublishOrder_data()
{
    QTest::addColumn<bool>("multiThreaded");
    QTest::newRow("single-threaded serialization") << false;
    QTest::newRow("multi-threaded serialization") << true;
}

// Channel b is enqueued, so all 200 values must arrive, none replaced by a newer one, and in the
// order of the publish calls even if a small value is serialized before the large one ahead of it.
void tst_Client::enqueuedValuesLeaveInPublishOrder()
{
    QFETCH(bool, multiThreaded);
    Fixture fixture;
    fixture.client.setMultiThreadedSerializationEnabled(multiThreaded);
    QVERIFY(fixture.connectWith(greeting + configurationFrame(firstItems)));

    // Values of very different sizes, so that pool jobs finish out of order.
    const int count = 200;
    QByteArray expected;
    for (int i = 0; i < count; ++i) {
        const int size = i % 3 == 0 ? 200000 : 1;
        // The number at the end makes each value unique, so that two values of the same size
        // cannot swap places unnoticed. For i = 0 this is 200000 times "a" and "0"; for i = 1 it
        // is "b1".
        const QByteArray value = QByteArray(size, char('a' + i % 26)) + QByteArray::number(i);
        fixture.client.publishTopic(QStringLiteral("b"), QSharedPointer<Primitive<QByteArray>>::create(value));
        QByteArray valueBytes(4, '\0');
        // A byte array is written as a four-byte big-endian length and its bytes, unlike the
        // little-endian lengths in the frame header. "b1" becomes 00 00 00 02 62 31, which makes a
        // body of 14 bytes and a frame of 19.
        qToBigEndian<quint32>(quint32(value.size()), valueBytes.data());
        expected += frame(3, topicBody(18, valueBytes + value));
    }
    // 67 of the 200 values are large, about 13.4 MB in all, hence a longer limit than the default
    // 10 seconds.
    QVERIFY(fixture.peer.waitForFrames(expected.size(), 30000));
    QVERIFY(fixture.peer.frames() == expected);
}

void tst_Client::configurationSentAgainIsIgnored()
{
    Fixture fixture;
    QVERIFY(fixture.connectWith(greeting + configurationFrame(firstItems)));
    fixture.peer.write(configurationFrame(" <item id=\"9\" name=\"a\"/>\n"));
    // Gives the client time to read the second configuration; published too early, the value would
    // carry id 5 in any case and prove nothing.
    QTest::qWait(100);
    fixture.client.publishTopic(QStringLiteral("a"), QSharedPointer<Primitive<int>>::create(1));
    QVERIFY(fixture.peer.waitForFrames(17));
    // Bytes 5 to 8 hold the channel id, directly behind the frame header. It must still be 5 from
    // the first configuration, not the 9 sent later.
    QCOMPARE(fixture.peer.frames().mid(5, 4), hex("05 00 00 00"));
}

void tst_Client::valuesReachTheirListenerInTheClientThread()
{
    Fixture fixture;
    Recorder<int> a;
    fixture.client.registerTopicListener(QStringLiteral("a"), a.listener());
    QVERIFY(fixture.connectWith(greeting + configurationFrame(firstItems)));
    fixture.peer.write(frame(3, topicBody(5, hex("00 00 00 2A"), hex("00 7F 00 00 01 00 00 04 D2"))) +
                       frame(3, topicBody(3, hex("00 00 00 01"))) +  // no listener: dropped
                       frame(3, topicBody(99, hex("00 00 00 01"))) + // unknown channel: dropped
                       frame(3, topicBody(5, hex("00 00 00 2B"))));
    QTRY_COMPARE(a.received.size(), 2);
    QCOMPARE(a.received.at(0).value, 42);
    QCOMPARE(a.received.at(0).publisher.address, QHostAddress(QStringLiteral("127.0.0.1")));
    QCOMPARE(a.received.at(0).publisher.port, 1234);
    QCOMPARE(a.received.at(0).code, tiv::rpc::NoError);
    QCOMPARE(a.received.at(0).thread, QThread::currentThread());
    QCOMPARE(a.received.at(1).value, 43);
    // The second value came with info length 0; port -1 stands for a publisher that is not known.
    QCOMPARE(a.received.at(1).publisher.port, -1);
}

// The frames themselves are well formed here and only the values inside cannot be decoded. That is
// the listener's business: it is called with a default value and WrongDataFormat, and the
// connection stays up. A broken frame header is treated differently, see
// badFrameClosesOnlyThatConnection.
void tst_Client::badPayloadsReachTheListenerAsWrongDataFormat()
{
    Fixture fixture;
    Recorder<int> a;
    Recorder<QVector<int>> b;
    fixture.client.registerTopicListener(QStringLiteral("a"), a.listener());
    fixture.client.registerTopicListener(QStringLiteral("b"), b.listener());
    QSignalSpy lost(&fixture.client, &Client::disconnected);
    QVERIFY(fixture.connectWith(greeting + configurationFrame(firstItems)));
    // The int needs four bytes and gets two. The vector announces 7F FF FF FF = 2147483647
    // elements with two bytes left, so the count must be rejected, with an empty vector as the
    // result. The third frame shows that channel a still works.
    fixture.peer.write(frame(3, topicBody(5, hex("00 2A"))) +            // ends early
                       frame(3, topicBody(18, hex("7F FF FF FF 00 00"))) + // a count no body can hold
                       frame(3, topicBody(5, hex("00 00 00 2B"))));
    QTRY_COMPARE(a.received.size(), 2);
    QTRY_COMPARE(b.received.size(), 1);
    QCOMPARE(a.received.at(0).code, tiv::rpc::WrongDataFormat);
    QCOMPARE(a.received.at(0).value, 0);
    QCOMPARE(b.received.at(0).code, tiv::rpc::WrongDataFormat);
    QVERIFY(b.received.at(0).value.isEmpty());
    QCOMPARE(a.received.at(1).code, tiv::rpc::NoError);
    QCOMPARE(a.received.at(1).value, 43);
    QCOMPARE(lost.count(), 0);
    QVERIFY(fixture.peer.isConnected());
}

void tst_Client::listenerExceptionDoesNotStopDelivery()
{
    Fixture fixture;
    Recorder<int> a;
    a.throwing = true;
    QSignalSpy logs(&fixture.client, &Client::log);
    fixture.client.registerTopicListener(QStringLiteral("a"), a.listener());
    QVERIFY(fixture.connectWith(greeting + configurationFrame(firstItems)));
    fixture.peer.write(frame(3, topicBody(5, hex("00 00 00 01"))) + frame(3, topicBody(5, hex("00 00 00 02"))));
    // The recorder stores a value before it throws, so two entries mean that the second value was
    // delivered after the first call had failed.
    QTRY_COMPARE(a.received.size(), 2);
    QCOMPARE(a.received.at(1).value, 2);
    // Not swallowed unseen: the failure is logged with its text.
    QTRY_VERIFY(tivtest::hasLogLine(logs, 0, QStringLiteral("listener failure")));
}

void tst_Client::incompatibleServer()
{
    Fixture fixture;
    fixture.client.setExpectedGreeting(QStringLiteral("Korvella RPC Server"));
    QSignalSpy lost(&fixture.client, &Client::disconnected);
    QSignalSpy connected(&fixture.client, &Client::connected);
    // The text differs from the expected greeting by the blank before the line end, and that is
    // enough to be refused. A valid configuration follows in the same write, to show that it no
    // longer leads to a connected signal.
    fixture.peer.setReply("tester", "Korvella RPC Server \n\r" + configurationFrame(firstItems));
    // Called directly rather than through connectWith, which would wait for a connected signal
    // that must not come.
    fixture.client.connectToServer();
    QVERIFY(lost.wait(5000));
    QCOMPARE(lost.first().first().value<ErrorCode>(), tiv::rpc::IncompatibleServer);
    QTest::qWait(100);
    QCOMPARE(connected.count(), 0);
    QCOMPARE(lost.count(), 1);
}

// The transport is up but the peer stays silent, so the timeout has to end an attempt that already
// counts as connected. Two signals are expected in this order: NoConnection for the failed
// attempt, then NoError, the code that the loss of an open connection also gives in the
// reconnection test.
void tst_Client::connectTimeoutAfterTransportCameUp()
{
    Fixture fixture;
    QSignalSpy lost(&fixture.client, &Client::disconnected);
    QSignalSpy connected(&fixture.client, &Client::connected);
    fixture.peer.setReply("tester", QByteArray()); // greets nothing
    fixture.client.connectToServer(300);
    // The transport is up before the greeting and the configuration have been checked.
    QTRY_VERIFY(fixture.client.isConnected());
    QCOMPARE(connected.count(), 0);
    QTRY_COMPARE(lost.count(), 2);
    QCOMPARE(lost.at(0).first().value<ErrorCode>(), tiv::rpc::NoConnection);
    QCOMPARE(lost.at(1).first().value<ErrorCode>(), tiv::rpc::NoError);
    QVERIFY(fixture.peer.waitForDisconnected());
}

void tst_Client::refusedConnectionReportsNoConnectionOnce()
{
    // Borrows a free port from the system and gives it back, so that nobody listens on the port
    // the client is then sent to.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    Client client;
    // Local sockets are on by default; without this the client might not try TCP, and the refusal
    // checked below is a TCP socket error.
    client.setLocalIPCEnabled(false);
    client.setAddress(QStringLiteral("127.0.0.1:%1").arg(port));
    QSignalSpy lost(&client, &Client::disconnected);
    QSignalSpy errors(&client, &Client::error);
    client.connectToServer(300);
    QVERIFY(lost.wait(5000));
    QCOMPARE(lost.first().first().value<ErrorCode>(), tiv::rpc::NoConnection);
    // Leaves time for a second report. The transport never came up here, so unlike in
    // connectTimeoutAfterTransportCameUp no closing signal may follow.
    QTest::qWait(200);
    QCOMPARE(lost.count(), 1);
    QVERIFY(errors.count() >= 1);
    QCOMPARE(errors.first().first().value<QAbstractSocket::SocketError>(), QAbstractSocket::ConnectionRefusedError);
    QVERIFY(!errors.first().at(1).toString().isEmpty());
}

// Listeners are remembered by name, ids only for one connection. Three servers in turn check this:
// the first has a, b and c, the second gives a and b new ids and lacks c, the third has c alone.
void tst_Client::reconnectBindsListenersByNameAfresh()
{
    Fixture fixture;
    fixture.client.setAutoReconnectEnabled(true, 50);
    Recorder<int> a, b, c;
    fixture.client.registerTopicListener(QStringLiteral("a"), a.listener());
    fixture.client.registerTopicListener(QStringLiteral("b"), b.listener());
    fixture.client.registerTopicListener(QStringLiteral("c"), c.listener());
    QVERIFY(fixture.connectWith(greeting + configurationFrame(firstItems)));
    QVERIFY(fixture.peer.waitForFrames(27));
    QCOMPARE(fixture.peer.frames(), subscribe(3) + subscribe(5) + subscribe(18));

    // The next server numbers its channels differently and lacks c.
    QSignalSpy connected(&fixture.client, &Client::connected);
    QSignalSpy lost(&fixture.client, &Client::disconnected);
    // The reply must be in place before the connection is closed, because the client comes back by
    // itself and the peer answers the new greeting with whatever is set then. Id 5, which was a,
    // now belongs to "other".
    fixture.peer.setReply("tester", greeting + configurationFrame(" <item id=\"4\" name=\"b\" enqueued=\"true\"/>\n"
                                                                  " <item id=\"40\" name=\"a\"/>\n"
                                                                  " <item id=\"5\" name=\"other\"/>\n"));
    fixture.peer.closeConnection();
    // Waiting for the signal first matters: the peer clears its record only when it adopts the new
    // connection, so until then the 27 old bytes would satisfy waitForFrames.
    QVERIFY(connected.wait(10000));
    QCOMPARE(lost.count(), 1);
    QCOMPARE(lost.first().first().value<ErrorCode>(), tiv::rpc::NoError);
    QCOMPARE(fixture.peer.connectionCount(), 2);
    QVERIFY(fixture.peer.waitForFrames(18));
    QTest::qWait(50);
    QCOMPARE(fixture.peer.frames(), subscribe(4) + subscribe(40));
    QVERIFY(!fixture.client.isTopicListenerRegistered(QStringLiteral("c")));
    QVERIFY(fixture.client.isTopicListenerRegistered(QStringLiteral("a")));

    // a is now 40 and gets 0A = 10, b is now 4 and gets 0B = 11. The value on 5 must reach nobody;
    // a client that kept old ids would hand 12 to a.
    fixture.peer.write(frame(3, topicBody(40, hex("00 00 00 0A"))) + frame(3, topicBody(4, hex("00 00 00 0B"))) +
                       frame(3, topicBody(5, hex("00 00 00 0C"))));
    QTRY_COMPARE(a.received.size(), 1);
    QTRY_COMPARE(b.received.size(), 1);
    QCOMPARE(a.received.first().value, 10);
    QCOMPARE(b.received.first().value, 11);
    QTest::qWait(50);
    QCOMPARE(c.received.size(), 0);

    // A third server that has c binds the waiting listener at last.
    fixture.peer.setReply("tester", greeting + configurationFrame(" <item id=\"6\" name=\"c\"/>\n"));
    fixture.peer.closeConnection();
    QVERIFY(connected.wait(10000));
    QVERIFY(fixture.peer.waitForFrames(9));
    QCOMPARE(fixture.peer.frames(), subscribe(6));
    fixture.peer.write(frame(3, topicBody(6, hex("00 00 00 0D"))));
    QTRY_COMPARE(c.received.size(), 1);
    QCOMPARE(c.received.first().value, 13);
}

// Switching reconnection off must undo an earlier switching on. The wait of 500 ms is five times
// the interval given, enough for an attempt to show up as a second connection at the peer.
void tst_Client::noReconnectionWhenDisabled()
{
    Fixture fixture;
    fixture.client.setAutoReconnectEnabled(true, 100);
    fixture.client.setAutoReconnectEnabled(false, 100);
    QVERIFY(fixture.connectWith(greeting + configurationFrame(firstItems)));
    QSignalSpy lost(&fixture.client, &Client::disconnected);
    fixture.peer.closeConnection();
    QVERIFY(lost.wait(5000));
    QTest::qWait(500);
    QCOMPARE(fixture.peer.connectionCount(), 1);
}

void tst_Client::localSocketConnection()
{
    Fixture fixture(RawPeer::Local);
    Recorder<int> a;
    fixture.client.registerTopicListener(QStringLiteral("a"), a.listener());
    // Over a local socket the greeting has a second line with an id. As there are no TCP ports,
    // both port functions return that id, 17, and the peer address stays null.
    QVERIFY(fixture.connectWith("S\n\rLocal socket ID: 17\n\r" + configurationFrame(firstItems)));
    QCOMPARE(fixture.client.peerPort(), quint16(17));
    QCOMPARE(fixture.client.localPort(), quint16(17));
    QCOMPARE(fixture.client.peerAddress(), QHostAddress());
    fixture.client.publishTopic(QStringLiteral("a"), QSharedPointer<Primitive<int>>::create(7));
    // 9 bytes of subscription and 17 of the value; the frames are the same as over TCP.
    QVERIFY(fixture.peer.waitForFrames(9 + 17));
    QCOMPARE(fixture.peer.frames(), subscribe(5) + hex("03 0C 00 00 00 05 00 00 00 00 00 00 00 00 00 00 07"));
    fixture.peer.write(frame(3, topicBody(5, hex("00 00 00 2A"))));
    QTRY_COMPARE(a.received.size(), 1);
}

void tst_Client::badFrameClosesOnlyThatConnection()
{
    Fixture fixture;
    fixture.client.setAutoReconnectEnabled(true, 100);
    QVERIFY(fixture.connectWith(greeting + configurationFrame(firstItems)));
    QSignalSpy logs(&fixture.client, &Client::log);
    QSignalSpy lost(&fixture.client, &Client::disconnected);
    QSignalSpy connected(&fixture.client, &Client::connected);
    // The header claims a body of FF FF FF FF = 4294967295 bytes. The client must not wait for
    // them but drop the connection, with one log line of level 0 and NoError as the code.
    fixture.peer.write(hex("03 FF FF FF FF 00 00"));
    QVERIFY(lost.wait(5000));
    QCOMPARE(lost.first().first().value<ErrorCode>(), tiv::rpc::NoError);
    QCOMPARE(logs.count(), 1);
    QCOMPARE(logs.first().at(1).toInt(), 0);
    // The client goes on: it reconnects and works.
    QVERIFY(connected.wait(10000));
    fixture.client.publishTopic(QStringLiteral("a"), QSharedPointer<Primitive<int>>::create(7));
    QVERIFY(fixture.peer.waitForFrames(17));
}

// Sockets, timers and the waiting macros need an application object with an event loop; this main
// creates a QCoreApplication, so no display is required.
QTEST_GUILESS_MAIN(tst_Client)
#include "tst_client.moc"
