/*
 * Simulates one robot and streams its state through a RobotPeer. Each call of advance() moves the
 * pose according to the current motion, drains the battery, publishes what is due and counts the
 * frame. followPath, gotoPose, setPose, halt and received velocities switch the motion, the latest
 * one replacing what went before. The peer can be stopped and started again while the pose, the
 * motion and the frame count carry on. Log requests are answered as they arrive, apart from the
 * stepping.
 */
#include "SimRobot.h"

#include "SimImages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineF>
#include <QtMath>

namespace tivtest {

namespace {

// The JSON-with-data topic on which the log service answers ("fileSystem_response").
const int logAnswerTopic = 4;
// Laser scanner 0: half a turn in one-degree steps.
const int scanRays = 181;
const float scanRangeMax = 8.0f;
// What the robot publishes every how many steps.
const int batteryEvery = 10;
const int lampsEvery = 5;
const int scanEvery = 2;
const int cameraEvery = 5;

const QString hostileLogName = QStringLiteral("../../x");

} // namespace

SimRobot::SimRobot(int id, quint16 port, QObject *parent)
    : QObject(parent)
    , m_id(id)
    , m_port(port)
{
    m_cameraFrames = {SimImages::cameraJpeg(id, 0), SimImages::cameraJpeg(id, 1)};
    startPeer();
}

SimRobot::~SimRobot() = default;

QString SimRobot::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

int SimRobot::clientCount() const
{
    if (!m_peer)
        return 0;
    return m_peer->peerServer().call([](PeerServer::Server &server) { return server.numClientsConnected(); });
}

QString SimRobot::fleetState() const
{
    // Driving by hand counts as idle: only motions that the simulation steers itself are busy.
    return m_motion == Motion::FollowPath || m_motion == Motion::Goto ? QStringLiteral("busy") : QStringLiteral("idle");
}

void SimRobot::startPeer()
{
    m_peer = std::make_unique<RobotPeer>(nullptr, m_port);
    // Remembers the port the peer really has, so that start() after stop() asks for the same one
    // and address() stays the same. The connections belong to this peer object and must be made
    // anew for each one.
    m_port = m_peer->port();
    connect(m_peer.get(), &RobotPeer::velocityReceived, this, &SimRobot::onVelocity);
    connect(m_peer.get(), &RobotPeer::logRequestReceived, this,
            [this](const QByteArray &json, const QByteArray &) { onLogRequest(json); });
}

void SimRobot::stop()
{
    m_peer.reset();
}

void SimRobot::start()
{
    if (!m_peer)
        startPeer();
}

void SimRobot::followPath(const QVector<QPointF> &path)
{
    m_path = path;
    // A single point places the robot there but leaves it idle; an empty path changes no pose. The
    // old heading stays until the first step along the path.
    m_motion = path.size() >= 2 ? Motion::FollowPath : Motion::Idle;
    m_pathPosition = 0;
    m_pathDirection = 1;
    if (!path.isEmpty())
        m_pose = Pose{path.first().x(), path.first().y(), m_pose.phi};
}

void SimRobot::gotoPose(const Pose &goal)
{
    m_goal = goal;
    m_motion = Motion::Goto;
}

void SimRobot::setPose(const Pose &pose)
{
    m_pose = pose;
    m_motion = Motion::Idle;
}

void SimRobot::halt()
{
    m_motion = Motion::Idle;
    m_velocity = {};
}

// A non-zero velocity ends any path or goto motion. An all-zero one is stored without changing the
// motion, so it stops a robot driven by hand but does not interrupt one that follows a path.
void SimRobot::onVelocity(float vx, float vy, float omega)
{
    m_velocity = RobotPeer::Velocity{vx, vy, omega};
    if (vx != 0 || vy != 0 || omega != 0)
        m_motion = Motion::Manual;
}

void SimRobot::advance(double seconds)
{
    switch (m_motion) {
    case Motion::FollowPath:
        moveAlongPath(cruiseSpeed * seconds);
        break;
    case Motion::Goto:
        moveToGoal(gotoSpeed * seconds);
        break;
    case Motion::Manual: {
        // The velocity is in the robot's own frame.
        const double c = qCos(m_pose.phi);
        const double s = qSin(m_pose.phi);
        // Turns the velocity into the hall's frame using the heading at the start of the step.
        // With phi = pi/2, c is 0 and s is 1, so vx = 0.5 over 0.1 s adds 0.05 to y.
        m_pose.x += (c * m_velocity.vx - s * m_velocity.vy) * seconds;
        m_pose.y += (s * m_velocity.vx + c * m_velocity.vy) * seconds;
        // Keeps the heading within -pi to pi; 3.5 becomes about -2.78.
        m_pose.phi = std::remainder(m_pose.phi + m_velocity.omega * seconds, 2 * M_PI);
        break;
    }
    case Motion::Idle:
        break;
    }
    // Losing one volt takes 10000 simulated seconds, and the voltage never falls below 22.
    m_batteryVoltage = qMax(22.0, m_batteryVoltage - 0.0001 * seconds);
    if (m_peer)
        publishStreams();
    ++m_frame;
}

// Tracks the robot by its distance from the path's start and turns it round at either end.
// Overshoot is dropped: on a path of length 8, position 7.95 plus 0.1 is bounded to 8 and the next
// step leads back.
void SimRobot::moveAlongPath(double distance)
{
    double length = 0;
    for (int i = 1; i < m_path.size(); ++i)
        length += QLineF(m_path[i - 1], m_path[i]).length();
    // Without this, a path whose points coincide would flip direction on every step.
    if (length <= 0)
        return;
    m_pathPosition += m_pathDirection * distance;
    if (m_pathPosition >= length || m_pathPosition <= 0) {
        m_pathPosition = qBound(0.0, m_pathPosition, length);
        m_pathDirection = -m_pathDirection;
    }
    double left = m_pathPosition;
    for (int i = 1; i < m_path.size(); ++i) {
        const QLineF segment(m_path[i - 1], m_path[i]);
        // Finds the segment that holds the position. For nodes at x = -4, 0 and 4, position 5
        // leaves 1 after the first segment, a quarter of the second, so x = 1. The last segment
        // takes whatever remains, so rounding cannot leave the pose unset.
        if (left <= segment.length() || i == m_path.size() - 1) {
            const QPointF at = segment.pointAt(segment.length() > 0 ? qMin(1.0, left / segment.length()) : 0);
            // QLineF measures angles counter-clockwise with y pointing down, hence the minus sign:
            // a segment towards larger y has angle 270 and gives a heading of pi/2 after wrapping.
            // On the way back the robot faces the other way.
            const double heading = qDegreesToRadians(-segment.angle()) + (m_pathDirection > 0 ? 0 : M_PI);
            m_pose = Pose{at.x(), at.y(), std::remainder(heading, 2 * M_PI)};
            return;
        }
        left -= segment.length();
    }
}

void SimRobot::moveToGoal(double distance)
{
    const QLineF way(m_pose.x, m_pose.y, m_goal.x, m_goal.y);
    // Arrives once the rest fits into one step and takes over the goal's own heading. This also
    // catches a goal at the current position, which would otherwise divide by zero below.
    if (way.length() <= distance) {
        m_pose = m_goal;
        // Must come before the signal, or it would overwrite a motion that a directly connected
        // slot starts.
        m_motion = Motion::Idle;
        emit goalReached(m_id);
        return;
    }
    const QPointF at = way.pointAt(distance / way.length());
    m_pose = Pose{at.x(), at.y(), qDegreesToRadians(-way.angle())};
}

// Needs a running peer, which advance() checks. Each stream has its own divider of the frame
// count, so at multiples of 10 all of them go out in the same step.
void SimRobot::publishStreams()
{
    m_peer->publishPose(m_pose.x, m_pose.y, m_pose.phi, 0.02, 0.02, 0.01, static_cast<unsigned int>(m_frame));
    if (m_frame % batteryEvery == 0)
        m_peer->publishBattery(static_cast<float>(m_batteryVoltage), 2.5f);
    if (m_frame % lampsEvery == 0) {
        // The signal tower: outputs 2 to 4 are red, yellow and green.
        QVector<bool> outputs(8, false);
        // Yellow while busy, green otherwise; red stays off.
        outputs[3] = fleetState() == QLatin1String("busy");
        outputs[4] = !outputs[3];
        m_peer->publishDigitalOutputs(outputs);
    }
    if (m_frame % scanEvery == 0) {
        QVector<float> ranges(scanRays);
        QVector<float> intensities(scanRays);
        for (int i = 0; i < scanRays; ++i) {
            // A wave between 0.5 and 3.5, well below the declared maximum range, that shifts by
            // one ray per step.
            ranges[i] = 2.0f + 1.5f * static_cast<float>(qSin((i + m_frame) * 0.1));
            intensities[i] = static_cast<float>(i % 100);
        }
        // 181 rays have 180 gaps, so the last ray lies at -pi/2 + 180 * pi/180 = pi/2.
        const QVariantMap parameters{{QStringLiteral("angle_min"), -M_PI / 2},
                                     {QStringLiteral("angle_increment"), M_PI / (scanRays - 1)},
                                     {QStringLiteral("range_max"), scanRangeMax}};
        m_peer->publishScan(0, ranges, intensities, parameters);
    }
    if (m_frame % cameraEvery == 0) {
        // Counts camera frames rather than steps: step 5 shows picture 1 and step 10 picture 0
        // again.
        const QByteArray &frame = m_cameraFrames[(m_frame / cameraEvery) % m_cameraFrames.size()];
        m_peer->publishImage(0, frame, 0, 0, static_cast<unsigned int>(frame.size()), QStringLiteral("jpg"));
    }
}

void SimRobot::publishOversizedCameraFrame()
{
    if (!m_peer)
        return;
    // 60000 still fits the 16-bit size fields of a JPEG header.
    const QByteArray frame = SimImages::declaredJpeg(60000, 60000);
    m_peer->publishImage(0, frame, 0, 0, static_cast<unsigned int>(frame.size()), QStringLiteral("jpg"));
}

// The content depends only on robot and name, so pieces cut from separate calls fit together. The
// loop overshoots by less than one line, which the reserve allows for, and the rest is cut off.
QByteArray SimRobot::logArchive(int robotId, const QString &name)
{
    const QByteArray line = QStringLiteral("robot %1 log %2\n").arg(robotId).arg(name).toUtf8();
    QByteArray archive;
    archive.reserve(logArchiveSize + line.size());
    while (archive.size() < logArchiveSize)
        archive += line;
    archive.truncate(logArchiveSize);
    return archive;
}

void SimRobot::answerLog(const QJsonObject &answer, const QByteArray &data)
{
    if (m_peer)
        m_peer->publishJsonWithData(logAnswerTopic, QJsonDocument(answer).toJson(QJsonDocument::Compact), data);
}

// Unreadable JSON becomes an empty object whose command matches nothing, so like an unknown
// command or action it gets no answer.
void SimRobot::onLogRequest(const QByteArray &json)
{
    const QJsonObject request = QJsonDocument::fromJson(json).object();
    const QString command = request.value(QStringLiteral("COMMAND")).toString();
    if (command == QLatin1String("getloglist")) {
        QJsonArray logs{QJsonObject{{QStringLiteral("NAME"), QStringLiteral("1765950000")},
                                    {QStringLiteral("CRASHES"), QJsonArray()},
                                    {QStringLiteral("TYPE"), QStringLiteral("slave")},
                                    {QStringLiteral("ISCURRENT"), true}},
                        QJsonObject{{QStringLiteral("NAME"), QStringLiteral("1765860000")},
                                    {QStringLiteral("CRASHES"), QJsonArray{QStringLiteral("core.1")}},
                                    {QStringLiteral("TYPE"), QStringLiteral("slave")},
                                    {QStringLiteral("ISCURRENT"), false}}};
        if (m_hostileLogNames)
            logs.append(QJsonObject{{QStringLiteral("NAME"), hostileLogName}, {QStringLiteral("CRASHES"), QJsonArray()}});
        answerLog(QJsonObject{{QStringLiteral("RESPONSE"), QStringLiteral("getloglist")}, {QStringLiteral("LOGS"), logs}});
        return;
    }
    if (command != QLatin1String("getlog"))
        return;
    const QString name = request.value(QStringLiteral("NAME")).toString();
    // Only the name in the answer changes; the data is still that of the log asked for.
    const QString answerName = m_hostileLogNames ? hostileLogName : name;
    const QString action = request.value(QStringLiteral("ACTION")).toString();
    if (action == QLatin1String("compress")) {
        // Both stages are answered at once, in this order. Nothing is remembered, so a part can be
        // fetched without compressing first.
        answerLog(QJsonObject{{QStringLiteral("RESPONSE"), QStringLiteral("getlog")},
                              {QStringLiteral("NAME"), answerName},
                              {QStringLiteral("ACTION"), QStringLiteral("compress")},
                              {QStringLiteral("STATUS"), QStringLiteral("compressing")}},
                  QByteArrayLiteral("zip: adding log/robot.log"));
        answerLog(QJsonObject{{QStringLiteral("RESPONSE"), QStringLiteral("getlog")},
                              {QStringLiteral("NAME"), answerName},
                              {QStringLiteral("ACTION"), QStringLiteral("compress")},
                              {QStringLiteral("STATUS"), QStringLiteral("finished")},
                              {QStringLiteral("FILESIZE"), logArchiveSize}});
    } else if (action == QLatin1String("part")) {
        const int offset = request.value(QStringLiteral("OFFSET")).toInt();
        const int size = request.value(QStringLiteral("SIZE")).toInt();
        // A piece reaching past the end comes back shorter, and one starting beyond it is empty. A
        // missing SIZE reads as 0 and also yields no data.
        answerLog(QJsonObject{{QStringLiteral("RESPONSE"), QStringLiteral("getlog")},
                              {QStringLiteral("NAME"), answerName},
                              {QStringLiteral("ACTION"), QStringLiteral("part")},
                              {QStringLiteral("OFFSET"), offset}},
                  logArchive(m_id, name).mid(offset, size));
    }
}

} // namespace tivtest
