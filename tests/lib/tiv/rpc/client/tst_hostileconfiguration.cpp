#include <QtTest>

#include "tivtest_bytes.h"
#include "tivtest_configurationtext.h"
#include "tivtest_processmemory.h"
#include "tivtest_rawpeer.h"

#include "tiv/rpc/tiv_rpc_Client.h"
#include "tiv/rpc/tiv_rpc_TopicListener.h"
#include "tiv/rpc/tiv_rpc_serialization_Primitive.h"

#include <QtEndian>

#include <memory>

using tiv::rpc::Client;
using tivtest::RawPeer;

namespace {

constexpr int waitMs = 30000;
constexpr qint64 MiB = 1024 * 1024;
const QByteArray clientName = "visitor";
const QByteArray serverGreeting = "TIV RPC Server 100\n\r";

// Greeting and configuration frame (type 0, little-endian body length, the text) as a server sends them.
QByteArray greetingAndConfiguration(const QByteArray &text)
{
    QByteArray length(4, '\0');
    qToLittleEndian(quint32(text.size()), length.data());
    return serverGreeting + tivtest::hex("00") + length + text;
}

std::unique_ptr<Client> clientOf(const RawPeer &peer)
{
    std::unique_ptr<Client> client(new Client);
    client->setName(QString::fromLatin1(clientName));
    client->setLocalIPCEnabled(false);
    client->setAddress(peer.address());
    return client;
}

struct Ignore
{
    void onValue(const tiv::rpc::serialization::Primitive<int> &, const tiv::rpc::ClientInfo &, tiv::rpc::ErrorCode) {}
};

} // namespace

// A server that sends a configuration far beyond what the format holds: nested deeper than items in a root, or
// holding very many items. The client neither crashes nor stops its engine on the first; the second connects.
class tst_HostileConfiguration : public QObject
{
    Q_OBJECT
private slots:
    void deepNestingIsABadConfiguration_data();
    void deepNestingIsABadConfiguration();
    void manyItemsConnect();
};

void tst_HostileConfiguration::deepNestingIsABadConfiguration_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("items nested 100 000 deep") << tivtest::nestedItemsConfiguration(100000);
    QTest::newRow("elements nested 100 000 deep inside an item")
        << QByteArray("<configuration><item id=\"0\" name=\"a\">") + QByteArray("<x>").repeated(100000)
               + QByteArray("</x>").repeated(100000) + "</item></configuration>";
    QTest::newRow("items nested 100 000 deep, never closed")
        << QByteArray("<configuration>") + QByteArray("<item id=\"0\" name=\"a\">").repeated(100000);
}

void tst_HostileConfiguration::deepNestingIsABadConfiguration()
{
    QFETCH(QByteArray, text);
    RawPeer hostile;
    hostile.setReply(clientName, greetingAndConfiguration(text));
    auto client = clientOf(hostile);
    QSignalSpy connected(client.get(), &Client::connected);
    QSignalSpy disconnected(client.get(), &Client::disconnected);
    QSignalSpy log(client.get(), &Client::log);

    client->connectToServer(2000);
    // Refused as a bad configuration is; the engine goes on to its connect time-out, which ends the attempt.
    QVERIFY(disconnected.wait(waitMs));
    QCOMPARE(connected.count(), 0);
    bool reported = false;
    for (const QList<QVariant> &line : qAsConst(log))
        reported = reported || (line.at(0).toString() == "Client error decoding configuration" && line.at(1).toInt() == 0);
    QVERIFY2(reported, "no level-0 line about the configuration");
    // A time-out after the transport came up reports twice: the time-out, then the closed connection.
    QTRY_COMPARE_WITH_TIMEOUT(disconnected.count(), 2, waitMs);

    // The same engine connects to a well-behaved server afterwards.
    RawPeer wellBehaved;
    wellBehaved.setReply(clientName, greetingAndConfiguration("<configuration>\n <item id=\"0\" name=\"a\"/>\n</configuration>\n"));
    client->setAddress(wellBehaved.address());
    client->connectToServer(waitMs);
    QVERIFY(connected.wait(waitMs));
    QVERIFY(client->isConnected());
}

void tst_HostileConfiguration::manyItemsConnect()
{
    const int count = 100000;
    const QByteArray text = tivtest::manyItemsConfiguration(count);
    RawPeer server;
    server.setReply(clientName, greetingAndConfiguration(text));
    auto client = clientOf(server);
    QSignalSpy connected(client.get(), &Client::connected);
    const bool peakReset = tivtest::resetPeakMemory();
    const qint64 before = tivtest::processMemory(getpid(), "VmRSS");

    client->connectToServer(waitMs);
    QVERIFY(connected.wait(waitMs));

    // Every item is known by name: a listener of the last one subscribes to its channel.
    Ignore ignore;
    client->registerTopicListener(
        QStringLiteral("t%1").arg(count - 1),
        QSharedPointer<tiv::rpc::detail::TopicListener<Ignore, tiv::rpc::serialization::Primitive<int>>>::create(
            &ignore, &Ignore::onValue));
    const QByteArray subscription = tivtest::hex("04 04 00 00 00 00 01 86 9F"); // channel 99999, big-endian
    QVERIFY(server.waitForFrames(subscription.size(), waitMs));
    QVERIFY2(server.frames().contains(subscription), server.frames().toHex(' ').constData());

    // Memory grows with the items kept, a few times the text's 4 MB, not with a document tree of it.
    if (!peakReset)
        QSKIP("the system does not let the test reset its peak memory");
    const qint64 peak = tivtest::processMemory(getpid(), "VmHWM");
    QVERIFY2(peak - before < 96 * MiB, qPrintable(QStringLiteral("%1 MiB").arg((peak - before) / MiB)));
}

QTEST_GUILESS_MAIN(tst_HostileConfiguration)
#include "tst_hostileconfiguration.moc"
