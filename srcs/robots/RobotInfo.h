#pragma once

#include <QMap>
#include <QMetaType>
#include <QString>

/// One row of the fleet server's robot table.
struct RobotInfo
{
    int id = 0;
    int smartRobotState = 0;
    int timeliness = 0;
    int fleetType = 0;
    QString address;
};

Q_DECLARE_METATYPE(RobotInfo)
using RobotInfoMap = QMap<int, RobotInfo>;
Q_DECLARE_METATYPE(RobotInfoMap)
