/*
 * Checks how a client turns topic names, aliases and numbers into subscriptions. Most tests
 * connect a real client to a ProtocolPeer, switch topics on or off, then compare what the peer
 * recorded with what the client's own queries and log signal report. Subscriptions reach the peer
 * asynchronously, so its lists are polled with the QTRY macros, while return values and log lines
 * are checked at once. Where a test must show that nothing more was sent, it enables another topic
 * last and waits for that one to arrive.
 */
#include <QtTest>

#include "protocolpeer.h"

#include "tiv_korvella_rpc_Client.h"
#include "tiv_korvella_rpc_TopicCatalogue.h"

using tiv::korvella::rpc::Client;
using tiv::korvella::rpc::TopicCatalogue;
using tiv::korvella::rpc::TopicInfo;
using protocoltest::ProtocolPeer;

namespace {

// Turns a client-side name into the name seen by the peer: "odometry" becomes
// "tiv_korvella_rpc_odometry". Info twins differ in more than the prefix, because the client takes
// "odometry_info" but the wire name ends in "__info", so callers spell out the double underscore
// themselves.
QString wire(const QString &name)
{
    return QLatin1String("tiv_korvella_rpc_") + name;
}

QString numbered(int number)
{
    return QStringLiteral("json_message_with_data_topic_%1").arg(number);
}

// Flattens the recorded log signals, text first and level second, into comparable strings. Level 1
// stays bare and any other level gets a prefix, such as "(level 2) text", so an expected list
// without prefixes also asserts that each line had level 1. The prefix is formatted before the
// text is appended, which keeps a "%1" inside the text intact.
QStringList logLines(const QSignalSpy &log)
{
    QStringList lines;
    for (const QList<QVariant> &line : log) {
        if (line.at(1).toInt() != 1)
            lines << QStringLiteral("(level %1) ").arg(line.at(1).toInt()) + line.at(0).toString();
        else
            lines << line.at(0).toString();
    }
    return lines;
}

} // namespace

// Enabling topics by name, alias and number: the tables behind the two slots, their log lines and results.
class tst_ClientTopicTables : public QObject
{
    Q_OBJECT
private slots:
    void everyTopicAndTwinIsInTheTable();
    // Qt Test does not run a slot ending in _data as a test; it calls it to supply the rows for
    // the slot of the same name, which reads them by column name through QFETCH.
    void namesOutsideTheTables_data();
    void namesOutsideTheTables();
    void numbersOutsideTheRange_data();
    void numbersOutsideTheRange();
    void enabledBeforeConnecting();

    void aliasesEnableTheirNumber_data();
    void aliasesEnableTheirNumber();
    void threeWaysToOneNumberedTopic();
    void topicAndTwinAreIndependent();
    void dataTopicWhoseNameEndsInInfo();
    void disablingUnsubscribesOnce();
    void enableDisableEnableInOrder();
    void topicTheServerDoesNotDeclare();

private:
    void connectTo(Client &client, const ProtocolPeer &peer);
};

void tst_ClientTopicTables::connectTo(Client &client, const ProtocolPeer &peer)
{
    QSignalSpy connected(&client, &Client::is_connected);
    client.setAddress(peer.address());
    client.connectToServer();
    // wait() reports only emissions that happen while it runs, so this relies on is_connected
    // arriving through the event loop and not from within connectToServer.
    QVERIFY(connected.wait());
}

void tst_ClientTopicTables::everyTopicAndTwinIsInTheTable()
{
    // Before any connection every enable is held by name: it succeeds silently and queries read false.
    Client client;
    QSignalSpy log(&client, &Client::log);
    int names = 0;
    for (const TopicInfo &topic : TopicCatalogue::topics()) {
        if (!topic.clientSubscribes)
            continue;
        // Both forms are tried for each subscribed topic, and the name is passed as the failure
        // message because the loop alone would not show which entry failed.
        for (const QString &name : {topic.name, topic.name + "_info"}) {
            QVERIFY2(client.setTopicEnabled(name, true), qPrintable(name));
            QVERIFY2(client.setTopicEnabled(name, false), qPrintable(name));
            ++names;
        }
    }
    // Disabling by number succeeds for the whole range 0 to 63, even though none of these numbers
    // was enabled by number first.
    for (int number = 0; number < 64; ++number)
        QVERIFY(client.set_json_message_with_data_topic_Enabled(number, false));
    // Two names per subscribed topic, so 516 stands for 258 topics. Adding one subscribed topic to
    // the catalogue raises this number by two.
    QCOMPARE(names, 516);
    QCOMPARE(logLines(log), QStringList());
    QVERIFY(!client.is_tiv_korvella_rpc_odometry_enabled());
}

void tst_ClientTopicTables::namesOutsideTheTables_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("full wire name") << "tiv_korvella_rpc_odometry";
    QTest::newRow("empty") << "";
    QTest::newRow("alias in other letter case") << "smartcdl";
    QTest::newRow("alias in capitals") << "SMARTCDL";
    // The client-side spelling has one underscore, "odometry_info"; the wire spelling is refused
    // here.
    QTest::newRow("twin with its wire suffix") << "odometry__info";
    QTest::newRow("alias with _info") << "smartCdl_info";
    QTest::newRow("server topic the client never subscribes") << "current_controller";
    QTest::newRow("published, never declared") << "charger0_get_version";
    QTest::newRow("no numbered topic 64") << "json_message_with_data_topic_64";
    QTest::newRow("placeholder in the name") << "%1 %2";
}

void tst_ClientTopicTables::namesOutsideTheTables()
{
    QFETCH(QString, name);
    Client client;
    QSignalSpy log(&client, &Client::log);
    // An unknown name is refused for disabling as well as enabling, and each attempt logs its own
    // line, hence the same line twice below.
    QVERIFY(!client.setTopicEnabled(name, true));
    QVERIFY(!client.setTopicEnabled(name, false));
    const QString line = QLatin1String("Unknown topic ") + name;
    QCOMPARE(logLines(log), QStringList({line, line}));
}

void tst_ClientTopicTables::numbersOutsideTheRange_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("line");
    // The rows sit just outside the valid range 0 to 63 on either side, plus the lowest int, whose
    // sign and digits must appear in full in the message.
    QTest::newRow("64") << 64 << "Unknown json_message_with_data_topic 64";
    QTest::newRow("-1") << -1 << "Unknown json_message_with_data_topic -1";
    QTest::newRow("lowest int") << INT_MIN << "Unknown json_message_with_data_topic -2147483648";
}

void tst_ClientTopicTables::numbersOutsideTheRange()
{
    QFETCH(int, number);
    QFETCH(QString, line);
    Client client;
    QSignalSpy log(&client, &Client::log);
    QVERIFY(!client.set_json_message_with_data_topic_Enabled(number, true));
    QCOMPARE(logLines(log), QStringList{line});
}

void tst_ClientTopicTables::enabledBeforeConnecting()
{
    ProtocolPeer peer;
    Client client;
    QVERIFY(client.setTopicEnabled("odometry", true));
    QVERIFY(client.setTopicEnabled("battery_info", true));
    // Accepting the name is not the same as being enabled: the query turns true only once the
    // connection exists.
    QVERIFY(!client.is_tiv_korvella_rpc_odometry_enabled());
    QVERIFY(!client.is_tiv_korvella_rpc_battery_info_enabled());
    connectTo(client, peer);
    // Each name is looked up separately, so the order in which the held topics are sent is left
    // open.
    QTRY_VERIFY(peer.subscriptions().contains(wire("odometry")));
    QTRY_VERIFY(peer.subscriptions().contains(wire("battery__info")));
    QVERIFY(client.is_tiv_korvella_rpc_odometry_enabled());
    QVERIFY(client.is_tiv_korvella_rpc_battery_info_enabled());
    QVERIFY(!client.is_tiv_korvella_rpc_battery_enabled());
}

void tst_ClientTopicTables::aliasesEnableTheirNumber_data()
{
    QTest::addColumn<QString>("alias");
    QTest::addColumn<int>("number");
    QTest::newRow("0") << "smartNavigationPlanner_response" << 0;
    QTest::newRow("1") << "smartCdl" << 1;
    QTest::newRow("2") << "smartPersonTracker" << 2;
    QTest::newRow("3") << "fileSystem_request" << 3;
    QTest::newRow("4") << "fileSystem_response" << 4;
    QTest::newRow("32") << "smartNavigationPlanner" << 32;
    QTest::newRow("33") << "ledd" << 33;
    QTest::newRow("34") << "customVis" << 34;
    QTest::newRow("35") << "mapDirWithData" << 35;
    QTest::newRow("36") << "smartNavigationCostMap" << 36;
    QTest::newRow("37") << "imageinfo" << 37;
    QTest::newRow("48") << "smartNavigationPlanner_request" << 48;
    QTest::newRow("49") << "Quorvix_server_request" << 49;
    QTest::newRow("50") << "Quorvix_server_response" << 50;
}

void tst_ClientTopicTables::aliasesEnableTheirNumber()
{
    QFETCH(QString, alias);
    QFETCH(int, number);
    ProtocolPeer peer;
    Client client;
    connectTo(client, peer);
    QVERIFY(client.setTopicEnabled(alias, true));
    // The exact list shows that the alias itself never goes on the wire: "smartCdl" must arrive as
    // topic number 1.
    QTRY_COMPARE(peer.subscriptions(), QStringList{wire(numbered(number))});
}

void tst_ClientTopicTables::threeWaysToOneNumberedTopic()
{
    ProtocolPeer peer;
    Client client;
    connectTo(client, peer);
    QVERIFY(client.setTopicEnabled("mapDirWithData", true));
    QVERIFY(client.setTopicEnabled("json_message_with_data_topic_35", true));
    QVERIFY(client.set_json_message_with_data_topic_Enabled(35, true));
    // The twin goes out after the three enables: any further subscription of topic 35 would come before it.
    QVERIFY(client.setTopicEnabled("json_message_with_data_topic_35_info", true));
    QTRY_COMPARE(peer.subscriptions(),
                 QStringList({wire(numbered(35)), wire(numbered(35)) + "__info"}));
    QVERIFY(client.is_tiv_korvella_rpc_json_message_with_data_topic_35_enabled());
    QVERIFY(client.is_tiv_korvella_rpc_json_message_with_data_topic_35_info_enabled());
    QVERIFY(!client.is_tiv_korvella_rpc_json_message_with_data_topic_34_enabled());
}

void tst_ClientTopicTables::topicAndTwinAreIndependent()
{
    ProtocolPeer peer;
    Client client;
    connectTo(client, peer);
    QVERIFY(client.setTopicEnabled("odometry_info", true));
    QTRY_COMPARE(peer.subscriptions(), QStringList{wire("odometry__info")});
    QVERIFY(client.is_tiv_korvella_rpc_odometry_info_enabled());
    QVERIFY(!client.is_tiv_korvella_rpc_odometry_enabled());
}

void tst_ClientTopicTables::dataTopicWhoseNameEndsInInfo()
{
    ProtocolPeer peer;
    Client client;
    connectTo(client, peer);
    // "charger0_info" is a data topic of its own, so its ending must not be read as the twin of
    // "charger0". It keeps a single underscore on the wire, and only its own twin,
    // "charger0_info_info", gets the double one.
    QVERIFY(client.setTopicEnabled("charger0_info", true));
    QVERIFY(client.setTopicEnabled("charger0_info_info", true));
    QTRY_COMPARE(peer.subscriptions(), QStringList({wire("charger0_info"), wire("charger0_info__info")}));
    QVERIFY(client.is_tiv_korvella_rpc_charger0_info_enabled());
    QVERIFY(client.is_tiv_korvella_rpc_charger0_info_info_enabled());
}

void tst_ClientTopicTables::disablingUnsubscribesOnce()
{
    ProtocolPeer peer;
    Client client;
    connectTo(client, peer);
    // Created after connecting, so lines logged during the connection do not count.
    QSignalSpy log(&client, &Client::log);
    // Never enabled: nothing to remove, nothing sent, no line.
    QVERIFY(client.setTopicEnabled("pose", false));
    QVERIFY(client.setTopicEnabled("odometry", true));
    QTRY_VERIFY(client.is_tiv_korvella_rpc_odometry_enabled());
    QVERIFY(client.setTopicEnabled("odometry", false));
    QVERIFY(client.setTopicEnabled("odometry", false));
    QVERIFY(!client.is_tiv_korvella_rpc_odometry_enabled());
    QVERIFY(client.setTopicEnabled("battery", true));
    // Battery is enabled last, so once it arrives the earlier unsubscriptions have been recorded
    // and the exact comparison below can rule out a second one for odometry or one for pose.
    QTRY_VERIFY(peer.subscriptions().contains(wire("battery")));
    QCOMPARE(peer.unsubscriptions(), QStringList{wire("odometry")});
    QCOMPARE(logLines(log), QStringList());
}

void tst_ClientTopicTables::enableDisableEnableInOrder()
{
    ProtocolPeer peer;
    Client client;
    connectTo(client, peer);
    QVERIFY(client.setTopicEnabled("pose", true));
    QVERIFY(client.setTopicEnabled("pose", false));
    QVERIFY(client.setTopicEnabled("pose", true));
    // Two subscriptions and one unsubscription show that the quick changes are sent individually
    // and not merged into the final state.
    QTRY_COMPARE(peer.subscriptions(), QStringList({wire("pose"), wire("pose")}));
    QTRY_COMPARE(peer.unsubscriptions(), QStringList{wire("pose")});
    QVERIFY(client.is_tiv_korvella_rpc_pose_enabled());
}

void tst_ClientTopicTables::topicTheServerDoesNotDeclare()
{
    // The filter leaves out odometry and number 5, and their twins go with them, as the refused
    // "odometry_info" shows.
    ProtocolPeer peer(QStringLiteral("Korvella RPC Server"), [](const TopicInfo &topic) {
        return topic.name != QLatin1String("odometry") && topic.number != 5;
    });
    Client client;
    connectTo(client, peer);
    QSignalSpy log(&client, &Client::log);
    // Once connected, an undeclared topic is refused immediately, unlike an enable made before
    // connecting, which is held and returns true.
    QVERIFY(!client.setTopicEnabled("odometry", true));
    QVERIFY(!client.setTopicEnabled("odometry_info", true));
    QVERIFY(!client.set_json_message_with_data_topic_Enabled(5, true));
    QVERIFY(!client.setTopicEnabled("json_message_with_data_topic_5", true));
    QCOMPARE(logLines(log), QStringList({
                                "Client error: No such topic. : tiv_korvella_rpc_odometry",
                                "Client error: No such topic. : tiv_korvella_rpc_odometry__info",
                                "Client error: No such topic. : tiv_korvella_rpc_json_message_with_data_topic_5",
                                "Client error: No such topic. : tiv_korvella_rpc_json_message_with_data_topic_5",
                            }));
    // Nothing stays registered; disabling such a name is no error.
    QVERIFY(!client.is_tiv_korvella_rpc_odometry_enabled());
    QVERIFY(client.setTopicEnabled("odometry", false));
    QVERIFY(client.setTopicEnabled("pose", true));
    // Pose as the only entry confirms that the refused enables sent no subscription.
    QTRY_COMPARE(peer.subscriptions(), QStringList{wire("pose")});
}

// The waits need an event loop but no GUI, which a QCoreApplication provides. The moc include
// below is needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_ClientTopicTables)
#include "tst_clienttopictables.moc"
