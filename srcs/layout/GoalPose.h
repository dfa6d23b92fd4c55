#pragma once

#include "LayoutEntryWatcher.h"
#include "Pose.h"

#include <QList>
#include <QObject>
#include <QPointer>

class PathNode;

/// One named target pose of the hall layout; while dragged it carries the path nodes that end on it.
class GoalPose : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int id READ id CONSTANT)
    Q_PROPERTY(Pose* pose READ pose NOTIFY poseChanged)
    Q_PROPERTY(QObject* qmlObj READ qmlObj WRITE setQmlObj NOTIFY qmlObjChanged)
    Q_PROPERTY(GoalPoseType type READ type WRITE setType NOTIFY typeChanged)
public:
    enum GoalPoseType { GoalPoseType_Normal = 0, GoalPoseType_Parking = 1, GoalPoseType_Charging = 2 };
    Q_ENUM(GoalPoseType)

    /// Created as a child of the goal-pose container, so that it goes with it.
    explicit GoalPose(int id);
    ~GoalPose() override;

    int id() const { return m_id; }
    Pose* pose() { return &m_pose; }
    const Pose* pose() const { return &m_pose; }
    QObject* qmlObj() const { return m_qmlObj; }
    void setQmlObj(QObject* qmlObj);
    /// The one watcher told of the goal pose's changes and its end, besides the signals; null for none.
    void setWatcher(LayoutEntryWatcher* watcher) { m_watcher = watcher; }
    GoalPoseType type() const { return m_type; }
    void setType(GoalPoseType type);

    Q_INVOKABLE void setPose(double x, double y, double phi);
    Q_INVOKABLE void setClicked();

signals:
    void poseChanged();
    void qmlObjChanged();
    void clicked(int id);
    void removed();
    void typeChanged();

private slots:
    void on_poseChanged();
    void on_moveStarted();
    void on_moveFinished();

private:
    void tell(LayoutEntryWatcher::Change change);

    /// The path nodes near the goal pose's position now.
    static QList<PathNode*> nodesNear(double x, double y);

    const int m_id;
    Pose m_pose;
    // QML owns the item and may destroy it without clearing this reference first.
    QPointer<QObject> m_qmlObj;
    LayoutEntryWatcher* m_watcher = nullptr;
    GoalPoseType m_type = GoalPoseType_Normal;
    // Guarded: a new path network may delete grabbed nodes in the middle of a drag.
    QList<QPointer<PathNode>> m_grabbedNodes;
};
