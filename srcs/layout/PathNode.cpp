/*
 * Holds one node's position, id and display state, and reports changes in two ways: Qt signals for
 * each property, and direct calls to registered watchers for id, position and removal. The setters
 * other than setId stay silent when the value is the same. snap() moves the node through
 * setPosition, so listeners hear of it like any other move.
 */
#include "PathNode.h"

#include "DebugLines.h"
#include "GoalPoseContainer.h"
#include "Path.h"
#include "PathNetwork.h"

#include <QDebug>

#include <utility>

PathNode::PathNode(Path* path, int id)
    : QObject(path)
    , m_path(path)
    , m_id(id)
{
    connect(path, &Path::corridorWidthChanged, this, &PathNode::corridorWidthChanged);
}

PathNode::~PathNode()
{
    qCDebug(debugLines) << "~PathNode";
    emit removed();
    // The list is emptied before the loop, so a watcher that calls unwatch() from nodeRemoved
    // finds nothing and cannot disturb the iteration.
    for (PathNodeWatcher* watcher : std::exchange(m_watchers, {}))
        watcher->nodeRemoved(*this);
}

void PathNode::setId(int id)
{
    qCDebug(debugLines) << "Changed node id from " << m_id << " to " << id;
    m_id = id;
    emit idChanged();
    tellWatchers(PathNodeWatcher::Change::Id);
}

void PathNode::setPosition(const QPointF& position)
{
    // QPointF compares with a small tolerance, so mere rounding differences are no move.
    if (position == m_position)
        return;
    m_position = position;
    emit positionChanged(position);
    tellWatchers(PathNodeWatcher::Change::Position);
}

void PathNode::setHasUIElement(bool hasUIElement)
{
    if (hasUIElement == m_hasUIElement)
        return;
    m_hasUIElement = hasUIElement;
    emit hasUIElementChanged(hasUIElement);
}

void PathNode::setHasLineElement(bool hasLineElement)
{
    qCDebug(debugLines) << "setHasLineElement - " << (hasLineElement ? "true" : "false") << " id:" << m_id;
    if (hasLineElement == m_hasLineElement)
        return;
    m_hasLineElement = hasLineElement;
    emit hasLineElementChanged(hasLineElement);
}

void PathNode::setNavAreaId(int navAreaId)
{
    if (navAreaId == m_navAreaId)
        return;
    m_navAreaId = navAreaId;
    emit navAreaIdChanged();
}

void PathNode::snap()
{
    // A goal pose wins over path nodes. Without one, the first other node in range gives the
    // position, not necessarily the nearest; with neither, the node stays.
    if (GoalPoseContainer::_impl) {
        const QVariant found = GoalPoseContainer::_impl->findGoalPoseAt(m_position.x(), m_position.y());
        if (const GoalPose* goalPose = found.value<GoalPose*>()) {
            setPosition(QPointF(goalPose->pose()->x(), goalPose->pose()->y()));
            return;
        }
    }
    if (!PathNetwork::_impl)
        return;
    for (QObject* object : PathNetwork::_impl->findPathNodesAt(m_position)) {
        if (object != this) {
            setPosition(static_cast<PathNode*>(object)->position());
            return;
        }
    }
}

void PathNode::watch(PathNodeWatcher* watcher)
{
    // The pointer is not owned: a watcher must unwatch before it is destroyed. One added twice is
    // told twice, and each unwatch() takes off one entry.
    m_watchers.append(watcher);
}

void PathNode::unwatch(PathNodeWatcher* watcher)
{
    const int index = m_watchers.indexOf(watcher);
    if (index >= 0)
        m_watchers.remove(index);
}

void PathNode::tellWatchers(PathNodeWatcher::Change change)
{
    // A copy: a watcher may unwatch while it hears.
    const QVarLengthArray<PathNodeWatcher*, 3> watchers = m_watchers;
    for (PathNodeWatcher* watcher : watchers)
        watcher->nodeChanged(*this, change);
}
