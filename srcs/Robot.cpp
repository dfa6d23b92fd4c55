/*
 * Stores a robot's reported values and hands them back. State, timeliness and fleet type are kept
 * as plain integers and become enums only in the getters, so the setters accept a number without
 * checking it. A separate function turns the state bits into text.
 */
#include "Robot.h"

#include "Pose.h"

#include <QStringList>

Robot::Robot(int id)
    : m_id(id)
    , m_pose(new Pose(this))
{
}

int Robot::id() const { return m_id; }
// An empty address reads as "na", so callers cannot test for emptiness.
QString Robot::address() const { return m_address.isEmpty() ? QStringLiteral("na") : m_address; }
Pose* Robot::pose() const { return m_pose; }
Robot::SmartRobotState Robot::smartRobotState() const { return static_cast<SmartRobotState>(m_smartRobotState); }
Robot::SmartRobotTimeliness Robot::smartRobotTimeliness() const
{
    return static_cast<SmartRobotTimeliness>(m_smartRobotTimeliness);
}
Robot::SmartFleetType Robot::smartFleetType() const { return static_cast<SmartFleetType>(m_smartFleetType); }
QString Robot::jobErrorMessage() const { return m_jobErrorMessage; }
QString Robot::jobStateMessage() const { return m_jobStateMessage; }
QImage Robot::image0() const { return m_image0; }

void Robot::setAddress(const QString& address) { m_address = address; }
void Robot::setSmartRobotState(int state) { m_smartRobotState = state; }
void Robot::setSmartRobotTimeliness(int timeliness) { m_smartRobotTimeliness = timeliness; }
void Robot::setSmartFleetType(int fleetType) { m_smartFleetType = fleetType; }
void Robot::setJobErrorMessage(const QString& message) { m_jobErrorMessage = message; }
void Robot::setJobStateMessage(const QString& message) { m_jobStateMessage = message; }

QString smartRobotStateToString(Robot::SmartRobotState state)
{
    // The index is the bit number, so the order must follow the SmartRobotState values.
    static const char* const names[] = {"Idle",   "Busy",    "FreeNavigation", "PathNavigation", "SafetyFieldEntered",
                                        "Error",  "Docking", "Undocking",      "OutOfService"};
    QStringList set;
    for (int bit = 0; bit < 9; ++bit) {
        // State 34 is 2 + 32, bits 1 and 5, and gives "Busy|Error". State 0 gives an empty string.
        if (state & (1 << bit))
            set << QLatin1String(names[bit]);
    }
    return set.join(QLatin1Char('|'));
}
