// The application core put together as the console's start-up makes it, against the fleet-server and robot test
// peers over 127.0.0.1: fleet documents reach their models, the robot table makes robots whose links reach robot
// peers, the master robot takes over the fleet-wide drawings, person following and taught positions go out with
// the real job list, goal poses and robot pose, the image providers serve real robots, and the loss of the fleet
// server stops everything bound to it.

#include "apptest_fleet.h"
#include "apptest_images.h"
#include "apptest_support.h"

#include "CameraImageProvider.h"
#include "ConsoleStartup.h"
#include "DebugObject.h"
#include "DebugObjects.h"
#include "GoalPoseContainer.h"
#include "JobContainer.h"
#include "MapProvider.h"
#include "NavAreaContainer.h"
#include "Path.h"
#include "PathNetwork.h"
#include "PathStatus.h"
#include "PathStatusData.h"
#include "Pose.h"
#include "StationsContainer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

using Document = tivtest::FleetServerPeer::Document;

namespace {

// The number at the end matches the 34 passed to set_json_message_with_data() in the tests. The
// tests use the name to see who subscribes to the drawings.
const char* const fleetDrawingsTopic = "tiv_korvella_rpc_json_message_with_data_topic_34";

// Every robot gets the state "idle"; a test that needs another state writes its own document. An
// empty list gives an empty DATA array, which removes all robots.
QByteArray robotTable(const QList<QPair<int, QString>>& robots)
{
    QJsonArray entries;
    for (const auto& robot : robots)
        entries.append(QJsonObject{{"id", robot.first}, {"state", "idle"}, {"ipaddress", robot.second}});
    return QJsonDocument(QJsonObject{{"DATA", entries}}).toJson(QJsonDocument::Compact);
}

// The key tells the tests which document, and so which connection, a drawing came from.
QByteArray lineDrawing(const QString& key)
{
    return QStringLiteral(R"({"lines":[{"key":"%1","x0":0,"y0":0,"x1":1,"y1":1}]})").arg(key).toLatin1();
}

// Drawings are kept per robot id, with -1 for the fleet-wide ones. An unknown key gives a null
// pointer.
bool hasDrawing(int robotId, const QString& key)
{
    return DebugObjects::_impl->getObject(robotId, key).value<DebugObject*>() != nullptr;
}

/// Clients that come to a peer and leave it, by the name they gave.
class Visitors
{
public:
    explicit Visitors(tiv::korvella::rpc::Server* server)
        : m_state(std::make_shared<State>())
    {
        // The handlers capture the shared state and not this object. They are connected directly
        // and so run in the thread that emits, which is why each one locks the mutex. A handler
        // still running while a Visitors object goes away keeps the state alive through its own
        // shared_ptr.
        const auto record = [state = m_state](bool arrived) {
            return [state, arrived](const tiv::rpc::ClientInfo& info) {
                QMutexLocker lock(&state->mutex);
                (arrived ? state->arrived : state->left) << info;
            };
        };
        m_connections << QObject::connect(server, &tiv::rpc::Server::clientConnected, server, record(true),
                                          Qt::DirectConnection);
        m_connections << QObject::connect(server, &tiv::rpc::Server::clientDisconnected, server, record(false),
                                          Qt::DirectConnection);
        // The name is known once the client subscribes.
        m_connections << QObject::connect(
            server, &tiv::rpc::Server::registeredTopicListener, server,
            [state = m_state](const QString&, const tiv::rpc::ClientInfo& info) {
                QMutexLocker lock(&state->mutex);
                // A client that comes back under the same name replaces its earlier entry, so the
                // port found is that of the current link.
                state->named.insert(info.name, info);
            },
            Qt::DirectConnection);
    }
    ~Visitors()
    {
        for (const QMetaObject::Connection& connection : qAsConst(m_connections))
            QObject::disconnect(connection);
    }
    // Counts every arrival so far and is not reduced when a client leaves. An unchanged count
    // therefore proves that no link was made anew.
    int arrived() const
    {
        QMutexLocker lock(&m_state->mutex);
        return m_state->arrived.size();
    }
    int left() const
    {
        QMutexLocker lock(&m_state->mutex);
        return m_state->left.size();
    }
    /// The last client that subscribed under `name`; a port of -1 when there was none.
    tiv::rpc::ClientInfo named(const QString& name) const
    {
        QMutexLocker lock(&m_state->mutex);
        return m_state->named.value(name);
    }

private:
    struct State
    {
        // Guards the three containers below, which the server's handlers fill while the test reads
        // them.
        QMutex mutex;
        QList<tiv::rpc::ClientInfo> arrived;
        QList<tiv::rpc::ClientInfo> left;
        QMap<QString, tiv::rpc::ClientInfo> named;
    };
    std::shared_ptr<State> m_state;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace

// The tests share one fleet peer and one connection, and QtTest runs them in the order of their
// declaration. The loss test must stay last because it destroys the fleet peer. Models keep their
// contents between tests, so each test delivers the documents it depends on.
class tst_ConsoleCore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void layoutDocumentsReachTheirModels();
    void jobListAndFleetDrawingsReachTheirModels();
    void fleetDrawingsCapCountsEveryArray();
    void nestedPathNetworkLeavesTheLiveNetwork();
    void stationBeltCountGoesBackUnchanged();
    void resentGoalPosesKeepTheirObjects();
    void robotTableMakesUpdatesAndRemovesLinkedRobots();
    void commandResponsesReachTheRobotsJobTexts_data();
    void commandResponsesReachTheRobotsJobTexts();
    void masterRobotTakesOverTheFleetDrawings();
    void followPersonCommands();
    void teachPositionTakesTheRobotPoseAndTheFirstFreeGoalPoseId();
    void imageProvidersServeRealRobots();
    void lossOfTheFleetServerStopsEverythingBoundToIt();

private:
    bool deliver(Document document, const QByteArray& json);
    bool applyRobotTable(const QList<QPair<int, QString>>& robots);
    /// The next command the fleet peer receives after the call, with `marker` sent last to show that the
    /// commands in `action` are all in.
    QStringList commandsOf(const std::function<void()>& action);

    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<tivtest::FleetServerPeer> m_fleet;
    // Made on *m_fleet, so it has to be reset before m_fleet wherever the two are taken down.
    std::unique_ptr<apptest::SubscriptionWatch> m_watch;
    std::unique_ptr<apptest::MessageLog> m_log;
};

void tst_ConsoleCore::initTestCase()
{
    QThreadPool::globalInstance()->setExpiryTimeout(0);
    qRegisterMetaType<tiv::rpc::ClientInfo>();
    // Comes before any application object is made, so that none of them reads or writes settings
    // other than the test's.
    apptest::useTestSettings("tst_consolecore");
    ConsoleStartup::registerMetaTypes();
    // The objects behind the _impl pointers must exist before the connection is opened, because
    // arriving documents go straight to them.
    ConsoleStartup::createEagerObjects();
    m_engine = std::make_unique<QQmlEngine>();
    ConsoleStartup::addImageProviders(*m_engine);
    m_log = std::make_unique<apptest::MessageLog>();

    m_fleet = std::make_unique<tivtest::FleetServerPeer>();
    m_watch = std::make_unique<apptest::SubscriptionWatch>(*m_fleet);
    MyCom::_impl->setServerAddress(m_fleet->address());
    MyCom::_impl->establishConnection();
    QTRY_COMPARE_WITH_TIMEOUT(MyCom::_impl->connectionStatus(), 2, 10000);
    // A connection alone is not enough: a document published before the console has subscribed to
    // its topic would not reach it. Both topics are awaited so that the first test can publish at
    // once.
    QTRY_VERIFY_WITH_TIMEOUT(m_watch->has(QStringLiteral("tiv_korvella_rpc_mapPlanner")), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(m_watch->has(QLatin1String(fleetDrawingsTopic)), 10000);
}

void tst_ConsoleCore::cleanupTestCase()
{
    // Robots and their links first, then the fleet link and the connection it serves.
    delete RobotContainer::_impl;
    delete MyPlant4::_impl;
    delete MyCom::_impl;
    m_engine.reset();
    // After the loss test the watch and the fleet peer are already gone; resetting an empty
    // pointer does nothing.
    m_watch.reset();
    m_fleet.reset();
    m_log.reset();
    QSettings().clear();
}

// The barrier runs only after a successful publish. Once it has passed, callers read the models
// directly with QCOMPARE; the robot table is the exception and needs applyRobotTable().
bool tst_ConsoleCore::deliver(Document document, const QByteArray& json)
{
    return m_fleet->publishDocument(document, json) && apptest::fleetBarrier(*m_fleet);
}

bool tst_ConsoleCore::applyRobotTable(const QList<QPair<int, QString>>& robots)
{
    if (!deliver(Document::RobotTable, robotTable(robots)))
        return false;
    // The table is applied in a later turn of the event loop than the pump that delivered it.
    return QTest::qWaitFor([&] {
        // The count alone would accept the old robots 3 and 4 for a table with 5 and 6, so each id
        // is looked up as well. A table with the same ids as before passes at once, so a test that
        // changes only a state has to wait for that state itself.
        if (RobotContainer::_impl->count() != robots.size())
            return false;
        for (const auto& robot : robots) {
            if (!RobotContainer::_impl->findRobot(robot.first))
                return false;
        }
        return true;
    });
}

QStringList tst_ConsoleCore::commandsOf(const std::function<void()>& action)
{
    // The peer keeps all commands since the start, so only those after this position belong to the
    // action.
    const int before = m_fleet->commands().size();
    action();
    // An empty result could also mean that the commands are still on their way. The marker settles
    // this, which is how the tests can claim that nothing was sent.
    MyPlant4::_impl->abortMapping();
    // Commands leave one connection in the order they were given: the marker comes last.
    if (!QTest::qWaitFor([&] { return m_fleet->commands().mid(before).contains(QStringLiteral("AbortMapping")); }))
        return {QStringLiteral("marker not received")};
    QStringList received = m_fleet->commands().mid(before);
    // Takes the marker off again, so callers compare only the commands of their own action.
    received.removeLast();
    return received;
}

void tst_ConsoleCore::layoutDocumentsReachTheirModels()
{
    QVERIFY(deliver(Document::GoalPoses, R"({"DATA":[{"id":1,"x":2.5,"y":-1,"phi":90,"type":"pose"},
                                                     {"id":2,"x":10.25,"y":4,"phi":180,"type":"parking"},
                                                     {"id":4,"x":-3,"y":0.5,"phi":0,"type":"charging"}]})"));
    QCOMPARE(GoalPoseContainer::_impl->count(), 3);
    QCOMPARE(GoalPoseContainer::_impl->findGoalPose(2)->pose()->x(), 10.25);

    QVERIFY(deliver(Document::Stations, R"({"DATA":[{"id":2,"x":5,"y":3.5,"phi":-90,"numBelts":3,
        "stationType":"CS-BXS","dockingType":"LASER-IR","approachLocation":1}]})"));
    QCOMPARE(StationsContainer::_impl->count(), 1);
    QCOMPARE(StationsContainer::_impl->findStation(2)->numBelts(), 3);

    // The status refers to the nodes of the layout, which comes first.
    QVERIFY(deliver(Document::PathLayout, R"({"DATA":[{"id":4,"x":1,"y":2,"path":7,"pose":1},{"id":5}]})"));
    QVERIFY(deliver(Document::PathStatus, R"({"STATUS":[{"id":4,"sts":2,"rId":5}]})"));
    const QVariantList layout = PathStatus::_impl->layout();
    QCOMPARE(layout.size(), 2);
    const auto* node = layout.first().value<PathStatusData*>();
    // The path comes from the layout document, the status and the robot from the status document.
    // Both end up in the same node because they name the id 4.
    QCOMPARE(node->pathId(), 7);
    QCOMPARE(node->status(), 2);
    QCOMPARE(node->robotId(), 5);

    // Paths and navigation areas travel in one document; both models take it.
    QVERIFY(deliver(Document::PathNetwork, R"(<root><paths>
        <path id="1" direction="1" width="1"><nodes>
         <node id="1" navArea="0"><x>1</x><y>1</y></node>
         <node id="2" navArea="0" posid="2"><x>2</x><y>1</y></node></nodes></path></paths>
        <areas><area id="0"><point x="0" y="0"/><point x="3" y="0"/><point x="3" y="3"/></area></areas></root>)"));
    QCOMPARE(PathNetwork::_impl->network().size(), 1);
    QCOMPARE(NavAreaContainer::singleton()->areas().size(), 1);
}

void tst_ConsoleCore::jobListAndFleetDrawingsReachTheirModels()
{
    QVERIFY(deliver(Document::JobList, R"({"DATA":[{"id":70001,"robotid":3,"type":"goto","state":"queued"},
                                                   {"id":70002,"robotid":4,"type":"goto","state":"started"}]})"));
    QCOMPARE(JobContainer::_impl->count(), 2);
    // Rows follow the order of the document, so the second job is in row 1.
    QCOMPARE(JobContainer::_impl->rowFromId(70002), 1);

    // No master robot: the fleet connection delivers the fleet-wide drawings, under robot id -1.
    QCOMPARE(MyCom::_impl->masterRobotId(), -1);
    // Topic 34 is published directly on the server and not through deliver(), so there is no
    // barrier and the result has to be awaited.
    QVERIFY(m_fleet->peerServer().call([](tiv::korvella::rpc::Server& server) {
        return server.set_json_message_with_data(34, lineDrawing(QStringLiteral("fleet")), QByteArray());
    }));
    QTRY_VERIFY(hasDrawing(-1, QStringLiteral("fleet")));
}

void tst_ConsoleCore::fleetDrawingsCapCountsEveryArray()
{
    // 6 000 lines and 6 000 circles: the document's 10 000 entries are the lines and the first 4 000 circles.
    QJsonArray lines;
    QJsonArray circles;
    for (int i = 0; i < 6000; ++i) {
        lines.append(QJsonObject{{"key", QStringLiteral("l%1").arg(i)}, {"x0", i}, {"y0", 0}, {"x1", i}, {"y1", 1}});
        circles.append(QJsonObject{{"key", QStringLiteral("c%1").arg(i)}, {"x", i}, {"y", 2}, {"radius", 0.5}});
    }
    const QByteArray document =
        QJsonDocument(QJsonObject{{"lines", lines}, {"circles", circles}}).toJson(QJsonDocument::Compact);
    // Debug messages are switched off while the thousands of entries are read. The results are
    // held in sent and arrived, and the filter is lifted before the first QVERIFY, because a
    // failing QVERIFY leaves the function and would keep the messages off for later tests.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    const bool sent = m_fleet->peerServer().call([&document](tiv::korvella::rpc::Server& server) {
        return server.set_json_message_with_data(34, document, QByteArray());
    });
    // c3999 is the last entry under the cap: 6000 lines leave room for 4000 circles, c0 to c3999.
    // Waiting for it makes the checks for missing circles below meaningful.
    const bool arrived = QTest::qWaitFor([] { return hasDrawing(-1, QStringLiteral("c3999")); }, 10000);
    QLoggingCategory::setFilterRules(QString());
    QVERIFY(sent);
    QVERIFY(arrived);
    QVERIFY(hasDrawing(-1, QStringLiteral("l5999")));
    QVERIFY(!hasDrawing(-1, QStringLiteral("c4000")));
    QVERIFY(!hasDrawing(-1, QStringLiteral("c5999")));
    QVERIFY(!hasDrawing(-1, QStringLiteral("fleet"))); // the earlier document's line is gone
}

void tst_ConsoleCore::nestedPathNetworkLeavesTheLiveNetwork()
{
    // A small readable document is taken first, to have a known network with path 3 that the next
    // document must leave alone.
    QVERIFY(deliver(Document::PathNetwork, R"(<root><paths><path id="3"><nodes>
        <node><x>1</x><y>1</y></node><node><x>2</x><y>1</y></node></nodes></path></paths>
        <areas><area><point x="0" y="0"/><point x="3" y="0"/><point x="3" y="3"/></area></areas></root>)"));
    const QList<int> liveIds{3};
    QCOMPARE(PathNetwork::_impl->paths().keys(), liveIds);
    // Kept to show below that the very same object survives, not just a path with the same id.
    Path* live = PathNetwork::_impl->paths().value(3);

    // The fleet link takes the next document after this one: the console is still there and answers.
    const QByteArray nested =
        QByteArray("<pathnetwork>").repeated(50000) + QByteArray("</pathnetwork>").repeated(50000);
    QVERIFY(deliver(Document::PathNetwork, nested));
    QCOMPARE(MyCom::_impl->connectionStatus(), 2);
    QCOMPARE(PathNetwork::_impl->paths().keys(), liveIds);
    QCOMPARE(PathNetwork::_impl->paths().value(3), live);
    QCOMPARE(NavAreaContainer::singleton()->areaList().size(), 1);

    // Cancel goes back to the last readable document, not to the nested one.
    PathNetwork::_impl->paths().value(3)->nodeList().first()->setPosition(QPointF(9, 9));
    PathNetwork::_impl->rejectChanges();
    NavAreaContainer::singleton()->rejectChanges();
    QCOMPARE(PathNetwork::_impl->paths().keys(), liveIds);
    QCOMPARE(PathNetwork::_impl->paths().value(3)->nodeList().first()->position(), QPointF(1, 1));
    QCOMPARE(NavAreaContainer::singleton()->areaList().size(), 1);
}

// The belt count must be neither limited nor written as 1e+08, since acceptChanges() sends every
// station back to the fleet server. The command lists id, x, y, phi, belts, station type, docking
// type and approach location, each as it was received.
void tst_ConsoleCore::stationBeltCountGoesBackUnchanged()
{
    QVERIFY(deliver(Document::Stations, R"({"DATA":[{"id":2,"x":5,"y":3.5,"phi":-90,"numBelts":100000000,
        "stationType":"CS-BXS","dockingType":"LASER-IR","approachLocation":7}]})"));
    QCOMPARE(StationsContainer::_impl->findStation(2)->numBelts(), 100000000);
    QCOMPARE(commandsOf([] { StationsContainer::_impl->acceptChanges(); }),
             QStringList{"ReplaceStations Station 2 5 3.5 -90 100000000 CS-BXS LASER-IR 7"});
}

void tst_ConsoleCore::resentGoalPosesKeepTheirObjects()
{
    // Ids and x values are the same in each document and only y depends on the argument, so the
    // second delivery moves all poses without adding or removing one.
    const auto goalPoses = [](double y) {
        QJsonArray entries;
        for (int id = 1; id <= 1000; ++id)
            entries.append(QJsonObject{{"id", id}, {"x", id * 0.5}, {"y", y}, {"phi", 0}});
        return QJsonDocument(QJsonObject{{"DATA", entries}}).toJson(QJsonDocument::Compact);
    };
    QVERIFY(deliver(Document::GoalPoses, goalPoses(0)));
    QCOMPARE(GoalPoseContainer::_impl->count(), 1000);
    QList<GoalPose*> before;
    for (int id = 1; id <= 1000; ++id)
        before << GoalPoseContainer::_impl->findGoalPose(id);
    // Index 499 is the goal pose with the id 500, as the ids start at 1.
    QSignalSpy moved(before.at(499), &GoalPose::poseChanged);
    QSignalSpy removed(before.at(499), &GoalPose::removed);

    QVERIFY(deliver(Document::GoalPoses, goalPoses(2.5)));
    QCOMPARE(GoalPoseContainer::_impl->count(), 1000);
    for (int id = 1; id <= 1000; ++id) {
        GoalPose* goalPose = GoalPoseContainer::_impl->findGoalPose(id);
        // Equal pointers show that the poses were updated in place, so whatever holds a GoalPose
        // stays valid when the document is sent again.
        QCOMPARE(goalPose, before.at(id - 1));
        QCOMPARE(goalPose->pose()->x(), id * 0.5);
        QCOMPARE(goalPose->pose()->y(), 2.5);
    }
    // One signal for the whole move, and no removal in between.
    QCOMPARE(moved.count(), 1);
    QCOMPARE(removed.count(), 0);
}

void tst_ConsoleCore::robotTableMakesUpdatesAndRemovesLinkedRobots()
{
    tivtest::RobotPeer first;
    tivtest::RobotPeer second;
    // Declared after the peers and therefore destroyed before them, so the handlers are
    // disconnected while the servers still exist.
    Visitors firstVisitors(first.peerServer().server());
    Visitors secondVisitors(second.peerServer().server());
    apptest::Subscriptions firstTopics(first);

    QVERIFY(applyRobotTable({{3, first.address()}, {4, second.address()}}));
    QTRY_COMPARE(firstVisitors.arrived(), 1);
    QTRY_COMPARE(secondVisitors.arrived(), 1);
    // A pose published before the robot's link has subscribed would be lost.
    QTRY_VERIFY(firstTopics.has(QStringLiteral("pose")));
    Robot* three = RobotContainer::_impl->findRobot(3);
    QCOMPARE(three->address(), first.address());
    QCOMPARE(three->smartRobotState(), Robot::SmartRobotState_Idle);
    QVERIFY(first.publishPose(1.5, -2, 0));
    QTRY_COMPARE(three->pose()->x(), 1.5);

    // An update keeps robot 3 and its link; robot 4 goes, and its link with it.
    QVERIFY(deliver(Document::RobotTable, QStringLiteral(R"({"DATA":[{"id":3,"state":"error","ipaddress":"%1"}]})")
                                              .arg(first.address())
                                              .toLatin1()));
    QTRY_COMPARE(three->smartRobotState(), Robot::SmartRobotState_Error);
    QTRY_COMPARE(RobotContainer::_impl->count(), 1);
    QCOMPARE(RobotContainer::_impl->findRobot(3), three);
    QTRY_COMPARE(secondVisitors.left(), 1);
    // Robot 3 kept its link through the update. The arrival count of 1 at the end confirms that it
    // was not dropped and made again unnoticed.
    QCOMPARE(firstVisitors.left(), 0);

    QVERIFY(applyRobotTable({}));
    QTRY_COMPARE(firstVisitors.left(), 1);
    QCOMPARE(firstVisitors.arrived(), 1);
}

// The state text is passed on whole, and what follows "Error-" becomes the error text. A state
// without error empties the error text. The robot id comes as the text "6" and not as a number,
// and both command names are accepted.
void tst_ConsoleCore::commandResponsesReachTheRobotsJobTexts_data()
{
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<QString>("jobState");
    QTest::addColumn<QString>("jobError");
    QTest::newRow("error") << QByteArray(R"({"TYPE":"fleetcom-response","korvellaid":"6","COMMAND":"JobInfo",
                                             "state":"Error-Blocked"})")
                           << "Error-Blocked" << "Blocked";
    QTest::newRow("running") << QByteArray(R"({"TYPE":"fleetcom-response","korvellaid":"6","COMMAND":"CommandInfo",
                                               "state":"Running"})")
                             << "Running" << "";
}

void tst_ConsoleCore::commandResponsesReachTheRobotsJobTexts()
{
    QFETCH(QByteArray, response);
    QFETCH(QString, jobState);
    QFETCH(QString, jobError);
    tivtest::RobotPeer peer;
    QVERIFY(applyRobotTable({{6, peer.address()}}));
    Robot* robot = RobotContainer::_impl->findRobot(6);
    // Gives the "running" row an old error to clear. It is set before the spies are made, so it is
    // not counted.
    robot->setJobErrorMessage(QStringLiteral("before"));
    QSignalSpy stateChanged(robot, &Robot::jobStateMessageChanged);
    QSignalSpy errorChanged(robot, &Robot::jobErrorMessageChanged);

    QVERIFY(deliver(Document::CommandResponse, response));
    QCOMPARE(robot->jobStateMessage(), jobState);
    QCOMPARE(robot->jobErrorMessage(), jobError);
    QCOMPARE(stateChanged.count(), 1);
    QCOMPARE(errorChanged.count(), 1);
    // Removes the robot while its peer still exists, so the next test or row starts without
    // robots.
    QVERIFY(applyRobotTable({}));
}

void tst_ConsoleCore::masterRobotTakesOverTheFleetDrawings()
{
    Visitors visitors(m_fleet->peerServer().server());
    // Each change is the topic name with a plus sign for a new subscription or a minus sign for
    // one given up.
    const auto changesOfDrawings = [&] { return m_watch->changes().filter(QLatin1String(fleetDrawingsTopic)); };
    const QStringList before = changesOfDrawings();

    // The robot on the fleet server's own address is the master: its link reports itself once it is up.
    QVERIFY(applyRobotTable({{5, m_fleet->address()}}));
    QTRY_COMPARE_WITH_TIMEOUT(MyCom::_impl->masterRobotId(), 5, 10000);
    // The fleet connection gives up the drawings as soon as there is a master, so that they do not
    // arrive twice. The comparison with the whole list also rules out extra changes.
    QTRY_COMPARE(changesOfDrawings(), before + QStringList(QStringLiteral("-") + fleetDrawingsTopic));
    // The robot's link must have given its name before it can be found and dropped further down.
    QTRY_VERIFY(visitors.named(QStringLiteral("korvellaCom")).port >= 0);

    // Its own connection now delivers the drawings, under its id.
    QVERIFY(m_fleet->peerServer().call([](tiv::korvella::rpc::Server& server) {
        return server.set_json_message_with_data(34, lineDrawing(QStringLiteral("master")), QByteArray());
    }));
    QTRY_VERIFY(hasDrawing(5, QStringLiteral("master")));
    // Had the fleet connection kept its subscription, the same line would also be stored under -1.
    QVERIFY(!hasDrawing(-1, QStringLiteral("master")));

    // Its link drops while its address is set: no master until the link is back.
    QSignalSpy masterChanged(MyCom::_impl, &MyCom::masterRobotIdChanged);
    // The state without a master is short and polling could miss it, so each new value is recorded
    // as it is announced.
    QList<int> masters;
    const QMetaObject::Connection following = connect(MyCom::_impl, &MyCom::masterRobotIdChanged, this,
                                                      [&] { masters << MyCom::_impl->masterRobotId(); });
    // Address and port single out the robot's link, as the fleet link is a client of the same
    // server and must stay connected.
    const tiv::rpc::ClientInfo link = visitors.named(QStringLiteral("korvellaCom"));
    m_fleet->peerServer().call(
        [&](tiv::korvella::rpc::Server& server) { server.disconnectClient(link.address, quint16(link.port)); });
    QTRY_COMPARE_WITH_TIMEOUT(masters, (QList<int>{-1, 5}), 10000);
    // The handler writes to the local list and must not outlive it.
    disconnect(following);
    // The first entry is the takeover from above. The drop makes the fleet connection subscribe
    // again, and the return of the link makes it give up the drawings a second time.
    const QStringList dropAndReturn{QStringLiteral("-") + fleetDrawingsTopic, QStringLiteral("+") + fleetDrawingsTopic,
                                    QStringLiteral("-") + fleetDrawingsTopic};
    QTRY_COMPARE(changesOfDrawings(), before + dropAndReturn);

    // An address cleared first reports nothing.
    masterChanged.clear();
    RobotContainer::_impl->findRobot(5)->setAddress(QString());
    QVERIFY(applyRobotTable({}));
    QCOMPARE(masterChanged.count(), 0);
    QCOMPARE(MyCom::_impl->masterRobotId(), 5);
    // Removing the robot left 5 as the master, so it is taken back by hand. Without this no
    // connection would deliver the fleet-wide drawings to the later tests, which is why the new
    // subscription is awaited too.
    MyCom::_impl->setMasterRobotId(-1);
    QTRY_VERIFY(changesOfDrawings().endsWith(QStringLiteral("+") + fleetDrawingsTopic));
}

void tst_ConsoleCore::followPersonCommands()
{
    QVERIFY(deliver(Document::JobList, R"({"DATA":[
        {"id":70011,"robotid":3,"type":"followperson","state":"started"},
        {"id":70012,"robotid":4,"type":"followperson","state":"queued"}]})"));

    // Robot 3 has a started job of the type followperson, so the position goes out as an update of
    // that job, 70011.
    QCOMPARE(commandsOf([] { MyPlant4::_impl->startPersonTracking(3, 1.5, -2.25); }),
             QStringList{"UpdateJob StartFollowPerson 70011 1.5 -2.25"});
    // Robot 4's job has not started: nothing goes out.
    m_log->clear();
    QCOMPARE(commandsOf([] { MyPlant4::_impl->startPersonTracking(4, 1, 1); }), QStringList{});
    QCOMPARE(m_log->count(QStringLiteral("MyPlant4::startPersonTracking no job found")), 1);

    // A running job is ended whatever the switch says.
    QCOMPARE(commandsOf([] {
                 MyPlant4::_impl->setPersonTrackingEnabled(3, false);
                 MyPlant4::_impl->setPersonTrackingEnabled(3, true);
             }),
             (QStringList{"EndJob 70011", "EndJob 70011"}));
    QCOMPARE(commandsOf([] { MyPlant4::_impl->setPersonTrackingEnabled(4, false); }), QStringList{});

    // Robot 4 has only a queued job, so switching on pushes a new one, while switching off above
    // sent nothing.
    const QStringList pushed = commandsOf([] { MyPlant4::_impl->setPersonTrackingEnabled(4, true); });
    QCOMPARE(pushed.size(), 1);
    const QStringList words = pushed.first().split(QLatin1Char(' '));
    QCOMPARE(words.size(), 5);
    QCOMPARE(words.mid(0, 2), (QStringList{"PushJob", "FollowPerson"}));
    // The last word is the robot's id. The job id in the middle is chosen at run time, so it is
    // checked apart from the fixed words.
    QCOMPARE(words.mid(3), (QStringList{"1", "4"}));
    bool isNumber = false;
    const int jobId = words.at(2).toInt(&isNumber);
    QVERIFY(isNumber);
    QVERIFY(jobId >= 65535);
    // Row -1 means that the id is not in the job list, so the new job cannot be mistaken for one
    // of the two known ones.
    QCOMPARE(JobContainer::_impl->rowFromId(jobId), -1);
}

void tst_ConsoleCore::teachPositionTakesTheRobotPoseAndTheFirstFreeGoalPoseId()
{
    // The ids 1, 2 and 4 are taken, so the gap at 3 is used and not the next number after the
    // highest.
    QVERIFY(deliver(Document::GoalPoses, R"({"DATA":[{"id":1,"x":0,"y":0},{"id":2,"x":1,"y":0},{"id":4,"x":2,"y":0}]})"));
    tivtest::RobotPeer peer;
    QVERIFY(applyRobotTable({{8, peer.address()}}));
    Robot* robot = RobotContainer::_impl->findRobot(8);
    // The pose is published again on every try, because one sent before the robot's link has
    // subscribed would be lost. The peer sends radians and the model holds degrees: pi / 2 becomes
    // 90.
    QTRY_VERIFY(peer.publishPose(1.25, -0.5, 1.5707963267948966) && robot->pose()->phi() == 90);
    QCOMPARE(robot->pose()->x(), 1.25);

    QCOMPARE(commandsOf([] { MyPlant4::_impl->storeCurrentPosition(8); }),
             QStringList{"TeachPosition 3 1.25 -0.5 90 0 0"});
    // An unknown robot has no pose to store, so no command goes out.
    QCOMPARE(commandsOf([] { MyPlant4::_impl->storeCurrentPosition(99); }), QStringList{});
    QVERIFY(applyRobotTable({}));
}

void tst_ConsoleCore::imageProvidersServeRealRobots()
{
    MapProvider* maps = MapProvider::_impl;
    CameraImageProvider* cameras = CameraImageProvider::_impl;
    const QImage defaultMap = maps->requestImage(QStringLiteral("localisationMap"), nullptr, QSize());
    QCOMPARE(defaultMap.size(), QSize(1000, 1000));
    QCOMPARE(maps->localisationMap(), QImage(QStringLiteral(":/defaultmap")));

    tivtest::RobotPeer peer;
    apptest::Subscriptions topics(peer);
    QVERIFY(applyRobotTable({{7, peer.address()}}));
    Robot* robot = RobotContainer::_impl->findRobot(7);
    const QImage placeholder(QStringLiteral(":/noCameraImageAvailabe"));
    QCOMPARE(placeholder.size(), QSize(320, 240));
    // Until a frame arrives the robot is served the same picture as an id without a robot, as the
    // last line of this test shows.
    QCOMPARE(cameras->requestImage(QStringLiteral("7"), nullptr, QSize()), placeholder);
    // Nothing to show yet: one transparent pixel.
    QCOMPARE(maps->requestImage(QStringLiteral("costMap7"), nullptr, QSize()).size(), QSize(1, 1));

    // The cost map of the robot's planner stream.
    QTRY_VERIFY(topics.has(apptest::jsonTopic(36)));
    const QByteArray part = apptest::png(apptest::filled(QSize(16, 2), QColor(200, 0, 0)));
    // The header says where the image lies in the binary part: from offset 0 over its full size.
    // With EOF set, this single part completes the map.
    const QByteArray header = QJsonDocument(QJsonObject{{"resolution", 0.05}, {"offsetx", 0}, {"offsety", 0},
                                                        {"INFO", QJsonArray{QJsonObject{{"type", "costMap"},
                                                                                        {"dataOffset", 0},
                                                                                        {"dataSize", part.size()},
                                                                                        {"EOF", true}}}}})
                                  .toJson(QJsonDocument::Compact);
    QVERIFY(peer.publishJsonWithData(36, header, part));
    QTRY_COMPARE(maps->requestImage(QStringLiteral("costMap7"), nullptr, QSize()).size(), QSize(16, 2));
    const QImage served = maps->requestImage(QStringLiteral("costMap7"), nullptr, QSize());
    // The provider may serve another pixel format than the container holds, so the image is
    // converted before the two are compared.
    QCOMPARE(served.convertToFormat(QImage::Format_ARGB32), RobotContainer::_impl->costMap(7));
    QCOMPARE(served.size(), QSize(16, 2));
    QCOMPARE(served.pixel(3, 1), qRgba(200, 0, 0, 255));

    // The camera image once the interface shows it.
    robot->setShowImage0(true);
    QTRY_VERIFY(topics.has(QStringLiteral("image0")));
    const QByteArray frame = apptest::encoded(apptest::filled(QSize(64, 48), Qt::red, QImage::Format_RGB32), "JPG");
    QVERIFY(peer.publishImage(0, frame, 64, 48, 64 * 3, QStringLiteral("jpg")));
    QTRY_COMPARE(cameras->requestImage(QStringLiteral("7"), nullptr, QSize()).size(), QSize(64, 48));
    // JPEG does not keep colours exactly, so red only has to be clearly high and not 255.
    QVERIFY(qRed(cameras->requestImage(QStringLiteral("7"), nullptr, QSize()).pixel(10, 10)) > 200);
    QVERIFY(applyRobotTable({}));
    // The last frame does not outlive the robot: the placeholder is back once the table no longer
    // lists it.
    QCOMPARE(cameras->requestImage(QStringLiteral("7"), nullptr, QSize()), placeholder);
}

void tst_ConsoleCore::lossOfTheFleetServerStopsEverythingBoundToIt()
{
    tivtest::RobotPeer first;
    tivtest::RobotPeer second;
    Visitors firstVisitors(first.peerServer().server());
    Visitors secondVisitors(second.peerServer().server());
    QVERIFY(applyRobotTable({{3, first.address()}, {4, second.address()}}));
    QTRY_COMPARE(firstVisitors.arrived(), 1);
    QTRY_COMPARE(secondVisitors.arrived(), 1);
    // A fleet-wide drawing is put in first, so that its absence after the loss proves it was
    // removed.
    QVERIFY(m_fleet->peerServer().call([](tiv::korvella::rpc::Server& server) {
        return server.set_json_message_with_data(34, lineDrawing(QStringLiteral("beforeLoss")), QByteArray());
    }));
    QTRY_VERIFY(hasDrawing(-1, QStringLiteral("beforeLoss")));

    QSignalSpy status(MyCom::_impl, &MyCom::connectionStatusChanged);
    // The watch refers to the fleet peer and has to go first. Destroying the peer is what the
    // console sees as the loss of its server.
    m_watch.reset();
    m_fleet.reset();
    QTRY_COMPARE_WITH_TIMEOUT(MyCom::_impl->connectionStatus(), 0, 10000);
    // The status goes from 2 to 0 in one step, without a value in between being announced.
    QCOMPARE(status.count(), 1);
    QVERIFY(!hasDrawing(-1, QStringLiteral("beforeLoss")));
    // The robots stay until a table says otherwise, without address and without link.
    QCOMPARE(RobotContainer::_impl->count(), 2);
    // "na" is what address() gives for an empty address, so the loss has cleared both.
    QCOMPARE(RobotContainer::_impl->findRobot(3)->address(), QStringLiteral("na"));
    QCOMPARE(RobotContainer::_impl->findRobot(4)->address(), QStringLiteral("na"));
    // Both robot peers are still running, so the links were closed from the console's side.
    QTRY_COMPARE(firstVisitors.left(), 1);
    QTRY_COMPARE(secondVisitors.left(), 1);
}

QTEST_MAIN(tst_ConsoleCore)
#include "tst_consolecore.moc"
