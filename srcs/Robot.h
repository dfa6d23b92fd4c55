/*
 * Declares the robot's data object and its enums. Setters take raw integers and getters return
 * enum types; no change signal is declared, so users have to read the values again to see an
 * update.
 */
#pragma once

#include <QImage>
#include <QObject>
#include <QString>

class Pose;

/// One robot of the fleet.
class Robot : public QObject
{
    Q_OBJECT
public:
    // Each value after Init is a single bit, so states combine: 5 means Idle and FreeNavigation.
    // Test with &, not ==. A new bit also needs a name and a higher loop limit in
    // smartRobotStateToString.
    enum SmartRobotState {
        SmartRobotState_Init = 0,
        SmartRobotState_Idle = 1,
        SmartRobotState_Busy = 2,
        SmartRobotState_FreeNavigation = 4,
        SmartRobotState_PathNavigation = 8,
        SmartRobotState_SafetyField_Entered = 16,
        SmartRobotState_Error = 32,
        SmartRobotState_Docking = 64,
        SmartRobotState_Undocking = 128,
        SmartRobotState_OutOfService = 256
    };
    // Registers the enum with Qt's meta-object system, which makes its names available at run
    // time.
    Q_ENUM(SmartRobotState)
    enum SmartRobotTimeliness {
        // Unlike the state, these values exclude each other and are not bits to combine.
        SmartRobotTimeliness_Neutral = 0,
        SmartRobotTimeliness_Intime = 1,
        SmartRobotTimeliness_Delayed = 2
    };
    Q_ENUM(SmartRobotTimeliness)
    enum SmartFleetType { SmartFleetType_Slave = 0, SmartFleetType_Master = 1 };
    Q_ENUM(SmartFleetType)

    explicit Robot(int id);

    int id() const;
    QString address() const;
    Pose* pose() const;
    SmartRobotState smartRobotState() const;
    SmartRobotTimeliness smartRobotTimeliness() const;
    SmartFleetType smartFleetType() const;
    QString jobErrorMessage() const;
    QString jobStateMessage() const;
    QImage image0() const;

    void setAddress(const QString& address);
    void setSmartRobotState(int state);
    void setSmartRobotTimeliness(int timeliness);
    void setSmartFleetType(int fleetType);
    void setJobErrorMessage(const QString& message);
    void setJobStateMessage(const QString& message);

private:
    const int m_id;
    // The pointer is const: a robot keeps the same Pose object for life.
    Pose* const m_pose;
    QString m_address;
    // An int, since a combination of bits need not be a named enum value. A new robot reports
    // Busy, not Init, until a state is set.
    int m_smartRobotState = SmartRobotState_Busy;
    int m_smartRobotTimeliness = SmartRobotTimeliness_Neutral;
    int m_smartFleetType = SmartFleetType_Slave;
    QString m_jobErrorMessage;
    QString m_jobStateMessage;
    QImage m_image0;
};

/// The names of the set state bits joined by "|".
QString smartRobotStateToString(Robot::SmartRobotState state);
