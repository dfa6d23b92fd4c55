/*
 * Compares the topic table in TopicCatalogue with fixed expectations: how many topics of each kind
 * and payload family there are, and how single topics are named, published and backed by shared
 * memory. clientTopics picks the part of the table that clients subscribe to, and topic looks up
 * one entry by its short name. The counts are written out as numbers, so adding or removing a
 * topic usually means changing several of them together. The last test also creates payloads and
 * compares the type name that structures write with the listed one.
 */
#include <QtTest>

#include "tiv_korvella_rpc_TopicCatalogue.h"

using tiv::korvella::rpc::TopicCatalogue;
using tiv::korvella::rpc::TopicInfo;

namespace {

// Payload types are listed as full C++ names. This prefix tells the library's own payloads from
// message structures.
const QString serialization = QStringLiteral("tiv::rpc::serialization::");

// Returns copies of the entries, in table order.
QVector<TopicInfo> clientTopics()
{
    QVector<TopicInfo> topics;
    for (const TopicInfo &topic : TopicCatalogue::topics()) {
        if (topic.clientSubscribes)
            topics.append(topic);
    }
    return topics;
}

const TopicInfo &topic(const char *name)
{
    const TopicInfo *found = TopicCatalogue::find(QLatin1String(name));
    // qFatal ends the whole program, so the dereference below is never reached with a null
    // pointer. A mistyped name therefore stops the run instead of failing one test.
    if (!found)
        qFatal("no topic %s in the catalogue", name);
    return *found;
}

} // namespace

// The table against the counts and the listed cases of the protocol's topic catalogue.
class tst_TopicCatalogue : public QObject
{
    Q_OBJECT
private slots:
    void countsByKind();
    void payloadFamilies();
    void topicsWithoutPublisher();
    void publisherSlotNames_data();
    void publisherSlotNames();
    void numberedTopics_data();
    void numberedTopics();
    void aliases();
    void sharedMemory_data();
    void sharedMemory();
    void namesAreWellFormedAndUnique();
    void topicsOutsideTheClientsTable();
    void createPayloadGivesTheListedType();
};

void tst_TopicCatalogue::countsByKind()
{
    int plain = 0, permanent = 0, enqueued = 0, serverOnly = 0;
    for (const TopicInfo &t : clientTopics()) {
        // Each comparison adds 0 or 1, so one pass counts all kinds.
        plain += t.kind == TopicInfo::Plain;
        permanent += t.kind == TopicInfo::Permanent;
        enqueued += t.kind == TopicInfo::Enqueued;
        serverOnly += t.serverOnly;
    }
    // 138 plain, 92 permanent and 28 enqueued make 258, so no topic in the clients' table is
    // undeclared. The two serverOnly topics are counted among these kinds as well.
    QCOMPARE(clientTopics().size(), 258);
    QCOMPARE(plain, 138);
    QCOMPARE(permanent, 92);
    QCOMPARE(enqueued, 28);
    QCOMPARE(serverOnly, 2);
    QVERIFY(topic("parameters").serverOnly);
    QVERIFY(topic("clients_connected").serverOnly);

    int declared = 0;
    for (const TopicInfo &t : TopicCatalogue::topics())
        declared += t.kind != TopicInfo::Undeclared;
    // One more than the 258 above: current_controller is declared, but clients do not subscribe to
    // it.
    QCOMPARE(declared, 259);
}

void tst_TopicCatalogue::payloadFamilies()
{
    QMap<QString, int> primitives;
    int structures = 0, strings = 0, events = 0, json = 0, namedWithData = 0, numbered = 0;
    for (const TopicInfo &t : clientTopics()) {
        const QString type = t.payloadType;
        // The 10 skipped after the prefix is the length of "Primitive<", and chopped(1) drops just
        // the last ">". So Primitive<QVector<float>> is counted as QVector<float>.
        if (type.startsWith(serialization + QLatin1String("Primitive<")))
            ++primitives[type.mid(serialization.size() + 10).chopped(1)];
        else if (type == serialization + QLatin1String("String"))
            ++strings;
        else if (type == serialization + QLatin1String("Serializable"))
            ++events;
        else if (type == QLatin1String("tiv_korvella_rpc_json_message_t"))
            ++json;
        else if (type == QLatin1String("tiv_korvella_rpc_json_message_with_data_t"))
            ++(t.number >= 0 ? numbered : namedWithData);
        else
            ++structures;
    }
    // Structures are whatever no other branch matched, so a mistyped payload type would land here
    // and upset this number. The six counts here make 183, and the primitives below add 75, again
    // 258 in all.
    QCOMPARE(structures, 81);
    QCOMPARE(strings, 8);
    QCOMPARE(events, 8);
    QCOMPARE(json, 19);
    QCOMPARE(namedWithData, 3);
    QCOMPARE(numbered, 64);

    // The whole map is compared, so a primitive type that is not listed fails the test just like a
    // wrong count.
    const QMap<QString, int> expected = {
        {"unsigned int", 24},
        {"bool", 11},
        {"double", 8},
        {"int", 6},
        {"float", 4},
        {"QByteArray", 4},
        {"QVector<tiv::korvella::rpc::GrapplerServoInfo>", 4},
        {"QVector<double>", 4},
        {"QVector<float>", 3},
        {"QVector<bool>", 3},
        {"QVector<tiv::rpc::ClientInfo>", 1},
        {"QVariantMap", 1},
        {"tiv::korvella::rpc::ProcessStatus", 1},
        {"tiv::korvella::rpc::ProcessOutput", 1},
    };
    QCOMPARE(primitives, expected);
}

void tst_TopicCatalogue::topicsWithoutPublisher()
{
    QStringList without;
    for (const TopicInfo &t : clientTopics()) {
        if (t.publisher.isEmpty())
            without.append(t.name);
    }
    // Four fixed names and four for each of the numbers 0 to 3 make 20 topics without a publisher.
    QStringList expected = {"parameters", "clients_connected", "process_status", "process_output"};
    for (int n = 0; n < 4; ++n) {
        expected << QStringLiteral("motor%1_mode").arg(n) << QStringLiteral("kinect%1_depth_format").arg(n)
                 << QStringLiteral("kinect%1_video_format").arg(n) << QStringLiteral("kinect%1_led").arg(n);
    }
    // Both lists are sorted because the order of the table does not matter here.
    without.sort();
    expected.sort();
    QCOMPARE(without, expected);
}

void tst_TopicCatalogue::publisherSlotNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("publisher");
    // The rule puts set_ in front of the name. It does so even when the name already begins with
    // set_, as the next row shows; the two start_ topics are exceptions.
    QTest::newRow("plain rule") << "odometry" << "set_odometry";
    QTest::newRow("name begins with set_") << "set_relay" << "set_set_relay";
    QTest::newRow("start_hotswap keeps its name") << "start_hotswap" << "start_hotswap";
    QTest::newRow("start_motor_debug keeps its name") << "start_motor_debug" << "start_motor_debug";
    // The publisher has no number in its name, so it alone does not tell which numbered topic is
    // meant.
    QTest::newRow("numbered share one") << "json_message_with_data_topic_63" << "set_json_message_with_data";
    QTest::newRow("undeclared charger topic") << "charger2_get_version" << "set_charger2_get_version";
}

void tst_TopicCatalogue::publisherSlotNames()
{
    QFETCH(QString, name);
    QFETCH(QString, publisher);
    QCOMPARE(topic(qPrintable(name)).publisher, publisher);
}

// The rows are the two ends of each range: 0 to 31 plain, 32 to 47 permanent, 48 to 63 enqueued. A
// range moved by one would show up at an edge.
void tst_TopicCatalogue::numberedTopics_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("kind");
    QTest::newRow("0") << 0 << int(TopicInfo::Plain);
    QTest::newRow("31") << 31 << int(TopicInfo::Plain);
    QTest::newRow("32") << 32 << int(TopicInfo::Permanent);
    QTest::newRow("47") << 47 << int(TopicInfo::Permanent);
    QTest::newRow("48") << 48 << int(TopicInfo::Enqueued);
    QTest::newRow("63") << 63 << int(TopicInfo::Enqueued);
}

void tst_TopicCatalogue::numberedTopics()
{
    QFETCH(int, number);
    QFETCH(int, kind);
    const TopicInfo &t = topic(qPrintable(QStringLiteral("json_message_with_data_topic_%1").arg(number)));
    QCOMPARE(int(t.kind), kind);
    QCOMPARE(t.number, number);
    QCOMPARE(t.wireName, QStringLiteral("tiv_korvella_rpc_json_message_with_data_topic_%1").arg(number));
    // The numbers stop at 63, so 64 is one past the end.
    QVERIFY(!TopicCatalogue::find(QStringLiteral("json_message_with_data_topic_64")));
    // A number below 10 is written without a leading zero; topic 7 cannot be found as 07.
    QVERIFY(!TopicCatalogue::find(QStringLiteral("json_message_with_data_topic_07")));
}

void tst_TopicCatalogue::aliases()
{
    // The keys are the numbers of json_message_with_data topics, and they start anew in each range
    // of kinds: 0, 32 and 48. Comparing the whole map also catches an alias that is not listed.
    const QMap<int, QString> expected = {
        {0, "smartNavigationPlanner_response"},
        {1, "smartCdl"},
        {2, "smartPersonTracker"},
        {3, "fileSystem_request"},
        {4, "fileSystem_response"},
        {32, "smartNavigationPlanner"},
        {33, "ledd"},
        {34, "customVis"},
        {35, "mapDirWithData"},
        {36, "smartNavigationCostMap"},
        {37, "imageinfo"},
        {48, "smartNavigationPlanner_request"},
        {49, "Quorvix_server_request"},
        {50, "Quorvix_server_response"},
    };
    QCOMPARE(TopicCatalogue::jsonTopicAliases(), expected);
}

void tst_TopicCatalogue::sharedMemory_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<int>("defaultSize");
    // image0 has a larger default segment than the other three images, so it gets its own row.
    QTest::newRow("image0") << "image0" << "~/SHM/image0" << 2359551;
    for (int n = 1; n < 4; ++n) {
        const QString image = QStringLiteral("image%1").arg(n);
        QTest::newRow(qPrintable(image)) << image << "~/SHM/" + image << 921855;
    }
    for (int n = 0; n < 4; ++n) {
        const QString scan = QStringLiteral("scan%1").arg(n);
        QTest::newRow(qPrintable(scan)) << scan << "~/SHM/" + scan << 8191;
        // Named after "message", not after the topic; no default segment.
        QTest::newRow(qPrintable(QStringLiteral("custom_message%1").arg(n)))
            << QStringLiteral("custom_message%1").arg(n) << QStringLiteral("~/SHM/message%1").arg(n) << 0;
        for (const char *camera : {"depth", "video"}) {
            const QString kinect = QStringLiteral("kinect%1_%2").arg(n).arg(QLatin1String(camera));
            // Only kinect0 has default segments, with different sizes for depth and video; for the
            // numbers 1 to 3 the size is 0.
            const int size = n > 0 ? 0 : (QLatin1String(camera) == QLatin1String("depth") ? 4301056 : 921856);
            QTest::newRow(qPrintable(kinect)) << kinect << "~/SHM/" + kinect << size;
        }
    }
}

void tst_TopicCatalogue::sharedMemory()
{
    QFETCH(QString, name);
    QFETCH(QString, parameter);
    QFETCH(int, defaultSize);
    const TopicInfo &t = topic(qPrintable(name));
    // A default size of 0 does not mean that a topic lacks shared memory: custom_message0 has none
    // and must still pass this check.
    QVERIFY(t.hasSharedMemory());
    QCOMPARE(t.sharedMemoryParameter, parameter);
    QCOMPARE(t.sharedMemoryDefaultSize, defaultSize);
    QCOMPARE(t.kind, TopicInfo::Plain);

    int withSharedMemory = 0;
    for (const TopicInfo &any : TopicCatalogue::topics())
        withSharedMemory += any.hasSharedMemory();
    // Matches the number of rows: 4 images plus, for each of 4 numbers, a scan, a custom message
    // and two kinect topics, so 4 + 16. A further topic with shared memory needs a row and a new
    // total.
    QCOMPARE(withSharedMemory, 20);
}

void tst_TopicCatalogue::namesAreWellFormedAndUnique()
{
    QSet<QString> seen;
    for (const TopicInfo &t : TopicCatalogue::topics()) {
        // Lookup goes by name, so a second entry with the same name could not be told apart.
        QVERIFY2(!seen.contains(t.name), qPrintable(t.name));
        seen.insert(t.name);
        QCOMPARE(t.wireName, QLatin1String("tiv_korvella_rpc_") + t.name);
        // Two underscores in a row are the transport's twin marker: a server refuses such a name.
        QVERIFY2(!t.wireName.contains(QLatin1String("__")), qPrintable(t.wireName));
        // A number of 0 or more marks exactly the topics with this prefix; all others must hold a
        // negative number.
        QCOMPARE(t.number >= 0, t.name.startsWith(QLatin1String("json_message_with_data_topic_")));
    }
}

void tst_TopicCatalogue::topicsOutsideTheClientsTable()
{
    // The one declared topic that is not in the clients' table, which explains the difference
    // between 258 and 259 in countsByKind.
    const TopicInfo &controller = topic("current_controller");
    QCOMPARE(controller.kind, TopicInfo::Permanent);
    QVERIFY(controller.serverOnly);
    QVERIFY(!controller.clientSubscribes);
    QVERIFY(controller.publisher.isEmpty());
    for (const char *name : {"charger0_get_version", "charger1_get_version", "charger2_get_version"}) {
        const TopicInfo &charger = topic(name);
        // Undeclared topics still have an entry with a payload type, so they can be looked up like
        // the others.
        QCOMPARE(charger.kind, TopicInfo::Undeclared);
        QVERIFY(!charger.clientSubscribes);
        QCOMPARE(charger.payloadType, serialization + QLatin1String("Serializable"));
    }
    // Unrelated topics despite the names.
    QCOMPARE(topic("custom_message").payloadType, QStringLiteral("tiv_korvella_rpc_custom_message_t"));
    QCOMPARE(topic("custom_message").kind, TopicInfo::Enqueued);
    QCOMPARE(topic("custom_message0").payloadType, serialization + QLatin1String("Primitive<QByteArray>"));
}

void tst_TopicCatalogue::createPayloadGivesTheListedType()
{
    for (const TopicInfo &t : TopicCatalogue::topics()) {
        if (!t.clientSubscribes) {
            // There is no function to call for these topics, so the loop has to move on before
            // createPayload is used.
            QVERIFY(!t.createPayload);
            continue;
        }
        const tiv::rpc::serialization::SerializablePtr payload = t.createPayload();
        QVERIFY2(payload, qPrintable(t.name));
        if (t.payloadType == serialization + QLatin1String("Serializable")) {
            // Topics without data share one payload object, so the pointer itself is compared and
            // nothing is serialized.
            QCOMPARE(payload, tiv::rpc::serialization::Serializable::empty);
            continue;
        }
        // A fresh payload of the listed type: a structure writes its own type name first.
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(QDataStream::Qt_4_5);
        payload->serialize(stream);
        // Types with the library prefix are only serialized; the type name is compared for
        // structures alone.
        if (!t.payloadType.startsWith(serialization)) {
            QDataStream in(bytes);
            in.setVersion(QDataStream::Qt_4_5);
            QString typeName;
            in >> typeName;
            // The underscore after the type belongs to the check: for a type pose, pose_1.0
            // passes, while poses_1.0 would not.
            QVERIFY2(typeName.startsWith(t.payloadType + QLatin1Char('_')), qPrintable(t.name + " " + typeName));
        }
    }
}

// Runs the tests with a QCoreApplication, without needing a display.
QTEST_GUILESS_MAIN(tst_TopicCatalogue)
#include "tst_topiccatalogue.moc"
