#include <QtTest>

#include "faultpeers.h"
#include "server/rawclient.h"

using namespace faultpeers;

namespace {

constexpr int waitMs = 30000;
constexpr quint32 announcedBodyLength = 64u * 1024u * 1024u;
constexpr int sentBodyLength = 32 * 1024 * 1024;
// Room for what the server allocates besides the half frame (answers, thread stacks, the allocator's slack).
constexpr double slackBytes = 8.0 * 1024 * 1024;

bool flushed(rawclient::RawClient &client)
{
    return QTest::qWaitFor([&] { return client.device()->bytesToWrite() == 0; }, waitMs);
}

void drop(rawclient::RawClient &client)
{
    if (auto *tcp = qobject_cast<QTcpSocket *>(client.device()))
        tcp->abort();
    else
        static_cast<QLocalSocket *>(client.device())->abort();
}

} // namespace

Q_DECLARE_METATYPE(faultpeers::Transport)

// A client disappears in the middle of a large frame: the server holds the part that arrived while it waits
// for the rest, serves its other clients meanwhile, and frees that memory when the connection is gone.
class tst_FaultsMidframe : public QObject
{
    Q_OBJECT
private slots:
    void clientDisappearsInTheMiddleOfALargeFrame_data();
    void clientDisappearsInTheMiddleOfALargeFrame();
};

void tst_FaultsMidframe::clientDisappearsInTheMiddleOfALargeFrame_data()
{
    QTest::addColumn<Transport>("transport");
    QTest::addColumn<quint8>("frameType");
    QTest::newRow("tcp, topic") << Transport::Tcp << quint8(3);
    QTest::newRow("tcp, request") << Transport::Tcp << quint8(1);
    QTest::newRow("local socket, topic") << Transport::Local << quint8(3);
}

void tst_FaultsMidframe::clientDisappearsInTheMiddleOfALargeFrame()
{
    QFETCH(Transport, transport);
    QFETCH(quint8, frameType);

    ServerProcess server;
    QVERIFY(server.start());
    auto other = newClient(transport, server.port(), QStringLiteral("other"));
    SequenceRecorder received;
    other->registerTopicListener(QStringLiteral("values"), received.listener());
    QVERIFY(connectClient(*other));
    QVERIFY(echoes(*other, "settled"));
    const double baseline = heapOf(*other);
    QVERIFY(baseline > 0);

    std::unique_ptr<rawclient::RawClient> leaving = transport == Transport::Tcp
        ? rawclient::RawClient::tcp(server.port())
        : rawclient::RawClient::local(QStringLiteral("__TIV__RPC__%1__").arg(server.port()));
    QVERIFY(leaving);
    QVERIFY(!leaving->greet("leaving").isEmpty());
    QByteArray header(1, char(frameType));
    header += rawclient::le32(announcedBodyLength);
    // A topic body opens with its channel and an info length that fits, or it is refused at once.
    const QByteArray opening = frameType == 3 ? rawclient::le32(0x5A5A5A5Au) + rawclient::le32(0) : QByteArray();
    leaving->write(header + opening + QByteArray(sentBodyLength - opening.size(), '\x5A'));
    QVERIFY(flushed(*leaving));

    // The server holds the half frame, and serves the others meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(heapOf(*other) > baseline + sentBodyLength / 2, waitMs);
    other->publishTopic(QStringLiteral("values"), value(0, 1, 0));
    QTRY_VERIFY_WITH_TIMEOUT(received.complete(1, 1, 1), waitMs);

    drop(*leaving);
    QTRY_VERIFY_WITH_TIMEOUT(heapOf(*other) < baseline + slackBytes, waitMs);
    QVERIFY(echoes(*other, "still served"));
    other->publishTopic(QStringLiteral("values"), value(0, 1, 1));
    QTRY_VERIFY_WITH_TIMEOUT(received.complete(1, 1, 2), waitMs);
    QVERIFY2(received.faults.isEmpty(), qPrintable(received.faults.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(tst_FaultsMidframe)
#include "tst_faults_midframe.moc"
