/*
 * Turns fleet server buffers into model state, and operator actions into outgoing text commands or
 * small JSON requests. Incoming documents are logged, handed to another model through its `_impl`
 * or singleton pointer, or parsed here and compared with stored state before signals go out. Three
 * paths finish after the callback that started them: the robot table through a queued signal, maps
 * through the decompressors, and the map directory through the preview decoder. Robot table and
 * localisation mode meet in m_slamRobotPending, which holds back the mode's signals until the
 * robot it names is listed.
 */
#include "MyPlant4.h"

#include "DebugLines.h"
#include "GoalPoseContainer.h"
#include "JobContainer.h"
#include "MyCom.h"
#include "NavAreaContainer.h"
#include "PathNetwork.h"
#include "PathStatus.h"
#include "PeerJson.h"
#include "Pose.h"
#include "Robot.h"
#include "RobotContainer.h"
#include "StationsContainer.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>


using tiv::korvella::api2::Plant4MapInfo;

// The constructor leaves this pointer alone, so it is null until assigned elsewhere. The
// destructor clears it only while it still points at the object being destroyed, so a successor's
// pointer survives.
MyPlant4* MyPlant4::_impl = nullptr;

namespace {

// Copies the buffer, so what is handed on does not depend on the caller's memory. The length is
// explicit, which keeps zero bytes inside binary map and preview data.
QByteArray bytes(const char* data, unsigned int size)
{
    return QByteArray(data, static_cast<int>(size));
}

// For debug output only: Latin-1 turns each byte into one character, so a UTF-8 "ü" shows up as
// two. Parsing works on the bytes instead.
QString text(const char* data, unsigned int size)
{
    return QString::fromLatin1(data, static_cast<int>(size));
}

/// Reals in commands: the shortest text that reads back as the same double.
QString real(double value)
{
    // 0.1 becomes "0.1", not "0.10000000000000001". QString::number ignores the user's locale, so
    // the decimal separator is a point on every console.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

/// Parses a fleet document; an error is written to the debug output when `report` is set.
bool parse(const char* data, unsigned int size, QJsonObject& object, bool report = true)
{
    // On an error `object` is left untouched. Valid JSON whose top level is an array still returns
    // true, with an empty object, so callers then see each field as missing.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes(data, size), &error);
    if (error.error != QJsonParseError::NoError) {
        if (report)
            qCDebug(debugLines) << error.errorString();
        return false;
    }
    object = document.object();
    return true;
}

// Expects both texts in lower case. "busy" counts only together with a known sub-state and then
// yields two combined flags; any other text, or none, ends as Init.
int smartRobotState(const QString& state, const QString& subState)
{
    // Built on the first call and kept. "busy" is absent because its result also depends on the
    // sub-state.
    static const QMap<QString, int> plain = {{"idle", Robot::SmartRobotState_Idle},
                                             {"error", Robot::SmartRobotState_Error},
                                             {"docking", Robot::SmartRobotState_Docking},
                                             {"undocking", Robot::SmartRobotState_Undocking},
                                             {"outofservice", Robot::SmartRobotState_OutOfService}};
    if (state == QLatin1String("busy")) {
        if (subState == QLatin1String("path-nav"))
            return Robot::SmartRobotState_Busy | Robot::SmartRobotState_PathNavigation;
        if (subState == QLatin1String("free-nav"))
            return Robot::SmartRobotState_Busy | Robot::SmartRobotState_FreeNavigation;
        return Robot::SmartRobotState_Init;
    }
    return plain.value(state, Robot::SmartRobotState_Init);
}

RobotInfo robotInfo(const QJsonObject& entry)
{
    // Fields that are missing or unknown keep the defaults of RobotInfo, apart from the id, which
    // becomes 0, the state, which becomes Init, and the address, which becomes empty. The id must
    // be a JSON number: toInt does not convert a string and would give 0.
    RobotInfo info;
    info.id = entry.value(QLatin1String("id")).toInt(0);
    info.smartRobotState = smartRobotState(entry.value(QLatin1String("state")).toString().toLower(),
                                           entry.value(QLatin1String("sub-state")).toString().toLower());
    if (entry.value(QLatin1String("fleet-type")).toString().toLower() == QLatin1String("master"))
        info.fleetType = Robot::SmartFleetType_Master;
    const QString timeliness = entry.value(QLatin1String("timeliness")).toString().toLower();
    if (timeliness == QLatin1String("intime"))
        info.timeliness = Robot::SmartRobotTimeliness_Intime;
    else if (timeliness == QLatin1String("delayed"))
        info.timeliness = Robot::SmartRobotTimeliness_Delayed;
    info.address = entry.value(QLatin1String("ipaddress")).toString();
    return info;
}

// Shared by robots already listed and new ones, so both get the same fields from a table.
void apply(Robot* robot, const RobotInfo& info)
{
    robot->setAddress(info.address);
    robot->setSmartRobotState(info.smartRobotState);
    robot->setSmartRobotTimeliness(info.timeliness);
    robot->setSmartFleetType(info.fleetType);
}

} // namespace

MyPlant4::MyPlant4()
    : QObject(nullptr)
    , m_localisationMapDecompressor(QStringLiteral("LocalisationMap"))
    , m_navigationMapDecompressor(QStringLiteral("NavigationMap"))
    , m_previewDecompressor(new ImageDecompressor(this))
{
    // A queued connection copies its arguments into an event, and for that the map type must be
    // known to the meta-object system.
    qRegisterMetaType<QMap<int, RobotInfo>>();
    // Queued although sender and receiver are the same object: the table is applied from the event
    // loop, after smartrobotinfoEvent has returned.
    connect(this, &MyPlant4::smartRobotInfoChanged, this, &MyPlant4::on_smartRobotInfoChanged, Qt::QueuedConnection);
    connect(&m_localisationMapDecompressor, &MapDecompressor::mapChanged, this, &MyPlant4::localisationMapChanged);
    connect(&m_navigationMapDecompressor, &MapDecompressor::mapChanged, this, &MyPlant4::navigationMapChanged);
    // These two work as a pair: imageReady collects the pictures one at a time, eventDecoded
    // publishes them together with their directory.
    connect(m_previewDecompressor, &ImageDecompressor::imageReady, this, &MyPlant4::on_previewReady);
    connect(m_previewDecompressor, &ImageDecompressor::eventDecoded, this, &MyPlant4::on_previewsDecoded);
}

MyPlant4::~MyPlant4()
{
    qCDebug(debugLines) << "MyPlant4::~MyPlant4()";
    if (_impl == this)
        _impl = nullptr;
}

int MyPlant4::myKorvellaId() const { return m_myKorvellaId; }
int MyPlant4::localizationMode() const { return m_localizationMode; }
int MyPlant4::masterRobotId() const { return m_masterRobotId; }
int MyPlant4::slamRobotId() const { return m_slamRobotId; }
QMap<QString, QImage> MyPlant4::mapPreviews() const { return m_mapPreviews; }

// ---- text commands

void MyPlant4::send(const QString& command)
{
    // The temporary byte array lives until the end of this statement, so the pointer is good for
    // the duration of the call. Commands built here are plain ASCII, so Latin-1 loses nothing.
    sendMessage(command.toLatin1().constData());
}

void MyPlant4::clearAllPathNetworkNodes(int robotId)
{
    send(QStringLiteral("ClearAllPathNetworkNodes %1").arg(robotId));
}

void MyPlant4::setRobotPose(int korvellaId, double x, double y, double phi)
{
    // The three reals go in with one arg() call, which replaces them in a single pass. Robot 3 at
    // x 1.5, y -2, phi 0.25 gives "SetRobotPose 3 1.5 -2 0.25".
    const QString command =
        QStringLiteral("SetRobotPose %1 %2 %3 %4").arg(korvellaId).arg(real(x), real(y), real(phi));
    qCDebug(debugLines) << command;
    send(command);
}

void MyPlant4::gotoPosition(int robotId, int posId)
{
    send(QStringLiteral("GotoPosition %1 %2").arg(robotId).arg(posId));
}

void MyPlant4::startMapping(int robotId, QString mapName)
{
    // Compiled once and reused. The "+" demands at least one character, so an empty name is
    // refused as well and no command goes out.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (!plainName.match(mapName).hasMatch()) {
        qCDebug(debugLines) << "MyPlant4::startMapping refused map name" << mapName;
        return;
    }
    send(QStringLiteral("StartMapping %1 \"%2\"").arg(robotId).arg(mapName));
}

void MyPlant4::stopMapping(int robotId)
{
    send(QStringLiteral("StopMapping %1").arg(robotId));
}

void MyPlant4::abortMapping()
{
    send(QStringLiteral("AbortMapping"));
}

void MyPlant4::deleteJob(int jobId)
{
    send(QStringLiteral("DeleteJob %1").arg(jobId));
}

void MyPlant4::endTask(int robotId)
{
    send(QStringLiteral("EndTask %1").arg(robotId));
}

void MyPlant4::clearError(int robotId)
{
    send(QStringLiteral("ClearError %1").arg(robotId));
}

void MyPlant4::abortJobAndClearError(int robotId)
{
    send(QStringLiteral("AbortJobAndClearError %1").arg(robotId));
}

void MyPlant4::storeCurrentPosition(int robotId)
{
    // Needs both the robot, for its pose, and the goal pose list, for an unused id; if either is
    // missing nothing is sent.
    Robot* robot = RobotContainer::_impl ? RobotContainer::_impl->findRobot(robotId) : nullptr;
    if (!robot || !GoalPoseContainer::_impl)
        return;
    const Pose* pose = robot->pose();
    // With 7 as the first free id and the robot at 1.5, 2, 0.5 this sends "TeachPosition 7 1.5 2
    // 0.5 0 0"; the last two zeros are fixed. The goal pose list itself is not changed here.
    send(QStringLiteral("TeachPosition %1 %2 %3 %4 0 0")
             .arg(GoalPoseContainer::_impl->findFirstFreeId())
             .arg(real(pose->x()), real(pose->y()), real(pose->phi())));
}

void MyPlant4::setPersonTrackingEnabled(int robotId, bool enable)
{
    if (!JobContainer::_impl) {
        qCDebug(debugLines) << "MyPlant4::setPersonTrackingEnabled no job list";
        return;
    }
    // Despite its name the call yields a job id, not a yes or no. With 0, enabling pushes a new
    // job and disabling sends nothing.
    const int jobId = JobContainer::_impl->personTrackingEnabled(robotId);
    if (jobId == 0 && enable) {
        const unsigned int newJobId = static_cast<unsigned int>(JobContainer::_impl->uniqueJobId());
        // Job 12 for robot 3 gives "PushJob FollowPerson 12 1 3".
        send(QStringLiteral("PushJob FollowPerson %1 %2 %3").arg(newJobId).arg(1).arg(robotId));
    } else if (jobId > 0) {
        send(QStringLiteral("EndJob %1").arg(jobId));
    }
}

void MyPlant4::startPersonTracking(int robotId, double x, double y)
{
    // The person to follow can only be given to a tracking job that already exists, so
    // setPersonTrackingEnabled has to come first. A missing job list counts as id 0 and ends in
    // the same refusal.
    const int jobId = JobContainer::_impl ? JobContainer::_impl->personTrackingEnabled(robotId) : 0;
    if (jobId < 1) {
        qCDebug(debugLines) << "MyPlant4::startPersonTracking no job found";
        return;
    }
    qCDebug(debugLines) << "MyPlant4::startPersonTracking " << jobId << " x:" << x << " y:" << y;
    send(QStringLiteral("UpdateJob StartFollowPerson %1 %2 %3").arg(jobId).arg(real(x), real(y)));
}

// ---- map directory

QVariant MyPlant4::mapList() const
{
    return QVariant(m_mapList);
}

int MyPlant4::defaultMapIndex() const
{
    return m_defaultMapIndex;
}

QString MyPlant4::mapName(int index) const
{
    // "na" stands in for an index outside the list, including any index while the list is empty.
    if (index < 0 || index >= m_mapList.size())
        return QStringLiteral("na");
    return m_mapList.at(index);
}

bool MyPlant4::mapListContains(QString mapName) const
{
    return m_mapList.contains(mapName, Qt::CaseSensitive);
}

bool MyPlant4::isDefaultMap(const QString& mapName) const
{
    return m_mapList.indexOf(mapName) == m_defaultMapIndex;
}

void MyPlant4::setDefaultMap(int index)
{
    sendMapDirRequest("SetDefaultMap", index);
}

void MyPlant4::deleteMap(int index)
{
    sendMapDirRequest("DeleteMap", index);
}

void MyPlant4::sendMapDirRequest(const char* command, int index)
{
    // The range is checked here as well, because mapName() would turn a bad index into "na" and
    // the request would name that as a map.
    if (index < 0 || index >= m_mapList.size())
        return;
    // The request carries the name, not the index, so it does not depend on how the server orders
    // its maps.
    const QJsonObject request{{QStringLiteral("command"), QLatin1String(command)},
                              {QStringLiteral("mapname"), mapName(index)}};
    const QByteArray json = QJsonDocument(request).toJson();
    qCDebug(debugLines) << json;
    mapDirRequest(json.constData(), static_cast<unsigned int>(json.size()));
}

// The JSON part lists the maps; each entry may point at its preview by offset and size within the
// data part. Nothing is published here: the result reaches the readers in on_previewsDecoded.
void MyPlant4::mapDirWithDataEvent(const char* json, unsigned int jsonSize, const char* data, unsigned int dataSize)
{
    qCDebug(debugLines) << "mapDirWithDataEvent" << text(json, jsonSize) << dataSize;
    QJsonObject document;
    if (!parse(json, jsonSize, document))
        return;
    QStringList names;
    // Stays -1 when no entry is marked as default; if several are, the last one wins.
    int defaultIndex = -1;
    // One copy of the data part, made for the first preview, which every preview slices.
    QByteArray previewData;
    QList<ImageDecompressor::Part> previews;
    int previewsLeftOut = 0;
    const QJsonArray entries = PeerJson::capped(document.value(QLatin1String("DATA")).toArray(), "map directory");
    for (int k = 0; k < entries.size(); ++k) {
        const QJsonObject entry = entries.at(k).toObject();
        const QString name = entry.value(QLatin1String("name")).toString();
        // Added before any `continue` below, so the position in `names` equals k. The default
        // index relies on that, and a map without a usable preview is still listed.
        names << name;
        if (entry.value(QLatin1String("isdefault")).toInt(0) > 0) {
            qCDebug(debugLines) << name << " is default map";
            defaultIndex = k;
        }
        // Checked in 64 bits: a peer's offset plus size must not wrap around.
        const qint64 offset = PeerJson::offsetOrSize(entry.value(QLatin1String("previewOffset")));
        const qint64 size = PeerJson::offsetOrSize(entry.value(QLatin1String("previewSize")));
        // The end may touch the buffer's end: with 1000 bytes of data, offset 900 and size 100
        // pass, while size 101 is skipped.
        if (size <= 0 || offset < 0 || offset + size > static_cast<qint64>(dataSize))
            continue;
        if (previews.size() == maxPreviews) {
            ++previewsLeftOut;
            continue;
        }
        // Null means that no entry has needed the data yet, so a directory without usable previews
        // copies nothing.
        if (previewData.isNull())
            previewData = bytes(data, dataSize);
        ImageDecompressor::Part preview;
        // Implicit sharing: each part refers to the same buffer, and only offset and size tell the
        // previews apart.
        preview.data = previewData;
        preview.offset = static_cast<int>(offset);
        preview.size = static_cast<int>(size);
        // The name travels with the picture and comes back in on_previewReady as its key.
        preview.parameters = {{QStringLiteral("name"), name}};
        preview.bound = QSize(previewSide, previewSide);
        previews.append(preview);
    }
    if (previewsLeftOut > 0)
        qCDebug(debugLines) << "map directory: only the first" << maxPreviews << "previews are taken,"
                            << previewsLeftOut << "left out";
    // Compared with the newest directory taken, which may still be decoding its previews.
    if (names == m_newestMapList && defaultIndex == m_newestDefaultMapIndex)
        return;
    m_newestMapList = names;
    m_newestDefaultMapIndex = defaultIndex;
    // Names and default index go along and return with the finished batch, so list, default index
    // and previews change together. The call is also made when there are no previews, since the
    // list must still be published.
    m_previewDecompressor->decode(previews, {{QStringLiteral("names"), names},
                                             {QStringLiteral("defaultIndex"), defaultIndex}});
}

void MyPlant4::on_previewReady(QImage image, QVariantMap parameters)
{
    // A later preview of the same name replaces an earlier one; one that does not decode is skipped.
    if (!image.isNull())
        m_decodedPreviews.insert(parameters.value(QStringLiteral("name")).toString(), image);
}

// Replaces all three published members before the signal, so a listener that reads them back sees
// one consistent directory.
void MyPlant4::on_previewsDecoded(QVariantMap directory)
{
    m_mapList = directory.value(QStringLiteral("names")).toStringList();
    m_defaultMapIndex = directory.value(QStringLiteral("defaultIndex")).toInt();
    m_mapPreviews = m_decodedPreviews;
    // The next batch must start empty, or previews of maps that have left the directory would be
    // published again.
    m_decodedPreviews.clear();
    emit mapListChanged();
}

void MyPlant4::mapDir_responseEvent(const char* json, unsigned int jsonSize, const char*, unsigned int)
{
    // The answer is only logged; the map list changes through mapDirWithDataEvent alone.
    qCDebug(debugLines) << text(json, jsonSize);
}

// ---- documents for other models

void MyPlant4::mclayoutEvent(const char* data, unsigned int size)
{
    // A dropped document is not kept for later, so the model has to exist before the document
    // arrives. The same holds for the other handlers in this section that feed a model.
    if (!PathStatus::_impl) {
        qCDebug(debugLines) << "mclayoutEvent: no path status model, document dropped";
        return;
    }
    PathStatus::_impl->setLayout(data, size);
}

void MyPlant4::mcstatusEvent(const char* data, unsigned int size)
{
    if (!PathStatus::_impl) {
        qCDebug(debugLines) << "mcstatusEvent: no path status model, document dropped";
        return;
    }
    PathStatus::_impl->setStatus(data, size);
}

void MyPlant4::pathnetworkEvent(const char* data, unsigned int size)
{
    qCDebug(debugLines) << "pathnetworkEvent: " << text(data, size);
    // Two models read this document, and each is checked on its own, so a missing one does not
    // keep the other from being updated.
    const QByteArray document = bytes(data, size);
    if (PathNetwork::_impl)
        PathNetwork::_impl->setNetwork(document);
    else
        qCDebug(debugLines) << "pathnetworkEvent: no path network, document dropped";
    if (NavAreaContainer::singleton())
        NavAreaContainer::singleton()->setAreas(document);
    else
        qCDebug(debugLines) << "pathnetworkEvent: no navigation areas, document dropped";
}

void MyPlant4::smartlocationsEvent(const char* data, unsigned int size)
{
    qCDebug(debugLines) << "smartlocationsEvent: " << text(data, size);
    if (!GoalPoseContainer::_impl) {
        qCDebug(debugLines) << "smartlocationsEvent: no goal poses, document dropped";
        return;
    }
    GoalPoseContainer::_impl->load(bytes(data, size));
}

void MyPlant4::smartstationsEvent(const char* data, unsigned int size)
{
    qCDebug(debugLines) << "smartstationsEvent: " << text(data, size);
    if (!StationsContainer::_impl) {
        qCDebug(debugLines) << "smartstationsEvent: no stations, document dropped";
        return;
    }
    StationsContainer::_impl->load(bytes(data, size));
}

void MyPlant4::smartjoblistEvent(const char* data, unsigned int size)
{
    qCDebug(debugLines) << "smartjoblistEvent" << text(data, size);
    if (!JobContainer::_impl) {
        qCDebug(debugLines) << "smartjoblistEvent: no job list, document dropped";
        return;
    }
    JobContainer::_impl->load(bytes(data, size));
}

void MyPlant4::smartlogEvent(const char* data, unsigned int size)
{
    // Logged only, like the navigation plan below; no model takes either document.
    qCDebug(debugLines) << "smartLogEvent" << text(data, size);
}

void MyPlant4::smartnavigationplanEvent(const char* data, unsigned int size)
{
    qCDebug(debugLines) << "smartnavigationplanEvent" << text(data, size);
}

// ---- robot table

void MyPlant4::smartrobotinfoEvent(const char* data, unsigned int size)
{
    qCDebug(debugLines) << "smartrobotinfoEvent: " << text(data, size);
    QJsonObject document;
    if (!parse(data, size, document))
        return;
    // A document that fails to parse leaves the robot list as it was. One that parses but has no
    // DATA array gives an empty table, which on_smartRobotInfoChanged takes as every robot having
    // left.
    const QJsonArray entries = document.value(QLatin1String("DATA")).toArray();
    if (entries.size() > maxRobots)
        qCDebug(debugLines) << "smartrobotinfoEvent: only the first" << maxRobots << "of" << entries.size() << "robots applied";
    // Keyed by id: if an id occurs twice, the later entry replaces the earlier one.
    QMap<int, RobotInfo> robots;
    // The limit counts entries, not distinct ids.
    for (int i = 0; i < entries.size() && i < maxRobots; ++i) {
        const RobotInfo info = robotInfo(entries.at(i).toObject());
        // Writes the state's number and text itself.
        const QString stateText = smartRobotStateToString(static_cast<Robot::SmartRobotState>(info.smartRobotState));
        // The id goes in first, then the three texts in one pass, so a "%1" inside an address is
        // not taken for a placeholder.
        qCDebug(debugLines).noquote() << QStringLiteral("id : %1\nstate : %2\ntype : %3\naddress : %4")
                                  .arg(info.id)
                                  .arg(stateText,
                                       info.fleetType == Robot::SmartFleetType_Master ? QStringLiteral("Master")
                                                                                      : QString(),
                                       info.address);
        robots.insert(info.id, info);
    }
    emit smartRobotInfoChanged(robots);
}

void MyPlant4::takeMasterRobot(const RobotInfo& info)
{
    // The id is kept when a table names no master. Callers make sure the robot is in the list
    // first, so a listener on the signal can look it up.
    if (info.fleetType != Robot::SmartFleetType_Master || info.id == m_masterRobotId)
        return;
    m_masterRobotId = info.id;
    emit masterRobotIdChanged();
}

// Brings the robot list in line with the table. With robots 1 and 2 listed and a table of 2 and 3,
// robot 2 is updated, 1 is noted as leaving, 3 is added, and 1 is removed last. A dropped table is
// not stored; the list then stays as it is until the next one. Without a MyCom object the
// connection check is passed over.
void MyPlant4::on_smartRobotInfoChanged(QMap<int, RobotInfo> newRobotMap)
{
    // The pump hands over the closing of the fleet connection before the documents that arrived with it: a table
    // applied after the close would open the robots' links again while no fleet server is there.
    if (MyCom::_impl && MyCom::_impl->connectionStatus() != 2) {
        qCDebug(debugLines) << "MyPlant4: fleet connection not up, robot table dropped";
        return;
    }
    RobotContainer* container = RobotContainer::_impl;
    if (!container) {
        qCDebug(debugLines) << "MyPlant4: no robot list, robot table dropped";
        return;
    }
    // Removal waits until both loops are done, so no robot is taken out while the pointers in
    // `robots` are still being walked. It also lets the master id move to a new robot before the
    // old one goes.
    QList<int> leaving;
    const QVariantList robots = container->robots();
    for (const QVariant& entry : robots) {
        Robot* robot = entry.value<Robot*>();
        if (!robot)
            continue;
        const auto info = newRobotMap.constFind(robot->id());
        if (info == newRobotMap.constEnd()) {
            leaving << robot->id();
            continue;
        }
        apply(robot, info.value());
        takeMasterRobot(info.value());
    }
    for (const RobotInfo& info : qAsConst(newRobotMap)) {
        // Already updated by the loop above.
        if (container->findRobot(info.id))
            continue;
        auto* robot = new Robot(info.id);
        // Filled before it is added, so whoever reacts to the addition finds address and state in
        // place.
        apply(robot, info);
        container->addRobot(robot);
        takeMasterRobot(info);
    }
    for (int id : qAsConst(leaving))
        container->removeRobot(id);
    // The table may have brought the robot that localizationModeEvent was waiting for. Checked
    // after the removals, so a robot that has just left does not count.
    if (m_slamRobotPending && container->findRobot(m_slamRobotId))
        emitLocalizationSignals();
}

// ---- localisation mode, own robot id, command responses

void MyPlant4::emitLocalizationSignals()
{
    // Cleared before emitting, so a table applied later does not announce the same mode again.
    // Both signals go out even if only the mode or only the robot has changed.
    m_slamRobotPending = false;
    emit localizationModeChanged(m_localizationMode);
    emit slamRobotIdChanged();
}

void MyPlant4::localizationModeEvent(const char* data, unsigned int size)
{
    qCDebug(debugLines) << "localizationModeEvent" << text(data, size);
    QJsonObject document;
    if (!parse(data, size, document))
        return;
    const QString localization = document.value(QLatin1String("localization")).toString().toLower();
    // An unknown or missing "localization" text keeps this value and robot id 0.
    int mode = LocalizationMode_Unkown;
    int slamRobot = 0;
    if (localization == QLatin1String("amcl")) {
        m_slamRobotId = 0;
        // In this mode no robot id takes part in the comparison; an unchanged mode ends here
        // without signals.
        if (m_localizationMode == LocalizationMode_Amcl)
            return;
        mode = LocalizationMode_Amcl;
    } else {
        if (localization == QLatin1String("slam")) {
            mode = LocalizationMode_Slam;
            slamRobot = document.value(QLatin1String("korvellaID")).toInt(0);
        }
        // A change of robot alone counts too: "slam" with robot 3 followed by "slam" with robot 5
        // goes on.
        if (mode == m_localizationMode && slamRobot == m_slamRobotId)
            return;
    }
    qCDebug(debugLines) << "localizationMode changed from " << m_localizationMode << " to " << mode;
    qCDebug(debugLines) << "slamRobotId changed from " << m_slamRobotId << " to " << slamRobot;
    // Stored before any signal, because listeners and the delayed announcement read these members.
    // While the announcement is pending, the getters already return the new values.
    m_localizationMode = mode;
    m_slamRobotId = slamRobot;
    // This mode names no robot, so there is nothing to wait for; emitting also clears a wait left
    // over from an earlier mode.
    if (mode == LocalizationMode_Amcl) {
        emitLocalizationSignals();
        return;
    }
    // Any other mode waits until its robot is in the list (the user interface looks it up on the signal).
    if (RobotContainer::_impl && RobotContainer::_impl->findRobot(m_slamRobotId))
        emitLocalizationSignals();
    else
        m_slamRobotPending = true;
}

void MyPlant4::smartmyrobotidEvent(const char* data, unsigned int size)
{
    qCDebug(debugLines) << "smartmyrobotidEvent" << text(data, size);
    QJsonObject document;
    if (!parse(data, size, document))
        return;
    // Here the id is expected as a JSON string. A missing value, a JSON number or text that is not
    // a number gives 0.
    const int id = document.value(QLatin1String("myrobotid")).toString().toInt();
    if (id == m_myKorvellaId)
        return;
    qCDebug(debugLines) << "new KorvellaID: " << id;
    m_myKorvellaId = id;
    emit myKorvellaIdChanged(id);
}

void MyPlant4::fleetcom_responseEvent(const char* data, unsigned int size)
{
    qCDebug(debugLines) << "fleetcom_responseEvent" << text(data, size);
    QJsonObject document;
    // An answer that is not JSON is passed over without an error message; its text is already in
    // the log line above.
    if (!parse(data, size, document, false))
        return;
    if (document.value(QLatin1String("TYPE")).toString() != QLatin1String("fleetcom-response"))
        return;
    const int id = document.value(QLatin1String("korvellaid")).toString().toInt();
    Robot* robot = RobotContainer::_impl ? RobotContainer::_impl->findRobot(id) : nullptr;
    const QString command = document.value(QLatin1String("COMMAND")).toString();
    // Other commands' answers end here, before the robot check, so they cause no "No robot"
    // message.
    if (command != QLatin1String("CommandInfo") && command != QLatin1String("JobInfo"))
        return;
    if (!robot) {
        qCDebug(debugLines) << "No robot with id " << id << " found";
        return;
    }
    const QString state = document.value(QLatin1String("state")).toString();
    // The full state is shown as the job state, prefix included. "Error-Blocked" also sets the
    // error text "Blocked", while a state without the prefix clears the error text of an earlier
    // answer.
    robot->setJobStateMessage(state);
    const QString errorPrefix = QStringLiteral("Error-");
    robot->setJobErrorMessage(state.startsWith(errorPrefix) ? QString(state).remove(errorPrefix) : QString());
}

// ---- maps

void MyPlant4::handMap(MapDecompressor& decompressor, const char* data, unsigned int size, const Plant4MapInfo& info)
{
    // An empty map is ignored, so the decompressor keeps what it was given last.
    if (size == 0)
        return;
    // Offset and resolution travel with the picture, so a listener never pairs an image with the
    // placement of another map.
    const QVariantMap parameters{{QStringLiteral("offsetx"), QVariant::fromValue(info.offsetx)},
                                 {QStringLiteral("offsety"), QVariant::fromValue(info.offsety)},
                                 {QStringLiteral("resolution"), QVariant::fromValue(info.resolution)}};
    decompressor.setCompressedMap(bytes(data, size), parameters);
}

void MyPlant4::mapEvent(const char* data, unsigned int size, const Plant4MapInfo& info)
{
    qCDebug(debugLines) << "mapEvent dataSize:" << size;
    // Only hands the data over; the decoded image comes out later as localisationMapChanged.
    handMap(m_localisationMapDecompressor, data, size, info);
}

void MyPlant4::mapPlannerEvent(const char* data, unsigned int size, const Plant4MapInfo& info)
{
    qCDebug(debugLines) << "mapPlannerEvent dataSize:" << size;
    // The planner's map is the one published as navigationMapChanged. It has its own decompressor,
    // so the two maps do not replace each other.
    handMap(m_navigationMapDecompressor, data, size, info);
}
