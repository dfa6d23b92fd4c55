#include "api2test_support.h"

#include "tiv_korvella_api2_KorvellaException.h"
#include "tiv_korvella_api2_Plant4.h"
#include "tivtest_fleetserverpeer.h"

#include <QtTest>

#include <memory>

using namespace api2test;
using Document = tivtest::FleetServerPeer::Document;
using MapLayer = tivtest::FleetServerPeer::MapLayer;

namespace {

const QString clientName = QStringLiteral("fleet");

QString text(const char* data, unsigned int size)
{
    return QString::fromLatin1(data, static_cast<int>(size));
}

// Writes every callback as "<kind> <document>", "<kind> <json>|<data>" or "<kind> <image> <geometry>".
class RecordingPlant4 : public Plant4
{
public:
    void mclayoutEvent(const char* data, unsigned int size) override { add("mclayout", data, size); }
    void mcstatusEvent(const char* data, unsigned int size) override { add("mcstatus", data, size); }
    void pathnetworkEvent(const char* data, unsigned int size) override { add("pathnetwork", data, size); }
    void localizationModeEvent(const char* data, unsigned int size) override { add("localizationMode", data, size); }
    void smartlogEvent(const char* data, unsigned int size) override { add("smartlog", data, size); }
    void smartnavigationplanEvent(const char* data, unsigned int size) override
    {
        add("smartnavigationplan", data, size);
    }
    void smartlocationsEvent(const char* data, unsigned int size) override { add("smartlocations", data, size); }
    void smartstationsEvent(const char* data, unsigned int size) override { add("smartstations", data, size); }
    void smartrobotinfoEvent(const char* data, unsigned int size) override { add("smartrobotinfo", data, size); }
    void smartmyrobotidEvent(const char* data, unsigned int size) override { add("smartmyrobotid", data, size); }
    void smartjoblistEvent(const char* data, unsigned int size) override { add("smartjoblist", data, size); }
    void mapDirEvent(const char* data, unsigned int size) override { add("mapDir", data, size); }
    void mapDirWithDataEvent(const char* jsonData, unsigned int jsonSize, const char* data,
                             unsigned int dataSize) override
    {
        events << QStringLiteral("mapDirWithData %1|%2").arg(text(jsonData, jsonSize), text(data, dataSize));
    }
    void fleetcom_responseEvent(const char* data, unsigned int size) override { add("fleetcom_response", data, size); }
    void mapDir_responseEvent(const char* jsonData, unsigned int jsonSize, const char* data,
                              unsigned int dataSize) override
    {
        events << QStringLiteral("mapDir_response %1|%2").arg(text(jsonData, jsonSize), text(data, dataSize));
    }
    void mapEvent(const char* data, unsigned int size, const Plant4MapInfo& info) override
    {
        addMap("map", data, size, info);
    }
    void mapPlannerEvent(const char* data, unsigned int size, const Plant4MapInfo& info) override
    {
        addMap("mapPlanner", data, size, info);
    }

    QStringList events;

private:
    void add(const char* kind, const char* data, unsigned int size)
    {
        events << QLatin1String(kind) + QLatin1Char(' ') + text(data, size);
    }
    void addMap(const char* kind, const char* data, unsigned int size, const Plant4MapInfo& info)
    {
        events << QStringLiteral("%1 %2 %3x%4 %5 %6 %7")
                      .arg(QLatin1String(kind), text(data, size))
                      .arg(info.width)
                      .arg(info.height)
                      .arg(static_cast<double>(info.resolution))
                      .arg(static_cast<double>(info.offsetx))
                      .arg(static_cast<double>(info.offsety));
    }
};

// Counts the documents the worker stores, per fleet kind, so that a test knows what arrived before it pumps.
class FleetStoreCounter : public Plant4Reader
{
public:
    void process_mclayout_event() override {}
    void process_mcstatus_event() override {}
    void process_pathnetwork_event() override {}
    void process_localizationMode_event() override {}
    void process_smartlog_event() override {}
    void process_smartnavigationplan_event() override {}
    void process_smartlocations_event() override {}
    void process_smartstations_event() override {}
    void process_smartrobotinfo_event() override {}
    void process_smartmyrobotid_event() override {}
    void process_smartjoblist_event() override {}
    void process_mapDir_event() override {}
    void process_mapDirWithData_event() override {}
    void process_fleetcom_response_event() override {}
    void process_mapDir_response_event() override {}
    void process_map_event() override {}
    void process_mapPlanner_event() override {}
    void set_mclayout(const QByteArray&) override { stores[FleetMclayout].ref(); }
    void set_mcstatus(const QByteArray&) override { stores[FleetMcstatus].ref(); }
    void set_pathnetwork(const QByteArray&) override { stores[FleetPathnetwork].ref(); }
    void set_localizationMode(const QByteArray&) override { stores[FleetLocalizationMode].ref(); }
    void set_smartlog(const QByteArray&) override { stores[FleetSmartlog].ref(); }
    void set_smartnavigationplan(const QByteArray&) override { stores[FleetSmartnavigationplan].ref(); }
    void set_smartlocations(const QByteArray&) override { stores[FleetSmartlocations].ref(); }
    void set_smartstations(const QByteArray&) override { stores[FleetSmartstations].ref(); }
    void set_smartrobotinfo(const QByteArray&) override { stores[FleetSmartrobotinfo].ref(); }
    void set_smartmyrobotid(const QByteArray&) override { stores[FleetSmartmyrobotid].ref(); }
    void set_smartjoblist(const QByteArray&) override { stores[FleetSmartjoblist].ref(); }
    void set_mapDir(const QByteArray&) override { stores[FleetMapDir].ref(); }
    void set_mapDirWithData(const QByteArray&, const QByteArray&) override { stores[FleetMapDirWithData].ref(); }
    void set_fleetcom_response(const QByteArray&) override { stores[FleetFleetcomResponse].ref(); }
    void set_mapDir_response(const QByteArray&, const QByteArray&) override { stores[FleetMapDirResponse].ref(); }
    void set_map(const QByteArray&, int, int, float, float, float) override { stores[FleetMap].ref(); }
    void set_mapPlanner(const QByteArray&, int, int, float, float, float) override { stores[FleetMapPlanner].ref(); }

    QAtomicInt stores[FleetKindCount];
};

// Records, in the peer's thread, the edited goal poses and stations that clients send.
class EditedDocuments
{
public:
    void onGoalPoses(const tiv_korvella_rpc_json_message_t& document, const tiv::rpc::ClientInfo&, tiv::rpc::ErrorCode)
    {
        add(QStringLiteral("goal poses ") + QString::fromLatin1(document.jsonData->value));
    }
    void onStations(const tiv_korvella_rpc_json_message_t& document, const tiv::rpc::ClientInfo&, tiv::rpc::ErrorCode)
    {
        add(QStringLiteral("stations ") + QString::fromLatin1(document.jsonData->value));
    }
    QStringList received() const
    {
        QMutexLocker lock(&m_mutex);
        return m_received;
    }

private:
    void add(const QString& entry)
    {
        QMutexLocker lock(&m_mutex);
        m_received << entry;
    }
    mutable QMutex m_mutex;
    QStringList m_received;
};

const char* const fleetTopics[] = {"mclayout",       "mcstatus",          "pathnetwork",
                                   "localizationMode", "smartlog",        "smartnavigationplan",
                                   "smartlocations", "smartstations",     "smartrobotinfo",
                                   "smartmyrobotid", "smartjoblist",      "mapDir",
                                   "json_message_with_data_topic_35", "fleetcom_response", "mapDir_response",
                                   "map",            "mapPlanner"};

QStringList fleetTopicChanges(QChar sign)
{
    QStringList changes;
    for (const char* topic : fleetTopics)
        changes << sign + QStringLiteral("tiv_korvella_rpc_") + QLatin1String(topic);
    return changes;
}

} // namespace

class TestPlant4 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void eachDocumentReachesItsCallback_data();
    void eachDocumentReachesItsCallback();
    void mapsReachTheirCallbacksWithTheirGeometry_data();
    void mapsReachTheirCallbacksWithTheirGeometry();
    void documentPairsReachTheirCallbacks();
    void theLatestRobotTableWins();
    void queuedKindsKeepTheNewest20_data();
    void queuedKindsKeepTheNewest20();
    void sendMessageArrivesAsThatText();
    void mapDirRequest_data();
    void mapDirRequest();
    void editedLayoutIsPublished();
    void editedNavigationMapGoesOutWithZeroGeometry();
    void withoutAConnectionRequestsDoNothing();
    void twoPlant4OnOneConnectionBothReceive();
    void theLastPlant4SwitchesTheFleetTopicsOff();

private:
    std::unique_ptr<tivtest::FleetServerPeer> m_peer;
    std::unique_ptr<RecordingCom> m_com;
    std::unique_ptr<TopicWatch> m_watch;
    std::unique_ptr<RecordingPlant4> m_plant4;
    FleetStoreCounter m_stores;
};

void TestPlant4::initTestCase()
{
    m_peer = std::make_unique<tivtest::FleetServerPeer>();
    m_com = std::make_unique<RecordingCom>(clientName.toLatin1().constData());
    QCOMPARE(m_com->id(), ComId(1));
    m_com->setAddress(m_peer->address().toLatin1().constData());
    QVERIFY(m_com->connectToServer(true));
    m_watch = std::make_unique<TopicWatch>(m_peer->peerServer(), clientName);

    // Bound to connection 1 by default: the fleet topics are switched on, in their fixed order.
    m_plant4 = std::make_unique<RecordingPlant4>();
    QTRY_COMPARE(m_watch->changes(), fleetTopicChanges(QLatin1Char('+')));
    WorkerThread::instance(m_com->id())->addPlant4Reader(&m_stores);
}

void TestPlant4::cleanupTestCase()
{
    if (m_com)
        WorkerThread::instance(m_com->id())->removePlant4Reader(&m_stores);
    m_plant4.reset();
    m_watch.reset();
    m_com.reset();
    m_peer.reset();
}

void TestPlant4::eachDocumentReachesItsCallback_data()
{
    QTest::addColumn<Document>("document");
    QTest::addColumn<QString>("callback");
    QTest::newRow("robot table") << Document::RobotTable << QStringLiteral("smartrobotinfo");
    QTest::newRow("own robot id") << Document::OwnRobotId << QStringLiteral("smartmyrobotid");
    QTest::newRow("localisation mode") << Document::LocalizationMode << QStringLiteral("localizationMode");
    QTest::newRow("job list") << Document::JobList << QStringLiteral("smartjoblist");
    QTest::newRow("goal poses") << Document::GoalPoses << QStringLiteral("smartlocations");
    QTest::newRow("stations") << Document::Stations << QStringLiteral("smartstations");
    QTest::newRow("path layout") << Document::PathLayout << QStringLiteral("mclayout");
    QTest::newRow("path status") << Document::PathStatus << QStringLiteral("mcstatus");
    QTest::newRow("path network") << Document::PathNetwork << QStringLiteral("pathnetwork");
    QTest::newRow("navigation plan") << Document::NavigationPlan << QStringLiteral("smartnavigationplan");
    QTest::newRow("map directory") << Document::MapDirectory << QStringLiteral("mapDir");
    QTest::newRow("fleet log") << Document::FleetLog << QStringLiteral("smartlog");
    QTest::newRow("command response") << Document::CommandResponse << QStringLiteral("fleetcom_response");
}

void TestPlant4::eachDocumentReachesItsCallback()
{
    QFETCH(Document, document);
    QFETCH(QString, callback);
    const QByteArray json = "{\"for\":\"" + callback.toLatin1() + "\"}";
    m_plant4->events.clear();
    QVERIFY(m_peer->publishDocument(document, json));
    QTRY_VERIFY((m_com->processEvents(), m_plant4->events.contains(callback + QLatin1Char(' ') + json)));
}

void TestPlant4::mapsReachTheirCallbacksWithTheirGeometry_data()
{
    QTest::addColumn<MapLayer>("layer");
    QTest::addColumn<QString>("callback");
    QTest::newRow("localisation map") << MapLayer::Localisation << QStringLiteral("map");
    QTest::newRow("navigation map") << MapLayer::Navigation << QStringLiteral("mapPlanner");
}

void TestPlant4::mapsReachTheirCallbacksWithTheirGeometry()
{
    QFETCH(MapLayer, layer);
    QFETCH(QString, callback);
    tivtest::FleetServerPeer::Map map;
    map.data = "png:" + callback.toLatin1();
    map.width = 640;
    map.height = 480;
    map.resolution = 0.05;
    map.offsetx = 1.5;
    map.offsety = -2.25;
    m_plant4->events.clear();
    QVERIFY(m_peer->publishMap(layer, map));
    const QString expected = callback + QStringLiteral(" png:") + callback
        + QStringLiteral(" 640x480 %1 1.5 -2.25").arg(static_cast<double>(0.05f));
    QTRY_VERIFY2((m_com->processEvents(), m_plant4->events.contains(expected)),
                 qPrintable(m_plant4->events.join(QLatin1Char('|'))));
}

void TestPlant4::documentPairsReachTheirCallbacks()
{
    m_plant4->events.clear();
    QVERIFY(m_peer->publishMapDirectoryWithPreviews("{\"maps\":[]}", "previews"));
    QVERIFY(m_peer->publishMapDirectoryResponse("{\"ok\":true}", "answer"));
    QTRY_VERIFY((m_com->processEvents(), m_plant4->events.contains(QStringLiteral("mapDirWithData {\"maps\":[]}|previews"))
                                             && m_plant4->events.contains(QStringLiteral("mapDir_response {\"ok\":true}|answer"))));
}

void TestPlant4::theLatestRobotTableWins()
{
    m_com->processEvents();
    m_plant4->events.clear();
    // Each one stored before the next goes out: the peer keeps only the newest unsent value of a topic.
    for (int table = 1; table <= 3; ++table) {
        const int stored = m_stores.stores[FleetSmartrobotinfo].loadAcquire();
        QVERIFY(m_peer->publishDocument(Document::RobotTable, "table " + QByteArray::number(table)));
        QTRY_COMPARE(m_stores.stores[FleetSmartrobotinfo].loadAcquire(), stored + 1);
    }
    m_com->processEvents();
    QCOMPARE(m_plant4->events, QStringList{"smartrobotinfo table 3"});
}

void TestPlant4::queuedKindsKeepTheNewest20_data()
{
    QTest::addColumn<Document>("document");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("callback");
    QTest::newRow("command responses") << Document::CommandResponse << int(FleetFleetcomResponse)
                                       << QStringLiteral("fleetcom_response");
    QTest::newRow("fleet log") << Document::FleetLog << int(FleetSmartlog) << QStringLiteral("smartlog");
}

void TestPlant4::queuedKindsKeepTheNewest20()
{
    QFETCH(Document, document);
    QFETCH(int, kind);
    QFETCH(QString, callback);
    m_com->processEvents();
    m_plant4->events.clear();
    const int stored = m_stores.stores[kind].loadAcquire();
    for (int n = 1; n <= 25; ++n)
        QVERIFY(m_peer->publishDocument(document, QByteArray::number(n)));
    QTRY_COMPARE(m_stores.stores[kind].loadAcquire(), stored + 25);

    m_com->processEvents();
    QStringList expected;
    for (int n = 6; n <= 25; ++n)
        expected << callback + QLatin1Char(' ') + QString::number(n);
    QCOMPARE(m_plant4->events, expected);

    m_plant4->events.clear();
    m_com->processEvents();
    QCOMPARE(m_plant4->events, QStringList());
}

void TestPlant4::sendMessageArrivesAsThatText()
{
    QSignalSpy commands(m_peer.get(), &tivtest::FleetServerPeer::commandReceived);
    m_plant4->sendMessage("GotoPosition 1 2");
    QVERIFY(commands.wait());
    QCOMPARE(commands.first().first().toString(), QStringLiteral("GotoPosition 1 2"));
}

void TestPlant4::mapDirRequest_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("withDataPointer");
    QTest::addColumn<unsigned int>("dataSize");
    QTest::addColumn<bool>("shortForm");
    QTest::addColumn<QByteArray>("dataSent");
    QTest::newRow("json and data") << QByteArray("{\"cmd\":\"list\"}") << true << 4u << false << QByteArray("data");
    QTest::newRow("data pointer, size 0") << QByteArray("{\"a\":1}") << true << 0u << false << QByteArray();
    QTest::newRow("size, null pointer") << QByteArray("{\"b\":2}") << false << 4u << false << QByteArray();
    QTest::newRow("json only") << QByteArray("{\"c\":3}") << false << 0u << true << QByteArray();
}

void TestPlant4::mapDirRequest()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, withDataPointer);
    QFETCH(unsigned int, dataSize);
    QFETCH(bool, shortForm);
    QFETCH(QByteArray, dataSent);
    QSignalSpy requests(m_peer.get(), &tivtest::FleetServerPeer::mapDirectoryRequestReceived);
    const char data[] = "data and more";
    if (shortForm)
        m_plant4->mapDirRequest(json.constData(), static_cast<unsigned int>(json.size()));
    else
        m_plant4->mapDirRequest(json.constData(), static_cast<unsigned int>(json.size()),
                                withDataPointer ? data : nullptr, dataSize);
    QVERIFY(requests.wait());
    QCOMPARE(requests.first().at(0).toByteArray(), json);
    QCOMPARE(requests.first().at(1).toByteArray(), dataSent);
}

void TestPlant4::editedLayoutIsPublished()
{
    EditedDocuments edited;
    m_peer->peerServer().call([&](tivtest::PeerServer::Server& server) {
        tivtest::listenTo(server, QStringLiteral("tiv_korvella_rpc_smartlocations_edited"), &edited,
                          &EditedDocuments::onGoalPoses);
        tivtest::listenTo(server, QStringLiteral("tiv_korvella_rpc_smartstations_edited"), &edited,
                          &EditedDocuments::onStations);
    });
    QSignalSpy networks(m_peer.get(), &tivtest::FleetServerPeer::pathNetworkEdited);

    const QByteArray network = "<pathnetwork/>";
    m_plant4->savePathNetwork(network.constData(), static_cast<unsigned int>(network.size()));
    QVERIFY(networks.wait());
    QCOMPARE(networks.first().first().toByteArray(), network);

    const QByteArray goalPoses = "{\"goalposes\":[]}";
    const QByteArray stations = "{\"stations\":[]}";
    m_plant4->setSmartLocations(goalPoses.constData(), static_cast<unsigned int>(goalPoses.size()));
    m_plant4->setSmartStations(stations.constData(), static_cast<unsigned int>(stations.size()));
    QTRY_COMPARE(edited.received().size(), 2);
    QVERIFY(edited.received().contains(QStringLiteral("goal poses ") + QString::fromLatin1(goalPoses)));
    QVERIFY(edited.received().contains(QStringLiteral("stations ") + QString::fromLatin1(stations)));

    m_peer->peerServer().call([](tivtest::PeerServer::Server& server) {
        server.unregisterTopicListener(QStringLiteral("tiv_korvella_rpc_smartlocations_edited"));
        server.unregisterTopicListener(QStringLiteral("tiv_korvella_rpc_smartstations_edited"));
    });
}

void TestPlant4::editedNavigationMapGoesOutWithZeroGeometry()
{
    QSignalSpy maps(m_peer.get(), &tivtest::FleetServerPeer::navigationMapEdited);
    const QByteArray image = "edited png";
    m_plant4->setMapPlanner(image.constData(), static_cast<unsigned int>(image.size()));
    QVERIFY(maps.wait());
    const tivtest::FleetServerPeer::Map sent = m_peer->editedNavigationMaps().last();
    QCOMPARE(sent.data, image);
    QCOMPARE(sent.width, 0);
    QCOMPARE(sent.height, 0);
    QCOMPARE(sent.resolution, 0.0);
    QCOMPARE(sent.offsetx, 0.0);
    QCOMPARE(sent.offsety, 0.0);
}

void TestPlant4::withoutAConnectionRequestsDoNothing()
{
    RecordingPlant4 unbound;
    unbound.setComId(ComId::null());
    unbound.sendMessage("not sent");
    unbound.processEvents();

    QString thrown;
    try {
        unbound.setComId(ComId(99));
    } catch (const KorvellaException& exception) {
        thrown = QString::fromLatin1(exception.what());
    }
    QCOMPARE(thrown, QStringLiteral("Invalid comID"));
    unbound.sendMessage("not sent either");
    unbound.processEvents();

    QSignalSpy commands(m_peer.get(), &tivtest::FleetServerPeer::commandReceived);
    m_plant4->sendMessage("marker");
    QVERIFY(commands.wait());
    QVERIFY(!m_peer->commands().contains(QStringLiteral("not sent")));
    QVERIFY(!m_peer->commands().contains(QStringLiteral("not sent either")));
    QVERIFY(unbound.events.isEmpty());
}

void TestPlant4::twoPlant4OnOneConnectionBothReceive()
{
    m_com->processEvents();
    m_plant4->events.clear();
    auto second = std::make_unique<RecordingPlant4>();
    QVERIFY(m_peer->publishDocument(Document::JobList, "jobs 1"));
    const QString expected = QStringLiteral("smartjoblist jobs 1");
    QTRY_VERIFY((m_com->processEvents(), m_plant4->events.contains(expected)));
    QVERIFY(second->events.contains(expected));

    // Removing one keeps the topics on for the other.
    second.reset();
    QVERIFY(m_peer->publishDocument(Document::JobList, "jobs 2"));
    QTRY_VERIFY((m_com->processEvents(), m_plant4->events.contains(QStringLiteral("smartjoblist jobs 2"))));
    QVERIFY(!m_watch->changes().join(QLatin1Char(' ')).contains(QLatin1Char('-')));
}

void TestPlant4::theLastPlant4SwitchesTheFleetTopicsOff()
{
    WorkerThread::instance(m_com->id())->removePlant4Reader(&m_stores);
    m_plant4.reset();
    QTRY_COMPARE(m_watch->changes(), fleetTopicChanges(QLatin1Char('+')) + fleetTopicChanges(QLatin1Char('-')));
}

QTEST_GUILESS_MAIN(TestPlant4)
#include "tst_plant4.moc"
