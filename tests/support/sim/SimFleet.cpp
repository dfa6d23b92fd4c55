/*
 * Simulates a fleet server with its robots: a timer moves the robots, and each change of state
 * goes out again as a whole document. Commands from clients arrive in onCommand(), change robots,
 * jobs, maps or layout, and are followed by the documents they affect. The robots, jobs and layout
 * belong to this object and not to the server, so they outlive stopServer() and are sent afresh by
 * startServer(). Further methods send broken or extreme documents without changing the simulated
 * fleet's own lists, and publishAll() sends the regular ones again.
 */
#include "SimFleet.h"

#include "SimImages.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtMath>

namespace tivtest {

namespace {

// The hall map: 20 m x 15 m at 5 cm a cell, centred on the origin.
const int mapWidth = 400;
// Counted in cells like the width: 300 cells of 0.05 m make the 15 m.
const int mapHeight = 300;
const double mapResolution = 0.05;
// The robot table goes out every this many steps even when nothing changed, as a fleet server's heartbeat.
const int robotTableEvery = 10;

// QJsonObject keeps its keys sorted, so equal contents give equal bytes; publishRobotTable()
// relies on this to detect a change.
QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

SimFleet::SimFleet(const Options &options, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_port(options.port)
    , m_mapNames{QStringLiteral("Hall"), QStringLiteral("Hall_2")}
    , m_defaultMap(QStringLiteral("Hall"))
{
    // Ids start at 1 and follow the order in the vector, which robot() needs to turn an id into an
    // index.
    for (int id = 1; id <= options.robots; ++id) {
        m_robots.push_back(std::make_unique<SimRobot>(id, 0));
        connect(m_robots.back().get(), &SimRobot::goalReached, this, &SimFleet::onGoalReached);
    }
    // The robots get their paths before the server starts, so the first robot table already
    // describes them under way.
    assignPaths();
    startServer();
    connect(&m_timer, &QTimer::timeout, this, &SimFleet::step);
    m_timer.start(options.stepMs);
}

SimFleet::~SimFleet() = default;

QString SimFleet::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

int SimFleet::fleetClientCount() const
{
    if (!m_server)
        return 0;
    return m_server->peerServer().call([](PeerServer::Server &server) { return server.numClientsConnected(); });
}

SimRobot *SimFleet::robot(int id) const
{
    // Robot 1 sits at index 0. Ids outside the range give null, and so does 0, which is what
    // toInt() yields for a missing or non-numeric word in a command.
    return id >= 1 && id <= robotCount() ? m_robots[static_cast<size_t>(id - 1)].get() : nullptr;
}

void SimFleet::assignPaths()
{
    const auto paths = m_layout.paths();
    for (auto &robot : m_robots) {
        // Deals the paths out in turn: with three paths, robot 4 gets (4 - 1) % 3 = 0, the first
        // path again. The check for an empty list also prevents a modulo by zero.
        if (!paths.isEmpty())
            robot->followPath(paths[(robot->id() - 1) % paths.size()]);
    }
}

void SimFleet::stopServer()
{
    m_server.reset();
}

void SimFleet::startServer()
{
    if (m_server)
        return;
    m_server = std::make_unique<FleetServerPeer>(nullptr, m_port);
    // Keeps the port the server reports, so that a later start asks for the same one and address()
    // stays valid across a stop.
    m_port = m_server->port();
    // The connections ended with the previous server object, so they are made anew at each start,
    // before anything is published.
    connect(m_server.get(), &FleetServerPeer::commandReceived, this, &SimFleet::onCommand);
    connect(m_server.get(), &FleetServerPeer::mapDirectoryRequestReceived, this,
            [this](const QByteArray &json, const QByteArray &) { onMapDirectoryRequest(json); });
    connect(m_server.get(), &FleetServerPeer::pathNetworkEdited, this, &SimFleet::onPathNetworkEdited);
    m_lastRobotTable.clear();
    publishAll();
}

void SimFleet::step()
{
    // The robots advance by the nominal step, not by measured time: with stepMs at 100 each tick
    // counts as 0.1 s, even if the timer fires late.
    const double seconds = m_options.stepMs / 1000.0;
    for (auto &robot : m_robots)
        robot->advance(seconds);
    // Forgetting the last table makes the comparison in publishRobotTable() fail, which forces the
    // table out at steps 10, 20, 30 and so on.
    if (++m_steps % robotTableEvery == 0)
        m_lastRobotTable.clear();
    publishRobotTable();
}

void SimFleet::publish(FleetServerPeer::Document document, const QByteArray &json)
{
    // While the server is stopped documents are dropped, but the simulation goes on; startServer()
    // later sends the current state.
    if (m_server)
        m_server->publishDocument(document, json);
}

void SimFleet::publishAll()
{
    // Takes back the setting that publishOversizedImagesAndHostileLogNames() turns on, so this
    // call returns to normal operation.
    for (auto &robot : m_robots)
        robot->setHostileLogNames(false);
    m_lastRobotTable.clear();
    publishRobotTable();
    publish(FleetServerPeer::Document::OwnRobotId, compact({{QStringLiteral("myrobotid"), QStringLiteral("0")}}));
    publishLocalization(QStringLiteral("amcl"), 0);
    publishLayout();
    publishMaps();
    publishMapDirectory();
    publishJobs();
}

void SimFleet::publishRobotTable()
{
    QJsonArray data;
    for (const auto &robot : m_robots) {
        QJsonObject entry{{QStringLiteral("id"), robot->id()},
                          {QStringLiteral("state"), robot->fleetState()},
                          {QStringLiteral("fleet-type"), QStringLiteral("slave")},
                          {QStringLiteral("timeliness"), QStringLiteral("intime")},
                          {QStringLiteral("ipaddress"), robot->address()}};
        if (robot->fleetState() == QLatin1String("busy"))
            entry.insert(QStringLiteral("sub-state"), QStringLiteral("path-nav"));
        data.append(entry);
    }
    const QByteArray table = compact({{QStringLiteral("DATA"), data}});
    if (table == m_lastRobotTable)
        return;
    // The table is remembered even if no server was there to send it. A start must therefore clear
    // it first, or the new server could stay without a table until the next change or forced
    // repeat.
    m_lastRobotTable = table;
    publish(FleetServerPeer::Document::RobotTable, table);
}

void SimFleet::publishLayout()
{
    publish(FleetServerPeer::Document::PathNetwork, m_layout.pathNetworkDocument());
    publish(FleetServerPeer::Document::PathLayout, m_layout.pathLayoutDocument());
    publish(FleetServerPeer::Document::GoalPoses, m_layout.goalPosesDocument());
    publish(FleetServerPeer::Document::Stations, m_layout.stationsDocument());
}

void SimFleet::publishMaps()
{
    if (!m_server)
        return;
    FleetServerPeer::Map map;
    map.data = SimImages::mapPng(mapWidth, mapHeight);
    map.width = mapWidth;
    map.height = mapHeight;
    map.resolution = mapResolution;
    // The offset is the map's lower corner relative to the origin: -400 * 0.05 / 2 = -10 m here
    // and -7.5 m for y.
    map.offsetx = -mapWidth * mapResolution / 2;
    map.offsety = -mapHeight * mapResolution / 2;
    m_server->publishMap(FleetServerPeer::MapLayer::Localisation, map);
    m_server->publishMap(FleetServerPeer::MapLayer::Navigation, map);
}

void SimFleet::publishMapDirectory()
{
    if (!m_server)
        return;
    QJsonArray data;
    QByteArray previews;
    for (const QString &name : m_mapNames) {
        const QByteArray preview = SimImages::previewPng(name);
        // The offset must be read before this preview is appended. With previews of 100 and 80
        // bytes the entries say 0 and 100, and the joined block has 180 bytes.
        data.append(QJsonObject{{QStringLiteral("name"), name},
                                {QStringLiteral("isdefault"), name == m_defaultMap ? 1 : 0},
                                {QStringLiteral("previewOffset"), previews.size()},
                                {QStringLiteral("previewSize"), preview.size()}});
        previews += preview;
    }
    m_server->publishMapDirectoryWithPreviews(compact({{QStringLiteral("DATA"), data}}), previews);
}

void SimFleet::publishJobs()
{
    publish(FleetServerPeer::Document::JobList, compact({{QStringLiteral("DATA"), m_jobs}}));
}

void SimFleet::publishLocalization(const QString &mode, int robotId)
{
    publish(FleetServerPeer::Document::LocalizationMode,
            compact({{QStringLiteral("localization"), mode}, {QStringLiteral("korvellaID"), robotId}}));
}

void SimFleet::respond(int robotId, const QString &command, const QString &state)
{
    // The robot id travels as text in this document, whereas the job list and the localization
    // mode carry it as a number.
    publish(FleetServerPeer::Document::CommandResponse,
            compact({{QStringLiteral("TYPE"), QStringLiteral("fleetcom-response")},
                     {QStringLiteral("korvellaid"), QString::number(robotId)},
                     {QStringLiteral("COMMAND"), command},
                     {QStringLiteral("state"), state}}));
}

void SimFleet::removeJobsOf(int robotId)
{
    // Runs from the end because removeAt() shifts the later entries down; going forwards would
    // skip the one after each removal.
    for (int i = m_jobs.size() - 1; i >= 0; --i) {
        if (m_jobs[i].toObject().value(QStringLiteral("robotid")).toInt() == robotId)
            m_jobs.removeAt(i);
    }
}

void SimFleet::onGoalReached(int robotId)
{
    // The job leaves the list before the response goes out, so the list sent ahead of "Finished"
    // no longer shows it.
    removeJobsOf(robotId);
    publishJobs();
    respond(robotId, QStringLiteral("JobInfo"), QStringLiteral("Finished"));
}

// The commands the console sends, one line each: the first word names it, the rest are its arguments.
void SimFleet::onCommand(const QString &command)
{
    const QStringList words = command.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString name = words.value(0);
    // The second word is read as a robot id for every command, though for DeleteJob and EndJob it
    // is a job id. Those branches must not use target.
    const int robotId = words.value(1).toInt();
    SimRobot *target = robot(robotId);

    if (name == QLatin1String("GotoPosition")) {
        const int poseId = words.value(2).toInt();
        const auto goalPoses = m_layout.goalPoses();
        if (!target || !goalPoses.contains(poseId)) {
            respond(robotId, QStringLiteral("CommandInfo"), QStringLiteral("Error-UnknownPosition"));
        } else {
            const auto goal = goalPoses.value(poseId);
            // A new goal replaces all the robot's earlier jobs, including a follow-person job, so
            // that the list doesn't show two goals for one robot.
            removeJobsOf(robotId);
            m_jobs.append(QJsonObject{{QStringLiteral("id"), m_nextJobId++},
                                      {QStringLiteral("robotid"), robotId},
                                      {QStringLiteral("type"), QStringLiteral("gotoposition")},
                                      {QStringLiteral("state"), QStringLiteral("started")},
                                      {QStringLiteral("error-state"), QString()},
                                      {QStringLiteral("goal"), poseId}});
            // Goal poses hold their angle in degrees while the robot takes radians: 90 becomes
            // about 1.571.
            target->gotoPose({goal.x, goal.y, qDegreesToRadians(goal.phi)});
            publishJobs();
            respond(robotId, QStringLiteral("CommandInfo"), QStringLiteral("Running"));
        }
    } else if (name == QLatin1String("SetRobotPose") && target && words.size() == 5) {
        // For example "SetRobotPose 2 1.5 3 90" puts robot 2 at x 1.5, y 3, turned by 90 degrees.
        // With an unknown robot or another number of words the command falls through to the error
        // at the end.
        target->setPose({words[2].toDouble(), words[3].toDouble(), qDegreesToRadians(words[4].toDouble())});
        respond(robotId, QStringLiteral("CommandInfo"), QStringLiteral("Idle"));
    } else if (name == QLatin1String("StartMapping") && target) {
        // Takes the text between the first two quotation marks from the whole command, since
        // splitting at spaces would break a name such as "North hall". Without quotation marks the
        // name is empty, and StopMapping then adds no map.
        const QString mapName = command.section(QLatin1Char('"'), 1, 1);
        target->halt();
        publishLocalization(QStringLiteral("slam"), robotId);
        m_mappingName = mapName;
    } else if (name == QLatin1String("StopMapping")) {
        // Mapping under an existing name adds no second entry, but that map still becomes the
        // default below.
        if (!m_mappingName.isEmpty() && !m_mapNames.contains(m_mappingName))
            m_mapNames.append(m_mappingName);
        if (!m_mappingName.isEmpty())
            m_defaultMap = m_mappingName;
        // Once the name is cleared, a repeated StopMapping leaves the map list and the default as
        // they are.
        m_mappingName.clear();
        publishLocalization(QStringLiteral("amcl"), 0);
        publishMapDirectory();
    } else if (name == QLatin1String("AbortMapping")) {
        // Dropping the name discards the mapping run; the map directory hasn't changed, so it
        // isn't sent.
        m_mappingName.clear();
        publishLocalization(QStringLiteral("amcl"), 0);
    } else if (name == QLatin1String("DeleteJob")) {
        const int jobId = words.value(1).toInt();
        for (int i = m_jobs.size() - 1; i >= 0; --i) {
            const QJsonObject job = m_jobs[i].toObject();
            if (job.value(QStringLiteral("id")).toInt() == jobId) {
                // The job may name a robot that doesn't exist, because PushJob stores the number
                // it is given, hence the null check.
                if (SimRobot *runner = robot(job.value(QStringLiteral("robotid")).toInt()))
                    runner->halt();
                m_jobs.removeAt(i);
            }
        }
        publishJobs();
    } else if ((name == QLatin1String("EndTask") || name == QLatin1String("ClearError")
                || name == QLatin1String("AbortJobAndClearError") || name == QLatin1String("ClearAllPathNetworkNodes"))
               && target) {
        // ClearError leaves the robot's motion alone; the other three commands stop it. All four
        // remove its jobs.
        if (name != QLatin1String("ClearError"))
            target->halt();
        removeJobsOf(robotId);
        publishJobs();
        respond(robotId, QStringLiteral("CommandInfo"), QStringLiteral("Idle"));
    } else if (name == QLatin1String("PushJob") && words.value(1) == QLatin1String("FollowPerson") && words.size() == 5) {
        // The client chooses the id of this job, so m_nextJobId isn't used or advanced. In
        // "PushJob FollowPerson 70 5 2" the job is 70 and the robot 2; the fourth word is not
        // read.
        m_jobs.append(QJsonObject{{QStringLiteral("id"), words[2].toInt()},
                                  {QStringLiteral("robotid"), words[4].toInt()},
                                  {QStringLiteral("type"), QStringLiteral("followperson")},
                                  {QStringLiteral("state"), QStringLiteral("started")},
                                  {QStringLiteral("error-state"), QString()}});
        publishJobs();
    } else if (name == QLatin1String("EndJob")) {
        // Unlike DeleteJob, this only takes the job off the list and doesn't halt the robot.
        const int jobId = words.value(1).toInt();
        for (int i = m_jobs.size() - 1; i >= 0; --i) {
            if (m_jobs[i].toObject().value(QStringLiteral("id")).toInt() == jobId)
                m_jobs.removeAt(i);
        }
        publishJobs();
    } else if (name == QLatin1String("ReplacePositions")) {
        // The document goes out again only if the layout reports that it applied the command;
        // otherwise nothing is sent.
        if (m_layout.applyReplacePositions(command))
            publish(FleetServerPeer::Document::GoalPoses, m_layout.goalPosesDocument());
    } else if (name == QLatin1String("ReplaceStations")) {
        if (m_layout.applyReplaceStations(command))
            publish(FleetServerPeer::Document::Stations, m_layout.stationsDocument());
    } else {
        // Also reached by known commands whose conditions failed, such as StartMapping for a robot
        // that doesn't exist.
        respond(robotId, QStringLiteral("CommandInfo"), QStringLiteral("Error-UnknownCommand"));
    }
    // Emitted after every branch, errors included, so a listener can wait for it whatever the
    // outcome.
    emit commandHandled(command);
}

void SimFleet::onMapDirectoryRequest(const QByteArray &json)
{
    // Unparsable JSON gives an empty object and so empty strings. No map has an empty name, so
    // nothing changes, but the signal below still comes.
    const QJsonObject request = QJsonDocument::fromJson(json).object();
    const QString command = request.value(QStringLiteral("command")).toString();
    const QString mapName = request.value(QStringLiteral("mapname")).toString();
    if (m_mapNames.contains(mapName)) {
        if (command == QLatin1String("SetDefaultMap")) {
            m_defaultMap = mapName;
        } else if (command == QLatin1String("DeleteMap")) {
            m_mapNames.removeAll(mapName);
            // Deleting the default map leaves no default: every entry then says 0 until
            // SetDefaultMap or a finished mapping names one.
            if (m_defaultMap == mapName)
                m_defaultMap.clear();
        }
        publishMapDirectory();
    }
    emit mapDirectoryRequestHandled(command);
}

void SimFleet::onPathNetworkEdited(const QByteArray &document)
{
    // A document that the layout rejects changes nothing: the robots keep their paths and no
    // signal is emitted.
    if (!m_layout.applyPathNetwork(document))
        return;
    assignPaths();
    publishLayout();
    emit pathNetworkApplied();
}

void SimFleet::publishMalformedDocuments()
{
    using Document = FleetServerPeer::Document;
    // The text stops inside the first entry, so the object, the array and the outer object are all
    // left open.
    const QByteArray brokenJson = QByteArrayLiteral("{\"DATA\": [ {\"id\": 1, \"state\": \"idle\" ");
    for (Document document : {Document::RobotTable, Document::OwnRobotId, Document::LocalizationMode,
                              Document::JobList, Document::GoalPoses, Document::Stations, Document::PathLayout,
                              Document::PathStatus, Document::NavigationPlan, Document::FleetLog,
                              Document::CommandResponse}) {
        publish(document, brokenJson);
    }
    // The path network is XML, so it gets broken samples of its own. This one ends with its
    // elements still open.
    publish(Document::PathNetwork, QByteArrayLiteral("<root><paths><path id=\"1\"><nodes><node><x>1</x>"));
    // This one is complete, but its x value is an entity made of eight times ten letters, so a
    // parser that expands it finds 80 letters where a number belongs.
    publish(Document::PathNetwork,
            QByteArrayLiteral("<!DOCTYPE root [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                              "<root><paths><path id=\"1\"><nodes><node><x>&b;</x><y>0</y></node></nodes></path>"
                              "</paths></root>"));
}

void SimFleet::publishHugeArrays(int entries, int mapEntries)
{
    QJsonArray jobs;
    QJsonArray goalPoses;
    for (int i = 0; i < entries; ++i) {
        jobs.append(QJsonObject{{QStringLiteral("id"), i}, {QStringLiteral("robotid"), 1}});
        goalPoses.append(QJsonObject{{QStringLiteral("id"), i}, {QStringLiteral("x"), i % 100}, {QStringLiteral("y"), 0}});
    }
    QJsonArray maps;
    for (int i = 0; i < mapEntries; ++i) {
        // Each entry claims a preview of 2^30 bytes although the block sent along is empty. Two
        // entries already add up to 2^31, more than a signed 32-bit sum can hold.
        maps.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("m%1").arg(i)},
                                {QStringLiteral("previewOffset"), 0},
                                {QStringLiteral("previewSize"), 1 << 30}});
    }
    publish(FleetServerPeer::Document::JobList, compact({{QStringLiteral("DATA"), jobs}}));
    publish(FleetServerPeer::Document::GoalPoses, compact({{QStringLiteral("DATA"), goalPoses}}));
    if (m_server)
        m_server->publishMapDirectoryWithPreviews(compact({{QStringLiteral("DATA"), maps}}), QByteArray());
}

void SimFleet::publishOversizedImagesAndHostileLogNames()
{
    if (m_server) {
        FleetServerPeer::Map map;
        // 60000 x 60000 is 3.6 billion pixels, or 14.4 GB at four bytes a pixel, and the count
        // alone exceeds a signed 32-bit integer.
        map.data = SimImages::declaredPng(60000, 60000);
        map.width = 60000;
        map.height = 60000;
        map.resolution = mapResolution;
        m_server->publishMap(FleetServerPeer::MapLayer::Localisation, map);
        m_server->publishMap(FleetServerPeer::MapLayer::Navigation, map);
        const QByteArray preview = SimImages::declaredPng(60000, 60000);
        // Offset and size match the bytes really sent, so a reader gets as far as the image itself
        // before it meets the extreme dimensions.
        const QJsonArray oversized{QJsonObject{{QStringLiteral("name"), QStringLiteral("Huge")},
                                               {QStringLiteral("isdefault"), 1},
                                               {QStringLiteral("previewOffset"), 0},
                                               {QStringLiteral("previewSize"), preview.size()}}};
        m_server->publishMapDirectoryWithPreviews(compact({{QStringLiteral("DATA"), oversized}}), preview);
    }
    // This part doesn't depend on the fleet server, so the robots change even while it is stopped.
    for (auto &robot : m_robots) {
        robot->publishOversizedCameraFrame();
        robot->setHostileLogNames(true);
    }
}

} // namespace tivtest
