/*
 * Owns the robots by id: adding hands a robot over, and removing it, replacing it or destroying
 * the container deletes it.
 */
#include "RobotContainer.h"

#include "Robot.h"

RobotContainer* RobotContainer::_impl = nullptr;

RobotContainer::RobotContainer(QObject* parent)
    : QObject(parent)
{
}

RobotContainer::~RobotContainer()
{
    qDeleteAll(m_robots);
    if (_impl == this)
        _impl = nullptr;
}

QVariantList RobotContainer::robots() const
{
    QVariantList list;
    for (Robot* robot : m_robots)
        list << QVariant::fromValue(robot);
    return list;
}

Robot* RobotContainer::findRobot(int id) const
{
    return m_robots.value(id);
}

void RobotContainer::addRobot(Robot* robot)
{
    // Insert alone would overwrite the pointer to an earlier robot of this id and leak it, so that
    // robot is deleted first.
    removeRobot(robot->id());
    m_robots.insert(robot->id(), robot);
}

void RobotContainer::removeRobot(int id)
{
    delete m_robots.take(id);
}

QImage RobotContainer::costMap(int) const
{
    return QImage();
}
