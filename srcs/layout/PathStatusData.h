/*
 * Carries the values of one point from the path status to the map. To QML the properties are
 * read-only, and each value but the id has a setter for the path status and a signal that reports
 * its change. The layer does not connect to these signals: it hears of layouts and statuses in
 * bulk from PathStatus.
 */
#pragma once

#include <QObject>

/// One node of the fleet server's own path layout with its live status, for the path-status layer of the map.
class PathStatusData : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int id READ id CONSTANT)
    Q_PROPERTY(double x READ x NOTIFY xChanged)
    Q_PROPERTY(double y READ y NOTIFY yChanged)
    Q_PROPERTY(int goalPoseId READ goalPoseId NOTIFY goalPoseIdChanged)
    Q_PROPERTY(int pathId READ pathId NOTIFY pathIdChanged)
    Q_PROPERTY(int status READ status NOTIFY statusChanged)
    Q_PROPERTY(int robotId READ robotId NOTIFY robotIdChanged)
public:
    // Makes a point with the id -1.
    PathStatusData();
    explicit PathStatusData(int id);
    ~PathStatusData() override;

    int id() const { return m_id; }
    double x() const { return m_x; }
    double y() const { return m_y; }
    int goalPoseId() const { return m_goalPoseId; }
    int pathId() const { return m_pathId; }
    int status() const { return m_status; }
    int robotId() const { return m_robotId; }

    // Written by the path status only.
    void setX(double x);
    void setY(double y);
    void setGoalPoseId(int goalPoseId);
    void setPathId(int pathId);
    void setStatus(int status);
    void setRobotId(int robotId);

signals:
    void xChanged(double x);
    void yChanged(double y);
    void goalPoseIdChanged(int goalPoseId);
    void pathIdChanged(int pathId);
    void statusChanged(int status);
    void robotIdChanged(int robotId);
    // Comes from the destructor, before the QObject part goes.
    void removed();

private:
    // Constant, because PathStatus and the layer both file the point under its id.
    const int m_id;
    double m_x = 0;
    double m_y = 0;
    int m_goalPoseId = 0;
    int m_pathId = 0;
    // Zero is also what each new layout sets the status and the robot back to.
    int m_status = 0;
    int m_robotId = 0;
};
