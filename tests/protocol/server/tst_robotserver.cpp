/*
 * Exercises the robot protocol server from the client's side. A raw TCP socket reads the greeting
 * and the XML configuration frame and sorts the declared topics into counts, names, ids and
 * shared-memory keys, which the tests compare with fixed expectations. A real protocol client then
 * connects and calls the process functions, once on a server without hooks and once on a subclass
 * whose hooks return recognisable values. Stored sizes must be read before init() declares the
 * shared-memory topics, so the test of bad sizes does both in its set-up callback.
 */
#include <QtTest>

#include "serverfixture.h"

#include <QDomDocument>
#include <QSettings>
#include <QSharedMemory>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>

using namespace servertest;

namespace {

/// The topics of a configuration document by kind: main items only (their "__" twins are counted apart).
struct ConfigurationCounts
{
    // Counts main items only, so plain, permanent and enqueued add up to this number as long as no
    // topic is both permanent and enqueued.
    int topics = 0;
    int plain = 0;
    int permanent = 0;
    int enqueued = 0;
    QStringList serverOnly;
    int infoTwins = 0;
    QStringList names;
    // A topic without a segment has no entry, so value() gives an empty string for it.
    QMap<QString, QString> sharedMemKeys; ///< by topic name, for the topics that have a segment
    // QMap keeps its keys sorted, so values() yields the names by ascending numeric id, whatever
    // their order in the document.
    QMap<uint, QString> namesById;
};

/// Greets the server as a raw client and reads its greeting line and configuration frame.
bool readConfiguration(quint16 port, QByteArray *greeting, ConfigurationCounts *counts)
{
    // The exchange is: connect, send the handshake text, read a line ending in "\n\r", then a
    // frame of one zero byte, a 32-bit little-endian length and that many bytes of XML. A timeout
    // or a malformed part returns false, and the out parameters may then be partly filled.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(10000))
        return false;
    socket.write("TIV_RPC_counter");
    QByteArray bytes;
    // TCP may split the data anywhere, so this keeps appending to the shared buffer until it holds
    // at least the given number of bytes. Sizes count from the buffer's start, which is the
    // frame's start once the greeting has been removed.
    const auto arrived = [&](int size) {
        return QTest::qWaitFor(
            [&] {
                bytes += socket.readAll();
                return bytes.size() >= size;
            },
            10000);
    };
    if (!QTest::qWaitFor([&] { bytes += socket.readAll(); return bytes.contains("\n\r"); }, 10000))
        return false;
    // The 2 takes in both terminator characters: for "Hi\n\r" the index is 2, so lineEnd is 4 and
    // the greeting keeps its line end.
    const int lineEnd = bytes.indexOf("\n\r") + 2;
    *greeting = bytes.left(lineEnd);
    // Only the greeting goes; the start of the frame may have arrived in the same read and must
    // stay in the buffer.
    bytes.remove(0, lineEnd);
    // The five header bytes must be complete before the length can be read from offsets 1 to 4.
    if (!arrived(5) || bytes.at(0) != 0)
        return false;
    // The header bytes 00 2C 01 00 00 give a length of 300, so the next wait is for 305 bytes in
    // all.
    const int length = int(qFromLittleEndian<quint32>(bytes.constData() + 1));
    if (!arrived(5 + length))
        return false;

    QDomDocument document;
    if (!document.setContent(bytes.mid(5, length)))
        return false;
    const QDomNodeList items = document.documentElement().elementsByTagName(QStringLiteral("item"));
    for (int i = 0; i < items.size(); ++i) {
        const QDomElement item = items.at(i).toElement();
        const QString name = item.attribute(QStringLiteral("name"));
        // This test has to come before the one for "__", because "__info" contains "__" too and
        // the info twins would otherwise be skipped uncounted.
        if (name.endsWith(QLatin1String("__info"))) {
            ++counts->infoTwins;
            continue;
        }
        if (name.contains(QLatin1String("__")))
            continue;
        ++counts->topics;
        counts->names << name;
        // An id that is missing or not a number becomes 0, and a repeated id replaces the earlier
        // name, so namesById can be smaller than names.
        counts->namesById.insert(item.attribute(QStringLiteral("id")).toUInt(), name);
        if (item.hasAttribute(QStringLiteral("sharedMemKey")))
            counts->sharedMemKeys.insert(name, item.attribute(QStringLiteral("sharedMemKey")));
        // A missing attribute reads as an empty string and therefore counts as false.
        const bool permanent = item.attribute(QStringLiteral("permanent")) == QLatin1String("true");
        const bool enqueued = item.attribute(QStringLiteral("enqueued")) == QLatin1String("true");
        // The flags are added as 0 or 1. A topic with both flags would raise both counters and
        // leave plain alone.
        counts->permanent += permanent;
        counts->enqueued += enqueued;
        counts->plain += !permanent && !enqueued;
        if (item.attribute(QStringLiteral("serveronly")) == QLatin1String("true"))
            counts->serverOnly << name;
    }
    return true;
}

tiv::korvella::rpc::ProcessStatus status(int a, int b, int c, int d, int e)
{
    tiv::korvella::rpc::ProcessStatus s;
    s.number1 = a;
    s.number2 = b;
    s.number3 = c;
    s.number4 = d;
    s.number5 = e;
    return s;
}

/// A robot-side program's server that runs (pretends to run) processes through the hooks.
class ProcessServer : public Server
{
public:
    int launchProcess(const QString &command, const QStringList &arguments, const QString &workingDirectory) override
    {
        // Joins the three arguments with separators, so one string comparison shows that they
        // arrived complete and in their places.
        launched = command + QLatin1Char('|') + arguments.join(QLatin1Char(',')) + QLatin1Char('|') + workingDirectory;
        return 4711;
    }
    // Terminate adds 1 and kill adds 2, so a call that reached the wrong hook would give a
    // different answer.
    int terminateProcess(int pid) override { return pid + 1; }
    int killProcess(int pid) override { return pid + 2; }
    QVector<int> getProcessIds() override { return {4711, 4712}; }
    // The pid comes back as the first number, which shows that the argument reached the hook.
    tiv::korvella::rpc::ProcessStatus getProcessStatus(int pid) override { return status(pid, 1, 2, 3, 4); }

    // Holds the last launch only; a further call overwrites it.
    QString launched;
};

} // namespace

// The robot protocol server as a client meets it: greeting, declared topics and remote functions.
class tst_RobotServer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void clientAcceptsGreetingAndConfiguration();
    void configurationBeforeAndAfterInit_data();
    void configurationBeforeAndAfterInit();
    void badStoredSharedMemorySizesDoNotBreakInit_data();
    void badStoredSharedMemorySizesDoNotBreakInit();
    void sharedMemoryTopicsInTheirDeclarationOrder();

    void processFunctionsWithoutHooksAnswerDefaults();
    void processFunctionsHandOverToTheHooks();
};

void tst_RobotServer::initTestCase()
{
    registerSignalTypes();
}

void tst_RobotServer::clientAcceptsGreetingAndConfiguration()
{
    PeerServer host(PeerServer::SetUp(), PeerServer::Topics::ConstructorOnly);
    QByteArray greeting;
    ConfigurationCounts counts;
    QVERIFY(readConfiguration(host.port(), &greeting, &counts));
    QVERIFY2(greeting.startsWith("Korvella RPC Server"), greeting.constData());

    // A second connection, this time by the real client, which checks the greeting and
    // configuration by its own rules instead of those of readConfiguration().
    const auto client = connectedClient(host.address());
    QVERIFY2(client, "the protocol client did not accept the server");
    QVERIFY(client->isConnected());
}

void tst_RobotServer::configurationBeforeAndAfterInit_data()
{
    QTest::addColumn<bool>("init");
    QTest::addColumn<int>("topics");
    QTest::addColumn<int>("plain");

    // 118 plain, 93 permanent and 28 enqueued topics make 239, so no topic is both permanent and
    // enqueued.
    QTest::newRow("constructed") << false << 239 << 118;
    // The twenty shared-memory topics are plain ones.
    QTest::newRow("after init") << true << 259 << 138;
}

void tst_RobotServer::configurationBeforeAndAfterInit()
{
    QFETCH(bool, init);
    QFETCH(int, topics);
    QFETCH(int, plain);

    PeerServer host(PeerServer::SetUp(), init ? PeerServer::Topics::All : PeerServer::Topics::ConstructorOnly);
    QByteArray greeting;
    ConfigurationCounts counts;
    QVERIFY(readConfiguration(host.port(), &greeting, &counts));
    QCOMPARE(counts.topics, topics);
    // Each main topic is expected to bring one "__info" twin, so the two counts have to agree.
    QCOMPARE(counts.infoTwins, topics);
    QCOMPARE(counts.plain, plain);
    // These two figures are the same in both rows, because what init() adds is neither permanent
    // nor enqueued.
    QCOMPARE(counts.permanent, 93);
    QCOMPARE(counts.enqueued, 28);
    // Sorted first, so that the comparison does not depend on the order of the items in the
    // document.
    counts.serverOnly.sort();
    QCOMPARE(counts.serverOnly, QStringList({"tiv_korvella_rpc_clients_connected", "tiv_korvella_rpc_current_controller",
                                             "tiv_korvella_rpc_parameters"}));
    QCOMPARE(counts.names.contains("tiv_korvella_rpc_image0"), init);
    QCOMPARE(counts.names.contains("tiv_korvella_rpc_kinect3_video"), init);
    QVERIFY(!counts.names.contains("tiv_korvella_rpc_charger0_get_version"));
}

void tst_RobotServer::badStoredSharedMemorySizesDoNotBreakInit_data()
{
    QTest::addColumn<QString>("size");
    QTest::addColumn<int>("segmentSize"); // 0: the topic has no segment

    // 268435456 bytes, the size that a larger stored value is cut down to.
    const int largest = 256 * 1024 * 1024;
    QTest::newRow("largest int") << "2147483647" << largest;
    // Does not fit into a 32-bit int, yet has to end at the same limit as the row above rather
    // than count as unreadable.
    QTest::newRow("beyond int") << "99999999999" << largest;
    // A negative or unreadable size leaves the topic declared but without a segment.
    QTest::newRow("negative") << "-4096" << 0;
    QTest::newRow("no number") << "lots" << 0;
}

void tst_RobotServer::badStoredSharedMemorySizesDoNotBreakInit()
{
    QFETCH(QString, size);
    QFETCH(int, segmentSize);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString defaults = folder.filePath("default.ini");
    const QString user = folder.filePath("user.ini");
    {
        // The block ends the life of the QSettings object, whose destructor writes the entries to
        // disk before the server reads the file. The default file is never created here.
        QSettings file(user, QSettings::IniFormat);
        file.setValue("SHM/image0", size);
        file.setValue("SHM/scan3", size);
        file.setValue("SHM/kinect1_depth", size);
    }

    PeerServer host(
        [&](Server &server) {
            // The order matters: init() can only use the stored sizes if they have been read by
            // then. The callback calls init() itself, hence ConstructorOnly below.
            server.readParameters(defaults, user);
            server.init();
        },
        PeerServer::Topics::ConstructorOnly);
    QByteArray greeting;
    ConfigurationCounts counts;
    QVERIFY(readConfiguration(host.port(), &greeting, &counts));
    // The count is the full 259 in all rows, so a topic without a segment is still declared.
    QCOMPARE(counts.topics, 259);
    QVERIFY(connectedClient(host.address()));

    // The stored size is taken as far as it can be, i.e. clamped, not dropped.
    for (const char *topic : {"tiv_korvella_rpc_image0", "tiv_korvella_rpc_scan3", "tiv_korvella_rpc_kinect1_depth"}) {
        const QString key = counts.sharedMemKeys.value(QLatin1String(topic));
        // A key must be present exactly when a segment is expected. For "-4096" both sides are
        // false, and the loop goes on to the next topic without attaching.
        QCOMPARE(!key.isEmpty(), segmentSize > 0);
        if (key.isEmpty())
            continue;
        QSharedMemory segment(key);
        // Attaching by the published key proves that the segment really exists, not just that a
        // key was announced.
        QVERIFY2(segment.attach(QSharedMemory::ReadOnly), qPrintable(segment.errorString()));
        // An exact comparison works because 256 MiB is a whole number of memory pages, so rounding
        // up to pages does not change it.
        QCOMPARE(segment.size(), segmentSize);
    }
}

void tst_RobotServer::sharedMemoryTopicsInTheirDeclarationOrder()
{
    PeerServer host;
    QByteArray greeting;
    ConfigurationCounts counts;
    QVERIFY(readConfiguration(host.port(), &greeting, &counts));
    // Note that all four depth topics come before the four video topics; they are not grouped by
    // device.
    const QStringList expected{
        "tiv_korvella_rpc_image0",          "tiv_korvella_rpc_image1",          "tiv_korvella_rpc_image2",
        "tiv_korvella_rpc_image3",          "tiv_korvella_rpc_scan0",           "tiv_korvella_rpc_scan1",
        "tiv_korvella_rpc_scan2",           "tiv_korvella_rpc_scan3",           "tiv_korvella_rpc_custom_message0",
        "tiv_korvella_rpc_custom_message1", "tiv_korvella_rpc_custom_message2", "tiv_korvella_rpc_custom_message3",
        "tiv_korvella_rpc_kinect0_depth",   "tiv_korvella_rpc_kinect1_depth",   "tiv_korvella_rpc_kinect2_depth",
        "tiv_korvella_rpc_kinect3_depth",   "tiv_korvella_rpc_kinect0_video",   "tiv_korvella_rpc_kinect1_video",
        "tiv_korvella_rpc_kinect2_video",   "tiv_korvella_rpc_kinect3_video"};
    // Declared by init(), after every topic of the constructor: the last twenty channel ids, in this order.
    const QStringList byId = counts.namesById.values();
    // With 259 topics the slice starts at index 239 and holds the last twenty names.
    QCOMPARE(byId.mid(byId.size() - expected.size()), expected);
}

void tst_RobotServer::processFunctionsWithoutHooksAnswerDefaults()
{
    using namespace tiv::rpc::serialization;
    PeerServer host;
    const auto client = connectedClient(host.address());
    QVERIFY(client);

    // Only the command is set; the arguments and the working directory keep the values that
    // create() gave them.
    const auto launch = QSharedPointer<tiv_korvella_rpc_process_launch_t>::create();
    launch->command->value = QStringLiteral("/bin/true");
    QCOMPARE(remoteCall<Primitive<int>>(*client, "tiv_korvella_rpc_process_launch", launch).value, -1);
    // The pid 12 is arbitrary: without a hook the answer is -1 whatever process has that number.
    QCOMPARE(remoteCall<Primitive<int>>(*client, "tiv_korvella_rpc_process_kill",
                                        QSharedPointer<Primitive<int>>::create(12)).value, -1);
    QCOMPARE(remoteCall<Primitive<int>>(*client, "tiv_korvella_rpc_process_terminate",
                                        QSharedPointer<Primitive<int>>::create(12)).value, -1);
    QCOMPARE(remoteCall<Primitive<QVector<int>>>(*client, "tiv_korvella_rpc_process_getids", Serializable::empty).value,
             QVector<int>());
    // The second number defaults to 0 while the other four are -1.
    QCOMPARE(remoteCall<Primitive<tiv::korvella::rpc::ProcessStatus>>(*client, "tiv_korvella_rpc_process_getstatus",
                                                                     QSharedPointer<Primitive<int>>::create(12)).value,
             status(-1, 0, -1, -1, -1));
}

void tst_RobotServer::processFunctionsHandOverToTheHooks()
{
    using namespace tiv::rpc::serialization;
    // Set by the factory lambda below, so that the test can look at the subclass's own field
    // later; the test does not delete the object.
    ProcessServer *server = nullptr;
    PeerServer host(PeerServer::SetUp(), PeerServer::Topics::All, [&] { return server = new ProcessServer; });
    const auto client = connectedClient(host.address());
    QVERIFY(client);

    const auto launch = QSharedPointer<tiv_korvella_rpc_process_launch_t>::create();
    launch->command->value = QStringLiteral("scan");
    // The second argument contains a space and must arrive as one argument, not be split in two.
    launch->arguments->value = QStringList{"-a", "b c"};
    launch->workingDirectory->value = QStringLiteral("/var/robot");
    QCOMPARE(remoteCall<Primitive<int>>(*client, "tiv_korvella_rpc_process_launch", launch).value, 4711);
    // The field is read inside host.call(), as other accesses to a hosted server are, rather than
    // directly through the pointer.
    QCOMPARE(host.call([&](Server &) { return server->launched; }), QStringLiteral("scan|-a,b c|/var/robot"));
    QCOMPARE(remoteCall<Primitive<int>>(*client, "tiv_korvella_rpc_process_terminate",
                                        QSharedPointer<Primitive<int>>::create(10)).value, 11);
    QCOMPARE(remoteCall<Primitive<int>>(*client, "tiv_korvella_rpc_process_kill",
                                        QSharedPointer<Primitive<int>>::create(10)).value, 12);
    QCOMPARE(remoteCall<Primitive<QVector<int>>>(*client, "tiv_korvella_rpc_process_getids", Serializable::empty).value,
             QVector<int>({4711, 4712}));
    // The pid 9 returns as the first number, followed by the hook's constants 1 to 4.
    QCOMPARE(remoteCall<Primitive<tiv::korvella::rpc::ProcessStatus>>(*client, "tiv_korvella_rpc_process_getstatus",
                                                                     QSharedPointer<Primitive<int>>::create(9)).value,
             status(9, 1, 2, 3, 4));
}

// Runs the test with a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_RobotServer)
#include "tst_robotserver.moc"
