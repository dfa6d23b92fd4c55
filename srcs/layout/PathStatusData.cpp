/*
 * Stores the values of one point and signals a value only when it changes, so that writing an
 * unchanged layout again stays quiet; for coordinates Pose::differs() decides what counts as a
 * change.
 */
#include "PathStatusData.h"

#include "PathStatus.h"
#include "Pose.h"

PathStatusData::PathStatusData()
    : PathStatusData(-1)
{
}

// The process-wide path status becomes the parent and so the owner; while there is none, the point
// has no parent.
PathStatusData::PathStatusData(int id)
    : QObject(PathStatus::_impl)
    , m_id(id)
{
}

PathStatusData::~PathStatusData()
{
    // Emitted here, while the object is still a whole PathStatusData, so directly connected
    // receivers can still read its id.
    emit removed();
}

void PathStatusData::setX(double x)
{
    if (!Pose::differs(x, m_x))
        return;
    m_x = x;
    emit xChanged(x);
}

void PathStatusData::setY(double y)
{
    if (!Pose::differs(y, m_y))
        return;
    m_y = y;
    emit yChanged(y);
}

void PathStatusData::setGoalPoseId(int goalPoseId)
{
    if (goalPoseId == m_goalPoseId)
        return;
    m_goalPoseId = goalPoseId;
    emit goalPoseIdChanged(goalPoseId);
}

void PathStatusData::setPathId(int pathId)
{
    if (pathId == m_pathId)
        return;
    m_pathId = pathId;
    emit pathIdChanged(pathId);
}

void PathStatusData::setStatus(int status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged(status);
}

void PathStatusData::setRobotId(int robotId)
{
    if (robotId == m_robotId)
        return;
    m_robotId = robotId;
    emit robotIdChanged(robotId);
}
