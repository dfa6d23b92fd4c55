#pragma once

#include "tivtest_robotpeer.h"

#include <QJsonObject>
#include <QObject>
#include <QPointF>
#include <QVector>

#include <memory>

namespace tivtest {

/// One simulated robot: a robot peer that drives along its path, to a goal or by hand, and streams its pose,
/// battery, lamps, laser scan and camera frames; it also answers the log service. Lives in its creator's thread.
class SimRobot : public QObject
{
    Q_OBJECT
public:
    enum class Motion { Idle, FollowPath, Goto, Manual };
    Q_ENUM(Motion)

    struct Pose
    {
        double x = 0;
        double y = 0;
        double phi = 0; ///< radians
    };

    /// Speeds along paths and straight to a goal, metres per second.
    static constexpr double cruiseSpeed = 0.5;
    static constexpr double gotoSpeed = 1.0;
    /// Bytes of a simulated log archive: three parts of the console's transfer size.
    static constexpr int logArchiveSize = 250000;

    SimRobot(int id, quint16 port, QObject *parent = nullptr);
    ~SimRobot() override;

    int id() const { return m_id; }
    /// The port the robot listens on; kept while the robot is stopped, so that it comes back there.
    quint16 port() const { return m_port; }
    QString address() const;
    bool isRunning() const { return m_peer != nullptr; }
    /// The peer while the robot runs; null while it is stopped.
    RobotPeer *peer() const { return m_peer.get(); }
    /// Clients connected to the robot (0 while it is stopped).
    int clientCount() const;

    Pose pose() const { return m_pose; }
    Motion motion() const { return m_motion; }
    /// "idle" or "busy", as the robot table spells the state.
    QString fleetState() const;

    /// Stops the robot's server (the robot disappears from the network) and starts it again on the same port.
    void stop();
    void start();

    void followPath(const QVector<QPointF> &path);
    void gotoPose(const Pose &goal);
    void setPose(const Pose &pose);
    void halt();

    /// Moves the robot by `seconds` and publishes what a robot streams at that moment.
    void advance(double seconds);

    /// Answers log requests with hostile names from now on: a list entry "../../x" and every "getlog" answer
    /// named "../../x".
    void setHostileLogNames(bool hostile) { m_hostileLogNames = hostile; }
    /// Sends one camera frame whose header declares 60000 x 60000 pixels.
    void publishOversizedCameraFrame();

    /// The archive the robot serves for the log `name`.
    static QByteArray logArchive(int robotId, const QString &name);

signals:
    /// A goal given with gotoPose was reached.
    void goalReached(int robotId);

private:
    void startPeer();
    void onVelocity(float vx, float vy, float omega);
    void onLogRequest(const QByteArray &json);
    void answerLog(const QJsonObject &answer, const QByteArray &data = QByteArray());
    void publishStreams();
    void moveAlongPath(double distance);
    void moveToGoal(double distance);

    const int m_id;
    quint16 m_port;
    std::unique_ptr<RobotPeer> m_peer;
    Pose m_pose;
    Motion m_motion = Motion::Idle;
    QVector<QPointF> m_path;
    double m_pathPosition = 0; ///< metres from the path's first node
    int m_pathDirection = 1;
    Pose m_goal;
    RobotPeer::Velocity m_velocity;
    double m_batteryVoltage = 26.4;
    int m_frame = 0;
    QVector<QByteArray> m_cameraFrames;
    bool m_hostileLogNames = false;
};

} // namespace tivtest
