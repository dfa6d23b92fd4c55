/*
 * Holds the robots in a vector sorted by id and presents it as a Qt list model. Adding, finding
 * and removing go through one binary search, so a robot's id must not change while it is in the
 * list. The container owns its robots: addRobot makes them children, removeRobot deletes them. A
 * robot's change signals arrive in slots that look up the sender's row and announce just the role
 * concerned, while changes of the count are gathered into one signal per event-loop turn.
 */
#include "RobotContainer.h"

#include <QDebug>
#include <QTextStream>

#include <algorithm>

// Null means that there is no list, which RobotItemsGarbage checks before it asks for the engine.
// The constructor does not set it.
RobotContainer* RobotContainer::_impl = nullptr;

RobotContainer::RobotContainer()
    : QAbstractListModel(nullptr)
{
}

RobotContainer::~RobotContainer()
{
    qDebug().noquote().nospace() << "RobotContainer::~RobotContainer()";
    // The robots are children and go with the QObject base; the maps must not point at them meanwhile.
    m_robots.clear();
    // Only the registered container clears the pointer; the end of another one leaves it as it is.
    if (_impl == this)
        _impl = nullptr;
}

int RobotContainer::rowCount(const QModelIndex&) const
{
    return m_robots.size();
}

QHash<int, QByteArray> RobotContainer::roleNames() const
{
    // Views read the roles by these names, so the gap in the enum's numbers before JobStateRole
    // does not matter to them.
    return {{IdRole, "id"}, {AddressRole, "address"}, {PoseRole, "pose"}, {StateRole, "state"},
            {JobStateRole, "jobState"}};
}

QString RobotContainer::poseText(Robot* robot)
{
    QString text;
    QTextStream stream(&text);
    // In the stream's default notation this limits significant digits, not decimals: 1.234 is
    // written as 1.2 and 12.6 as 13.
    stream.setRealNumberPrecision(2);
    stream << "( " << robot->pose()->x() << " , " << robot->pose()->y() << " , " << robot->pose()->phi() << " )";
    stream.flush();
    return text;
}

QVariant RobotContainer::data(const QModelIndex& index, int role) const
{
    // An invalid index has row -1 and ends here too, so the lookup below stays within the vector.
    if (index.row() < 0 || index.row() >= m_robots.size())
        return QStringLiteral("index out of range");
    Robot* robot = m_robots.at(index.row());
    switch (role) {
    case IdRole:
        return robot->id();
    case AddressRole:
        return robot->address();
    case PoseRole:
        return poseText(robot);
    case StateRole:
        return smartRobotStateToString(robot->smartRobotState());
    case JobStateRole:
        return robot->jobStateMessage();
    default:
        return QStringLiteral("na");
    }
}

int RobotContainer::count() const
{
    return m_robots.size();
}

// With ids 2, 5 and 9, looking for 5 gives row 1, 6 gives row 2, where it would be inserted, and
// 10 gives the end.
QVector<Robot*>::const_iterator RobotContainer::lowerBound(int id) const
{
    return std::lower_bound(m_robots.cbegin(), m_robots.cend(), id,
                            [](const Robot* robot, int id) { return robot->id() < id; });
}

Robot* RobotContainer::findRobot(int id) const
{
    const auto found = lowerBound(id);
    // The search may stop at the end or at the next higher id, so both are ruled out before the
    // robot is returned.
    return found != m_robots.cend() && (*found)->id() == id ? *found : nullptr;
}

QVariantList RobotContainer::robots() const
{
    QVariantList list;
    // The entries are borrowed pointers: removeRobot deletes the robot behind an entry that a
    // caller still keeps.
    for (Robot* robot : m_robots)
        list.append(QVariant::fromValue(robot));
    return list;
}

void RobotContainer::setCostMapEnabled(int robotId, bool enable)
{
    if (Robot* robot = findRobot(robotId))
        robot->setCostMapEnabled(enable);
}

void RobotContainer::setKioskModeEnabled(int robotId, int mode)
{
    // Clearing every robot first keeps the mode to one robot at a time. An unknown id therefore
    // leaves none in kiosk mode.
    disableKioskMode();
    if (Robot* robot = findRobot(robotId))
        robot->setKioskMode(mode);
}

void RobotContainer::disableKioskMode()
{
    for (Robot* robot : qAsConst(m_robots))
        robot->setKioskMode(Robot::KioskModeType_None);
}

void RobotContainer::addRobot(Robot* robot)
{
    const int id = robot->id();
    // The newcomer wins: the robot already listed under this id is deleted.
    if (findRobot(id)) {
        qWarning().noquote().nospace() << "Robot " << id << " already exists";
        removeRobot(id);
    }
    // Found only after a possible removal, which shifts the rows. With ids 3, 7 and 12, robot 9
    // goes to row 2.
    const int row = int(lowerBound(id) - m_robots.cbegin());
    beginInsertRows(QModelIndex(), row, row);
    robot->setParent(this);
    m_robots.insert(row, robot);
    connect(robot, &Robot::poseChanged, this, &RobotContainer::on_robotPoseChanged);
    connect(robot, &Robot::addressChanged, this, &RobotContainer::on_robotAddressChanged);
    connect(robot, &Robot::smartRobotStateChanged, this, &RobotContainer::on_smartRobotStateChanged);
    connect(robot, &Robot::jobStateMessageChanged, this, &RobotContainer::on_jobStateMessageChanged);
    connect(robot, &Robot::centerViewOnRobotChanged, this, &RobotContainer::on_centerViewOnRobotChanged);
    endInsertRows();
    announceCount();
}

void RobotContainer::removeRobot(int id)
{
    const int row = rowFromId(id);
    if (row >= 0) {
        beginRemoveRows(QModelIndex(), row, row);
        // Taken out and deleted between the begin and end calls, so that views learn of the change
        // in the order the model contract asks for.
        delete m_robots.takeAt(row);
        endRemoveRows();
    }
    announceCount();
}

void RobotContainer::announceCount()
{
    // A robot table adds or removes many robots in one go; whoever follows the count looks at the list once.
    if (m_countAnnounced)
        return;
    m_countAnnounced = true;
    // Replacing a robot asks twice, once from removeRobot and once from addRobot, yet queues one
    // call. With this as the context, a call still pending is dropped if the container goes first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Reset before the signal, so that a robot added or removed by a receiver is announced
            // again on a later turn.
            m_countAnnounced = false;
            emit countChanged();
        },
        Qt::QueuedConnection);
}

QImage RobotContainer::costMap(int robotId) const
{
    Robot* robot = findRobot(robotId);
    return robot ? robot->costMap() : QImage();
}

int RobotContainer::rowFromId(int id) const
{
    const auto found = lowerBound(id);
    if (found == m_robots.cend() || (*found)->id() != id) {
        qWarning().noquote().nospace() << "Can not find row for id " << id;
        return -1;
    }
    return int(found - m_robots.cbegin());
}

void RobotContainer::announceRole(int role)
{
    // sender() is set only while a slot runs for a signal, so this must be called from the slots
    // below and not on its own.
    auto* robot = qobject_cast<Robot*>(sender());
    if (!robot)
        return;
    const QModelIndex changed = index(rowFromId(robot->id()));
    emit dataChanged(changed, changed, {role});
}

void RobotContainer::on_robotPoseChanged()
{
    announceRole(PoseRole);
}

void RobotContainer::on_robotAddressChanged(QString)
{
    announceRole(AddressRole);
}

void RobotContainer::on_smartRobotStateChanged(int smartRobotState)
{
    if (!qobject_cast<Robot*>(sender()))
        return;
    qDebug().noquote().nospace() << smartRobotStateToString(Robot::SmartRobotState(smartRobotState));
    announceRole(StateRole);
}

void RobotContainer::on_jobStateMessageChanged()
{
    announceRole(JobStateRole);
}

void RobotContainer::on_centerViewOnRobotChanged()
{
    auto* centred = qobject_cast<Robot*>(sender());
    // Only a robot that became centred acts on the others. If switching one of them off signals a
    // change in turn, that nested call ends here.
    if (!centred || !centred->centerViewOnRobot())
        return;
    for (Robot* robot : qAsConst(m_robots)) {
        if (robot != centred && robot->centerViewOnRobot())
            robot->setCenterViewOnRobot(false);
    }
}
