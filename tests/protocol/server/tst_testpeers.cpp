/*
 * Runs the fleet-server and robot peers against a connected client and checks both directions of
 * traffic. For data sent by a peer, `subscribe` first waits until the peer's server knows the
 * subscription, then `firstEmission` publishes and returns what the client's signal carried. For
 * requests sent by the client, a spy on the peer waits for the peer's signal, and the peer's
 * record of requests is compared afterwards. Each test creates its own peer and client, so the
 * records start empty.
 */
#include <QtTest>

#include "serverfixture.h"
#include "tivtest_fleetserverpeer.h"
#include "tivtest_robotpeer.h"
#include "valuecompare.h"

#include <algorithm>

using namespace servertest;
using tivtest::FleetServerPeer;
using tivtest::RobotPeer;

namespace {

/// Enables the topic on the client and waits until the peer's server has the subscription.
bool subscribe(Client &client, PeerServer &peerServer, const QString &topic)
{
    // Attached before the client asks, since a registration that comes in earlier would be missed
    // and the wait would run to its end.
    ServerSpy subscriptions(peerServer, "registeredTopicListener");
    if (!client.setTopicEnabled(topic, true))
        return false;
    // The server reports topics under their full wire name: `pose` is registered as
    // `tiv_korvella_rpc_pose`.
    const QString wireName = "tiv_korvella_rpc_" + topic;
    return QTest::qWaitFor(
        [&] {
            // Fetched once for each check so that both iterators below belong to the same list.
            // The whole list is searched, because registrations of other topics may be in it too.
            const QList<QVariantList> calls = subscriptions.calls();
            return std::any_of(calls.cbegin(), calls.cend(),
                               [&](const QVariantList &call) { return call.first() == wireName; });
        },
        10000);
}

/// The first emission of the client's signal after `action`, or an empty list.
QVariantList firstEmission(Client &client, const QByteArray &signalName, const std::function<bool()> &action)
{
    // The spy has to exist before the action runs. The name is resolved at run time, so an unknown
    // one leaves the spy invalid and ends in the empty list.
    QSignalSpy spy(&client, signalNamed(client, signalName));
    // The order of the operands matters: the action runs only with a working spy, and the wait
    // starts only if the action succeeded. Callers compare the result with a list that isn't
    // empty, so each of the three failures makes their comparison fail.
    if (!spy.isValid() || !action() || !spy.wait())
        return {};
    return spy.first();
}

} // namespace

// The fleet-server and robot peers as tests of the layers above use them: over a real protocol client.
class tst_TestPeers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void fleetDocumentsReachClient_data();
    void fleetDocumentsReachClient();
    void robotTablePublishedBeforeConnectingArrives();
    void fleetMapsReachClient();
    void fleetRecordsCommands();

    void robotDataReachesClient();
    void robotRecordsRequests();
};

void tst_TestPeers::initTestCase()
{
    // Needed before the first spy, which can record only argument types known to the meta-type
    // system.
    registerSignalTypes();
}

void tst_TestPeers::fleetDocumentsReachClient_data()
{
    QTest::addColumn<FleetServerPeer::Document>("document");
    // The name serves twice: for the subscription and, with `_changed` added, as the client's
    // signal. `mapDir` therefore listens to `mapDir_changed`, and a row works only if both exist.
    QTest::addColumn<QString>("topic");

    using Document = FleetServerPeer::Document;
    QTest::newRow("robot table") << Document::RobotTable << "smartrobotinfo";
    QTest::newRow("own robot id") << Document::OwnRobotId << "smartmyrobotid";
    QTest::newRow("localisation mode") << Document::LocalizationMode << "localizationMode";
    QTest::newRow("job list") << Document::JobList << "smartjoblist";
    QTest::newRow("goal poses") << Document::GoalPoses << "smartlocations";
    QTest::newRow("stations") << Document::Stations << "smartstations";
    QTest::newRow("path layout") << Document::PathLayout << "mclayout";
    QTest::newRow("path status") << Document::PathStatus << "mcstatus";
    QTest::newRow("path network") << Document::PathNetwork << "pathnetwork";
    QTest::newRow("navigation plan") << Document::NavigationPlan << "smartnavigationplan";
    QTest::newRow("map directory") << Document::MapDirectory << "mapDir";
    QTest::newRow("fleet log") << Document::FleetLog << "smartlog";
    QTest::newRow("command response") << Document::CommandResponse << "fleetcom_response";
}

void tst_TestPeers::fleetDocumentsReachClient()
{
    QFETCH(FleetServerPeer::Document, document);
    QFETCH(QString, topic);
    FleetServerPeer fleet;
    // Declared after the peer, so the client is destroyed first, while the server it talks to
    // still exists.
    const auto client = connectedClient(fleet.address());
    QVERIFY(client);
    QVERIFY(subscribe(*client, fleet.peerServer(), topic));

    // The topic's name is part of the document, for example {"document":"mapDir"}, so a document
    // sent under the wrong topic can't pass for the right one.
    const QByteArray json = "{\"document\":\"" + topic.toLatin1() + "\"}";
    const QVariantList received = firstEmission(*client, topic.toLatin1() + "_changed",
                                                [&] { return fleet.publishDocument(document, json); });
    QCOMPARE(received, QVariantList{json});
}

void tst_TestPeers::robotTablePublishedBeforeConnectingArrives()
{
    FleetServerPeer fleet;
    const QByteArray table = R"([{"id":1,"address":"127.0.0.1:9999"}])";
    // Published while no client is connected, so the table can arrive later only if the server
    // keeps it.
    QVERIFY(fleet.publishDocument(FleetServerPeer::Document::RobotTable, table));

    const auto client = connectedClient(fleet.address());
    QVERIFY(client);
    // `subscribe` isn't used here because the stored table is the answer to the subscription
    // itself. The spy must be in place before the topic is enabled.
    QSignalSpy robotTable(client.get(), &Client::smartrobotinfo_changed);
    client->set_tiv_korvella_rpc_smartrobotinfo_enabled(true);
    QVERIFY(robotTable.wait());
    QCOMPARE(robotTable.first(), QVariantList{table});
}

void tst_TestPeers::fleetMapsReachClient()
{
    FleetServerPeer fleet;
    const auto client = connectedClient(fleet.address());
    QVERIFY(client);
    // All three subscriptions are complete before anything is published, so no publication below
    // can go out without its receiver.
    QVERIFY(subscribe(*client, fleet.peerServer(), "mapPlanner"));
    QVERIFY(subscribe(*client, fleet.peerServer(), "json_message_with_data_topic_35"));
    QVERIFY(subscribe(*client, fleet.peerServer(), "mapDir_response"));

    FleetServerPeer::Map map;
    // Width and height differ, and the offsets differ in sign and size, so swapped fields are
    // noticed. The signal carries floats, which is why 0.05f is expected: it isn't equal to the
    // double 0.05.
    map.data = "png";
    map.width = 40;
    map.height = 30;
    map.resolution = 0.05;
    map.offsetx = -1.5;
    map.offsety = 2.25;
    QCOMPARE(difference(firstEmission(*client, "mapPlanner_changed",
                                      [&] { return fleet.publishMap(FleetServerPeer::MapLayer::Navigation, map); }),
                        {QByteArray("png"), 40, 30, 0.05f, -1.5f, 2.25f}),
             QString());
    // Numbered JSON topics share one client signal. The number in the subscribed name, here 35,
    // comes back as the first argument and tells them apart.
    QCOMPARE(firstEmission(*client, "json_message_with_data_changed",
                           [&] { return fleet.publishMapDirectoryWithPreviews("{\"maps\":[]}", "previews"); }),
             QVariantList({35, QByteArray("{\"maps\":[]}"), QByteArray("previews")}));
    QCOMPARE(firstEmission(*client, "mapDir_response_changed",
                           [&] { return fleet.publishMapDirectoryResponse("{\"ok\":true}", "data"); }),
             QVariantList({QByteArray("{\"ok\":true}"), QByteArray("data")}));
}

void tst_TestPeers::fleetRecordsCommands()
{
    FleetServerPeer fleet;
    const auto client = connectedClient(fleet.address());
    QVERIFY(client);

    // No subscription is made by the test in this direction: the peer listens on its own,
    // announces the command by signal and also keeps it in a list. Both are checked.
    QSignalSpy command(&fleet, &FleetServerPeer::commandReceived);
    QVERIFY(client->set_fleetcom_request(QStringLiteral("GotoPosition 1 2")));
    QVERIFY(command.wait());
    QCOMPARE(command.first(), QVariantList{QStringLiteral("GotoPosition 1 2")});
    QCOMPARE(fleet.commands(), QStringList{"GotoPosition 1 2"});

    QSignalSpy request(&fleet, &FleetServerPeer::mapDirectoryRequestReceived);
    QVERIFY(client->set_mapDir_request("{\"command\":\"DeleteMap\"}", QByteArray()));
    QVERIFY(request.wait());
    QCOMPARE(fleet.mapDirectoryRequests().size(), 1);
    QCOMPARE(fleet.mapDirectoryRequests().first().json, QByteArray("{\"command\":\"DeleteMap\"}"));

    QSignalSpy network(&fleet, &FleetServerPeer::pathNetworkEdited);
    QVERIFY(client->set_pathnetwork_edited("<pathnetwork/>"));
    QVERIFY(network.wait());
    QCOMPARE(fleet.editedPathNetworks(), QList<QByteArray>{"<pathnetwork/>"});

    QSignalSpy navigationMap(&fleet, &FleetServerPeer::navigationMapEdited);
    QVERIFY(client->set_mapPlannerEdited("png bytes", 0, 0, 0, 0, 0));
    QVERIFY(navigationMap.wait());
    // The signal hands over the image bytes alone. The other values are found in the peer's
    // record, where the width of 0 must stay as it was sent.
    QCOMPARE(navigationMap.first(), QVariantList{QByteArray("png bytes")});
    QCOMPARE(fleet.editedNavigationMaps().size(), 1);
    QCOMPARE(fleet.editedNavigationMaps().first().width, 0);
}

void tst_TestPeers::robotDataReachesClient()
{
    RobotPeer robot;
    const auto client = connectedClient(robot.address());
    QVERIFY(client);
    // The topic is passed on as the failure message, since the line alone wouldn't tell which
    // subscription failed.
    for (const char *topic : {"pose", "battery", "set_digital_output_array", "scan0", "image0",
                              "json_message_with_data_topic_2"})
        QVERIFY2(subscribe(*client, robot.peerServer(), topic), topic);

    QCOMPARE(difference(firstEmission(*client, "pose_changed", [&] { return robot.publishPose(1, 2, 1.5, 0, 0, 0, 7); }),
                        {1.0, 2.0, 1.5, 0.0, 0.0, 0.0, 7u}),
             QString());
    // The peer is given two values but the topic has seven. The other five are filled in by the
    // peer, and this list fixes them as false, 0, "Pb", false and 0.
    QCOMPARE(difference(firstEmission(*client, "battery_changed", [&] { return robot.publishBattery(24.5f, 1.25f); }),
                        {24.5f, 1.25f, false, 0, QStringLiteral("Pb"), false, 0}),
             QString());
    // Positions 2 and 4 of eight are on. In reverse order they would be 3 and 5, so a mirrored
    // array is detected.
    const QVector<bool> lamps{false, false, true, false, true, false, false, false};
    QCOMPARE(difference(firstEmission(*client, "set_digital_output_array_changed",
                                      [&] { return robot.publishDigitalOutputs(lamps); }),
                        {QVariant::fromValue(lamps)}),
             QString());
    const QVariantMap scanParameters{{"range_max", 4.0}};
    // The two vectors have different lengths, two and one, so they can't be exchanged unnoticed
    // and neither is cut or padded to match the other.
    QCOMPARE(difference(firstEmission(*client, "scan0_changed",
                                      [&] { return robot.publishScan(0, {3.9f, 3.95f}, {1.f}, scanParameters); }),
                        {QVariant::fromValue(QVector<float>{3.9f, 3.95f}), QVariant::fromValue(QVector<float>{1.f}),
                         scanParameters}),
             QString());
    QCOMPARE(firstEmission(*client, "image0_changed", [&] { return robot.publishImage(0, "jpeg", 0, 0, 4, "jpg"); }),
             QVariantList({QByteArray("jpeg"), 0u, 0u, 4u, QStringLiteral("jpg")}));
    // No data is passed, and the client must still get a third argument, an empty byte array.
    QCOMPARE(firstEmission(*client, "json_message_with_data_changed",
                           [&] { return robot.publishJsonWithData(2, "{\"persons\":[]}"); }),
             QVariantList({2, QByteArray("{\"persons\":[]}"), QByteArray()}));
}

void tst_TestPeers::robotRecordsRequests()
{
    RobotPeer robot;
    const auto client = connectedClient(robot.address());
    QVERIFY(client);

    QSignalSpy velocity(&robot, &RobotPeer::velocityReceived);
    QVERIFY(client->set_omnidrive(0.5f, 0, -0.25f));
    QVERIFY(velocity.wait());
    // 0.5, 0 and -0.25 are exact in binary, so comparing for equality is sound. The last one
    // differs in sign and size from the first, which shows an exchange.
    QCOMPARE(velocity.first(), QVariantList({0.5f, 0.0f, -0.25f}));
    QCOMPARE(robot.velocities().size(), 1);
    QCOMPARE(robot.velocities().first().omega, -0.25f);

    QSignalSpy powerOff(&robot, &RobotPeer::powerOffRequested);
    QVERIFY(client->set_set_shutdown(true));
    QVERIFY(powerOff.wait());
    // The peer counts these requests instead of storing them, so a request handled twice would
    // show as 2.
    QCOMPARE(robot.powerOffRequests(), 1);

    QSignalSpy logRequest(&robot, &RobotPeer::logRequestReceived);
    // The log request travels over the general JSON topic, and the number taken from RobotPeer is
    // what makes the peer treat it as one.
    QVERIFY(client->set_json_message_with_data(RobotPeer::logRequestTopic, "{\"command\":\"list\"}", QByteArray()));
    QVERIFY(logRequest.wait());
    QCOMPARE(robot.logRequests().size(), 1);
    QCOMPARE(robot.logRequests().first().json, QByteArray("{\"command\":\"list\"}"));
}

QTEST_GUILESS_MAIN(tst_TestPeers)
#include "tst_testpeers.moc"
