/*
 * Passes a pose's changes on to the path nodes grabbed for a move, to the goal pose's own signals
 * and to its one watcher. A move starts in on_moveStarted, which collects the nodes near the
 * position, goes on through on_poseChanged, which carries them along, and ends in on_moveFinished,
 * which lets them go and snaps the nodes near the final position onto it, grabbed before or not.
 */
#include "GoalPose.h"

#include "GoalPoseContainer.h"
#include "PathNetwork.h"
#include "PathNode.h"

#include <utility>

GoalPose::GoalPose(int id)
    : QObject(GoalPoseContainer::_impl)
    , m_id(id)
    , m_pose(this)
{
    connect(&m_pose, &Pose::poseChanged, this, &GoalPose::on_poseChanged);
    connect(&m_pose, &Pose::moveStarted, this, &GoalPose::on_moveStarted);
    connect(&m_pose, &Pose::moveFinished, this, &GoalPose::on_moveFinished);
}

GoalPose::~GoalPose()
{
    emit removed();
    // The member is emptied before the call, so that nothing entryGone sets off can reach the
    // watcher through this half-destroyed object.
    if (LayoutEntryWatcher* watcher = std::exchange(m_watcher, nullptr))
        watcher->entryGone();
}

void GoalPose::setQmlObj(QObject* qmlObj)
{
    if (qmlObj == m_qmlObj)
        return;
    // Without this, the end of an item replaced earlier would still raise qmlObjChanged.
    if (m_qmlObj)
        disconnect(m_qmlObj, &QObject::destroyed, this, &GoalPose::qmlObjChanged);
    m_qmlObj = qmlObj;
    // The reference reads null once the item is gone; bindings on it hear of that too.
    if (m_qmlObj)
        connect(m_qmlObj, &QObject::destroyed, this, &GoalPose::qmlObjChanged);
    emit qmlObjChanged();
}

void GoalPose::setType(GoalPoseType type)
{
    if (type == m_type)
        return;
    m_type = type;
    emit typeChanged();
    tell(LayoutEntryWatcher::Change::Look);
}

void GoalPose::setPose(double x, double y, double phi)
{
    m_pose.setPose(x, y, phi);
}

void GoalPose::setClicked()
{
    emit clicked(m_id);
}

QList<PathNode*> GoalPose::nodesNear(double x, double y)
{
    QList<PathNode*> nodes;
    if (!PathNetwork::_impl)
        return nodes;
    for (QObject* object : PathNetwork::_impl->findPathNodesAt(QPointF(x, y)))
        nodes << static_cast<PathNode*>(object);
    return nodes;
}

void GoalPose::on_poseChanged()
{
    const QPointF position(m_pose.x(), m_pose.y());
    for (const QPointer<PathNode>& node : qAsConst(m_grabbedNodes)) {
        if (node)
            node->setPosition(position);
    }
    emit poseChanged();
    tell(LayoutEntryWatcher::Change::Pose);
}

void GoalPose::tell(LayoutEntryWatcher::Change change)
{
    if (m_watcher)
        m_watcher->entryChanged(change);
}

void GoalPose::on_moveStarted()
{
    // A start that follows no finish must not keep the nodes of the earlier move.
    m_grabbedNodes.clear();
    for (PathNode* node : nodesNear(m_pose.x(), m_pose.y()))
        m_grabbedNodes << node;
}

void GoalPose::on_moveFinished()
{
    m_grabbedNodes.clear();
    const QPointF position(m_pose.x(), m_pose.y());
    for (PathNode* node : nodesNear(position.x(), position.y()))
        node->setPosition(position);
}
