#include <QtTest>

#include <QLocalServer>
#include <QLocalSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <functional>
#include <memory>

#include "tiv/rpc/tiv_rpc_Server.h"
#include "tiv/rpc/tiv_rpc_Socket.h"
#include "tivtest_bytes.h"

using tiv::rpc::Socket;
using tivtest::hex;
using tivtest::readExactly;

namespace {

// Connects `socket` over a new local socket to `server`; returns the server's end, which reads through a small
// buffer so that a peer that does not read really leaves the writer blocked.
QLocalSocket *connectLocal(Socket &socket, QLocalServer &server)
{
    if (!server.isListening()) {
        const QString name = QStringLiteral("tst_socket_%1").arg(QCoreApplication::applicationPid());
        QLocalServer::removeServer(name);
        if (!server.listen(name))
            return nullptr;
    }
    auto *local = new QLocalSocket;
    socket.setLocalSocket(local);
    local->connectToServer(server.serverName());
    if (!local->waitForConnected(5000) || !server.waitForNewConnection(5000))
        return nullptr;
    QLocalSocket *peer = server.nextPendingConnection();
    peer->setReadBufferSize(128 * 1024);
    return peer;
}

// A socket connected to a local server whose end the test reads from.
struct LocalPair
{
    QLocalServer server;
    Socket socket{QStringLiteral("tester")};
    QLocalSocket *peer = nullptr;

    bool open()
    {
        peer = connectLocal(socket, server);
        return peer != nullptr;
    }
};

// Takes bytes as they arrive until `count` are there; the event loop runs meanwhile, so that the socket
// under test in this thread goes on writing. For peers whose read buffer is smaller than `count`.
QByteArray receive(QIODevice *device, int count, int timeoutMs = 30000)
{
    QByteArray received;
    QElapsedTimer timer;
    timer.start();
    while (received.size() < count && timer.elapsed() < timeoutMs) {
        received += device->read(count - received.size());
        if (received.size() < count) {
            QSignalSpy spy(device, &QIODevice::readyRead);
            spy.wait(50);
        }
    }
    return received;
}

// A topic frame in its three chunks, with a value of `valueSize` bytes of `fill`.
struct Frame
{
    QByteArray header;
    QByteArray info;
    QByteArray value;
    QByteArray bytes() const { return header + info + value; }
};

Frame topicFrame(quint8 channel, char fill, int valueSize = 4, const QByteArray &info = QByteArray())
{
    Frame frame;
    const quint32 length = quint32(8 + info.size() + valueSize);
    frame.header = QByteArray(1, '\x03');
    for (int i = 0; i < 4; ++i)
        frame.header.append(char((length >> (8 * i)) & 0xFF));
    frame.header += QByteArray(1, char(channel)) + hex("00 00 00");
    const quint32 infoLength = quint32(info.size());
    for (int i = 0; i < 4; ++i)
        frame.header.append(char((infoLength >> (8 * i)) & 0xFF));
    frame.info = info;
    frame.value = QByteArray(valueSize, fill);
    return frame;
}

// Runs `publish` in a thread of its own, as publishers in other threads do: what it queues waits for a flush
// step of the socket's thread, which is this one.
void publishFromAnotherThread(const std::function<void()> &publish)
{
    const std::unique_ptr<QThread> thread(QThread::create(publish));
    thread->start();
    thread->wait();
}

} // namespace

class tst_Socket : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void idRunsFromOneAndSkipsZero();
    void closeSocketWithoutSocketChangesNothing();
    void localSocketTakesNewIdAndReportsIt();

    void queuesBeforeFlush_data();
    void queuesBeforeFlush();
    void publishInfoChunkBetweenHeaderAndValue();
    void frameOfTheSocketsThreadLeavesAtOnce();
    void flushedFramesArriveWholeAndInOrder_data();
    void flushedFramesArriveWholeAndInOrder();

    void closedConnectionLosesWaitingFramesForGood();
    void blockedConnectionIsClosedAfterTimeout_data();
    void blockedConnectionIsClosedAfterTimeout();
    void slowButProgressingConnectionStaysOpen();
};

void tst_Socket::cleanup()
{
    tiv::rpc::Server::sendFailSocketTimeout = 1000;
}

void tst_Socket::idRunsFromOneAndSkipsZero()
{
    quint16 previous = Socket::Id::getNext();
    QVERIFY(previous != 0);
    bool wrapped = false;
    for (int i = 0; i < 65536; ++i) {
        const quint16 next = Socket::Id::getNext();
        QVERIFY(next != 0);
        if (previous == 65535) {
            QCOMPARE(next, quint16(1));
            wrapped = true;
        } else {
            QCOMPARE(next, quint16(previous + 1));
        }
        previous = next;
    }
    QVERIFY(wrapped);
}

void tst_Socket::closeSocketWithoutSocketChangesNothing()
{
    Socket socket(QStringLiteral("x"));
    QSignalSpy states(&socket, &Socket::stateChanged);
    QSignalSpy lost(&socket, &Socket::disconnected);
    socket.closeSocket();
    QCOMPARE(states.count(), 0);
    QCOMPARE(lost.count(), 0);
    QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(socket.peerAddress(), QHostAddress());
    QVERIFY(socket.errorString().isEmpty());
}

void tst_Socket::localSocketTakesNewIdAndReportsIt()
{
    const quint16 before = Socket::Id::getNext();
    LocalPair pair;
    QVERIFY(pair.open());
    const quint16 expected = before == 65535 ? 1 : before + 1;
    QCOMPARE(pair.socket.localPort(), expected);
    QCOMPARE(pair.socket.peerPort(), expected);
    QVERIFY(pair.socket.hasLocalSocket());
    QCOMPARE(pair.socket.state(), QAbstractSocket::ConnectedState);

    QSignalSpy lost(&pair.socket, &Socket::disconnected);
    pair.socket.closeSocket();
    QCOMPARE(lost.count(), 1);
    QCOMPARE(pair.socket.state(), QAbstractSocket::UnconnectedState);
    QVERIFY(!pair.socket.hasLocalSocket());
}

void tst_Socket::queuesBeforeFlush_data()
{
    QTest::addColumn<QList<int>>("channels"); // one frame per entry, values numbered in order
    QTest::addColumn<bool>("enqueued");
    QTest::addColumn<QList<int>>("written"); // indexes of the frames written, in order

    QTest::newRow("latest value keeps the newest") << QList<int>{5, 5, 5} << false << QList<int>{2};
    QTest::newRow("enqueued keeps all in order") << QList<int>{5, 5, 5} << true << QList<int>{0, 1, 2};
    QTest::newRow("channels take turns, a channel's frames together")
        << QList<int>{1, 2, 1} << true << QList<int>{0, 2, 1};
    QTest::newRow("latest value per channel") << QList<int>{1, 2, 1, 2} << false << QList<int>{2, 3};
}

void tst_Socket::queuesBeforeFlush()
{
    QFETCH(QList<int>, channels);
    QFETCH(bool, enqueued);
    QFETCH(QList<int>, written);

    LocalPair pair;
    QVERIFY(pair.open());
    QList<Frame> frames;
    for (int i = 0; i < channels.size(); ++i)
        frames.append(topicFrame(quint8(channels.at(i)), char('a' + i)));
    publishFromAnotherThread([&] {
        for (int i = 0; i < channels.size(); ++i)
            pair.socket.publishTopic(quint32(channels.at(i)), frames.at(i).header, QByteArray(), frames.at(i).value,
                                     enqueued);
    });
    QByteArray expected;
    for (int index : written)
        expected += frames.at(index).bytes();
    QCOMPARE(readExactly(pair.peer, expected.size()), expected);
    QTest::qWait(50);
    QCOMPARE(pair.peer->bytesAvailable(), qint64(0));
}

void tst_Socket::publishInfoChunkBetweenHeaderAndValue()
{
    LocalPair pair;
    QVERIFY(pair.open());
    const QByteArray info = hex("00 7F 00 00 01 00 00 04 D2");
    const Frame frame = topicFrame(9, 'v', 2, info);
    pair.socket.publishTopic(9, frame.header, frame.info, frame.value, false);
    QCOMPARE(readExactly(pair.peer, 13 + 9 + 2), hex("03 13 00 00 00 09 00 00 00 09 00 00 00 00 7F 00 00 01 00 00 04 D2 76 76"));
}

void tst_Socket::frameOfTheSocketsThreadLeavesAtOnce()
{
    LocalPair pair;
    QVERIFY(pair.open());
    // Two values, each published while the connection is idle: neither waits for a flush step.
    for (const char fill : {'p', 'q'}) {
        const Frame frame = topicFrame(6, fill);
        pair.socket.publishTopic(6, frame.header, QByteArray(), frame.value, false);
        // Only the peer is waited for; no event of this thread runs, so a frame left queued would not come.
        QByteArray received;
        while (received.size() < frame.bytes().size() && pair.peer->waitForReadyRead(10000))
            received += pair.peer->readAll();
        QCOMPARE(received, hex("03 0C 00 00 00 06 00 00 00 00 00 00 00") + QByteArray(4, fill));
    }
}

void tst_Socket::flushedFramesArriveWholeAndInOrder_data()
{
    QTest::addColumn<int>("frameCount");
    QTest::addColumn<int>("channelCount"); // frame i goes to channel 1 + i % channelCount
    QTest::addColumn<int>("valueSize");
    // Thousands of chunks take the kernel several calls within one flush step.
    QTest::newRow("many small frames on one channel") << 3000 << 1 << 16;
    QTest::newRow("small frames on three channels") << 900 << 3 << 16;
    // The kernel takes a part of a value; the rest of the step waits and goes out as the peer reads.
    QTest::newRow("values beyond what the kernel takes at once") << 24 << 2 << 1024 * 1024;
}

void tst_Socket::flushedFramesArriveWholeAndInOrder()
{
    QFETCH(int, frameCount);
    QFETCH(int, channelCount);
    QFETCH(int, valueSize);

    LocalPair pair;
    QVERIFY(pair.open());
    const QByteArray info = hex("00 7F 00 00 01 00 00 04 D2");
    QVector<QByteArray> perChannel(channelCount);
    publishFromAnotherThread([&] {
        for (int i = 0; i < frameCount; ++i) {
            const int channel = 1 + i % channelCount;
            // Odd frames carry publisher info, so that steps mix frames of two and three chunks.
            Frame frame = topicFrame(quint8(channel), 'v', valueSize, i % 2 ? info : QByteArray());
            for (int j = 0; j < frame.value.size(); ++j)
                frame.value[j] = char((i * 31 + j) & 0xFF);
            pair.socket.publishTopic(quint32(channel), frame.header, frame.info, frame.value, true);
            perChannel[channel - 1] += frame.bytes();
        }
    });
    // Every frame was waiting before the first step: each channel's frames go out together, in order.
    QByteArray expected;
    for (const QByteArray &bytes : qAsConst(perChannel))
        expected += bytes;

    const QByteArray received = receive(pair.peer, expected.size());
    QCOMPARE(received.size(), expected.size());
    int firstDifference = 0;
    while (firstDifference < expected.size() && received.at(firstDifference) == expected.at(firstDifference))
        ++firstDifference;
    QCOMPARE(firstDifference, expected.size());
    QTest::qWait(50);
    QCOMPARE(pair.peer->bytesAvailable(), qint64(0));
}

void tst_Socket::closedConnectionLosesWaitingFramesForGood()
{
    LocalPair pair;
    QVERIFY(pair.open());
    const Frame frame = topicFrame(3, 'x');
    publishFromAnotherThread([&] { pair.socket.publishTopic(3, frame.header, QByteArray(), frame.value, true); });
    pair.socket.closeSocket();

    // The next connection of the same socket must not receive what was queued for the old one.
    QLocalSocket *peer = connectLocal(pair.socket, pair.server);
    QVERIFY(peer);
    const Frame fresh = topicFrame(4, 'y');
    pair.socket.publishTopic(4, fresh.header, QByteArray(), fresh.value, true);
    QCOMPARE(readExactly(peer, fresh.bytes().size()), fresh.bytes());
    QTest::qWait(50);
    QCOMPARE(peer->bytesAvailable(), qint64(0));
}

void tst_Socket::blockedConnectionIsClosedAfterTimeout_data()
{
    QTest::addColumn<bool>("frameBehind");
    // Written in one step, the large value alone leaves nothing queued that would look at the clock again.
    QTest::newRow("a large value alone") << false;
    QTest::newRow("a large value and one behind it") << true;
}

void tst_Socket::blockedConnectionIsClosedAfterTimeout()
{
    QFETCH(bool, frameBehind);
    tiv::rpc::Server::sendFailSocketTimeout = 300;
    LocalPair pair;
    QVERIFY(pair.open());
    QSignalSpy lost(&pair.socket, &Socket::disconnected);

    // The peer reads nothing: a large value fills every buffer.
    const Frame big = topicFrame(1, 'b', 32 * 1024 * 1024);
    pair.socket.publishTopic(1, big.header, QByteArray(), big.value, true);
    if (frameBehind) {
        const Frame next = topicFrame(2, 'n');
        pair.socket.publishTopic(2, next.header, QByteArray(), next.value, true);
    }

    QVERIFY(lost.wait(10000));
    QCOMPARE(pair.socket.state(), QAbstractSocket::UnconnectedState);

    // Nothing of the waiting frames is written later, not even on a connection adopted afterwards.
    QLocalSocket *peer = connectLocal(pair.socket, pair.server);
    QVERIFY(peer);
    QTest::qWait(200);
    QCOMPARE(peer->bytesAvailable(), qint64(0));
}

void tst_Socket::slowButProgressingConnectionStaysOpen()
{
    tiv::rpc::Server::sendFailSocketTimeout = 300;
    LocalPair pair;
    QVERIFY(pair.open());
    QSignalSpy lost(&pair.socket, &Socket::disconnected);

    const Frame big = topicFrame(1, 'b', 4 * 1024 * 1024);
    pair.socket.publishTopic(1, big.header, QByteArray(), big.value, true);
    const Frame next = topicFrame(2, 'n');
    pair.socket.publishTopic(2, next.header, QByteArray(), next.value, true);

    // The peer drains slowly, well beyond the time-out in total, but it always makes progress.
    const int total = big.bytes().size() + next.bytes().size();
    QByteArray received;
    QTimer reader;
    connect(&reader, &QTimer::timeout, [&] { received += pair.peer->read(256 * 1024); });
    reader.start(60);
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), total, 60000);
    QCOMPARE(lost.count(), 0);
    QCOMPARE(received.right(next.bytes().size()), next.bytes());
}

QTEST_GUILESS_MAIN(tst_Socket)
#include "tst_socket.moc"
