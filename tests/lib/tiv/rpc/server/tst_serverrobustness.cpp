/*
 * Feeds malformed frames, impossible element counts and floods of subscriptions to a Server over
 * raw sockets. init builds a new server per test with topic "v" and function "twice", both bound
 * to m_recorder, and starts listening after they are registered. The tests then look from several
 * sides: what the recorder got, what a well-behaved second client still receives, what was logged
 * and whether connections close. Values travel big-endian inside the payload, while frame lengths
 * are little-endian.
 */
#include <QtTest>

#include "serverfixture.h"

using namespace rawclient;
using tiv::rpc::ClientInfo;
using tiv::rpc::ErrorCode;
using tiv::rpc::serialization::Primitive;
using tivtest::hex;

namespace {
using IntVector = Primitive<QVector<int>>;

// Receives the server's callbacks. sizes and codes grow together, one entry per delivery, so equal
// indexes describe the same delivery, failed ones included.
class VectorRecorder
{
public:
    void onValue(const IntVector &value, const ClientInfo &, ErrorCode code)
    {
        sizes.append(value.value.size());
        codes.append(code);
    }
    void twice(const IntVector &param, IntVector &result, const ClientInfo &)
    {
        // QVector's + concatenates, so {1} gives {1, 1} and not {2}.
        result.value = param.value + param.value;
    }
    QList<int> sizes;
    QList<ErrorCode> codes;
};
} // namespace

// Bad input from one peer costs that peer its own connection at most; the others and the server go on.
// Closing the server while clients are busy subscribing does not hang.
class tst_ServerRobustness : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<tiv::rpc::Server> m_server;
    VectorRecorder m_recorder;

    std::unique_ptr<RawClient> connectedClient() { return greetedClient(m_server->serverPort()); }

    bool subscribe(RawClient &client, quint32 channel) { return rawclient::subscribe(*m_server, client, channel); }

private slots:
    void init()
    {
        // No server exists at this point, since cleanup() has destroyed the last one, so no
        // listener can write to the recorder while it is replaced.
        m_recorder = VectorRecorder();
        m_server.reset(new tiv::rpc::Server);
        m_server->setPort(0);
        m_server->addTopic(QStringLiteral("v"));
        m_server->registerTopicListener(
            QStringLiteral("v"),
            QSharedPointer<tiv::rpc::detail::TopicListener<VectorRecorder, IntVector>>::create(&m_recorder,
                                                                                               &VectorRecorder::onValue));
        m_server->registerFunction(
            QStringLiteral("twice"),
            QSharedPointer<tiv::rpc::detail::RPCFunction<VectorRecorder, IntVector, IntVector>>::create(
                &m_recorder, &VectorRecorder::twice));
        QVERIFY(m_server->listen(true));
    }

    // The server's listener and function hold a raw pointer to m_recorder, so the server has to go
    // before the recorder does.
    void cleanup() { m_server.reset(); }

    void badFrameClosesOnlyItsConnection_data()
    {
        QTest::addColumn<QByteArray>("frame");
        // A frame is a type byte, a little-endian 32-bit length and the body. "01 01 00 00 10"
        // therefore claims 0x10000001 bytes, 256 MiB plus one. In the last row the body has 12
        // bytes: 4 for the channel, 4 for an info length of 5, and 4 left, one too few for that
        // info.
        QTest::newRow("length of 2^32 - 1") << hex("01 FF FF FF FF");
        QTest::newRow("length of 2^31") << hex("03 00 00 00 80");
        QTest::newRow("length above the maximum") << hex("01 01 00 00 10");
        QTest::newRow("topic body shorter than 8") << hex("03 04 00 00 00  00 00 00 00");
        QTest::newRow("publisher info past the body") << hex("03 0C 00 00 00  00 00 00 00  05 00 00 00  00 00 00 07");
    }

    void badFrameClosesOnlyItsConnection()
    {
        QFETCH(QByteArray, frame);
        // The spy has to exist before the bad frame is sent, or the log line could be missed.
        QSignalSpy log(m_server.get(), &tiv::rpc::Server::log);
        auto good = connectedClient();
        auto bad = connectedClient();
        QVERIFY(good && bad);
        QVERIFY(subscribe(*good, 0));
        bad->write(frame);
        QVERIFY(bad->waitClosed());
        // Polls, as the line may arrive after the socket has closed, and accepts a match anywhere,
        // as other lines may have been logged too.
        QTRY_VERIFY(std::any_of(log.cbegin(), log.cend(), [](const QList<QVariant> &line) {
            return line.at(1).toInt() == 0;
        }));

        m_server->publishTopic(QStringLiteral("v"), QSharedPointer<const IntVector>::create(QVector<int>{1}));
        // The vector {1} is a big-endian count of 1 followed by the element 1; the good client
        // gets it after the other connection was cut.
        QCOMPARE(good->takeFrame(), topicFrame(0, serverInfo(), hex("00 00 00 01  00 00 00 01")));
        QVERIFY(m_server->isListening());
    }

    void giantCountInTopicValue()
    {
        auto client = connectedClient();
        QVERIFY(client);
        // A vector claiming 0x7FFFFFFF elements in 8 bytes.
        client->write(hex("03 10 00 00 00  00 00 00 00  00 00 00 00  7F FF FF FF  00 00 00 01"));
        // The frame itself is well formed, so the failure reaches the listener as an error code
        // with an empty vector, and the later subscribe shows that the connection stays usable.
        QTRY_COMPARE(m_recorder.codes, QList<ErrorCode>{tiv::rpc::WrongDataFormat});
        QCOMPARE(m_recorder.sizes, QList<int>{0});
        QVERIFY(subscribe(*client, 0));
    }

    void giantCountInCallParameter()
    {
        auto client = connectedClient();
        QVERIFY(client);
        // The be32(8) counts the eight parameter bytes, which claim 0x7FFFFFFF elements but carry
        // one. The be32(4) before it comes back after the name in the answer, so the caller gets a
        // reply and not a closed connection.
        const QByteArray body = utf16("twice") + be32(4) + be32(8) + hex("7F FF FF FF  00 00 00 01");
        client->write(hex("01") + le32(quint32(body.size())) + body);
        const QByteArray answer = utf16("twice") + be32(4) + hex("00 07  FF FF FF FF");
        QCOMPARE(client->takeFrame(), hex("02") + le32(quint32(answer.size())) + answer);
    }

    void closingWhileClientsSubscribe()
    {
        for (int i = 0; i < 50; ++i)
            m_server->addTopic(QStringLiteral("t%1").arg(i));
        std::vector<std::unique_ptr<RawClient>> clients;
        QByteArray churn;
        // 200 rounds of 50 channels with 3 frames make 30000 frames per client, enough for work to
        // be pending when the server closes. The channel with the high bit is never unregistered,
        // so subscriptions are left over as well.
        for (int round = 0; round < 200; ++round) {
            for (quint32 channel = 0; channel < 50; ++channel)
                churn += registerChannel(channel) + registerChannel(channel | 0x80000000u) + unregisterChannel(channel);
        }
        for (int i = 0; i < 10; ++i) {
            clients.push_back(connectedClient());
            QVERIFY(clients.back());
            clients.back()->write(churn);
        }
        // Subscriber sets and their publications keep the connection threads busy meanwhile.
        m_server->close(true);
        QVERIFY(!m_server->isListening());
        for (auto &client : clients)
            QVERIFY(client->waitClosed());

        // Ending the engine drops its live connections in the rebuild instead.
        QVERIFY(m_server->listen(true));
        // The first ten clients are closed already; dropping them makes the second half start with
        // fresh connections.
        clients.clear();
        for (int i = 0; i < 10; ++i) {
            clients.push_back(connectedClient());
            QVERIFY(clients.back());
            clients.back()->write(churn);
        }
        m_server->exit();
        // The clients stay alive in the vector until here, so a closed connection is the server's
        // doing and not the result of a client being destroyed.
        for (auto &client : clients)
            QVERIFY(client->waitClosed());
    }
};

QTEST_GUILESS_MAIN(tst_ServerRobustness)
#include "tst_serverrobustness.moc"
