#pragma once

// The reader interfaces, one per kind of robot or fleet data. A device's hidden object implements one of them
// and registers with its connection's worker thread: the set operations run in the worker thread and store the
// latest values, the process operations run in the pumping thread and raise the device's callbacks.

#include "tiv_korvella_rpc_types.h"

#include <QByteArray>
#include <QMap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>

namespace tiv {
namespace korvella {
namespace api2 {

/// Motor readings, shared by the motor-driven devices.
class MotorReader
{
public:
    virtual ~MotorReader() = default;
    virtual void processMotorEvent() = 0;
    virtual void setMotorReadings(const QVector<float>& speeds, const QVector<int>& positions,
                                  const QVector<float>& currents, float time_delta) = 0;
};

/// Recorded motor control traces.
class MotorDebugReader
{
public:
    virtual ~MotorDebugReader() = default;
    virtual void processMotorDebugEvent() = 0;
    virtual void setMotorDebug(int motor, const QVector<unsigned int>& times, const QVector<float>& speed_setpoints,
                               const QVector<float>& speeds, const QVector<float>& currents,
                               const QVector<float>& control_points) = 0;
};

/// The robot's parameter map.
class ParameterReader
{
public:
    virtual ~ParameterReader() = default;
    virtual void processParametersEvent() = 0;
    virtual void setParameters(const QVariantMap& values) = 0;
};

/// The bumper state.
class BumperReader
{
public:
    virtual ~BumperReader() = default;
    virtual void processBumperEvent() = 0;
    virtual void setBumper(bool) = 0;
};

/// The analog input values.
class AnalogInputReader
{
public:
    virtual ~AnalogInputReader() = default;
    virtual void processAnalogInputEvent() = 0;
    virtual void setAnalogInput(const QVector<float>&) = 0;
};

/// The digital input states.
class DigitalInputReader
{
public:
    virtual ~DigitalInputReader() = default;
    virtual void processDigitalInputEvent() = 0;
    virtual void setDigitalInput(const QVector<bool>&) = 0;
};

/// The distance sensor values.
class DistanceSensorsReader
{
public:
    virtual ~DistanceSensorsReader() = default;
    virtual void processDistanceSensorsEvent() = 0;
    virtual void setDistanceSensors(const QVector<float>&) = 0;
};

/// The battery state.
class PowerManagementReader
{
public:
    virtual ~PowerManagementReader() = default;
    virtual void processPowerManagementEvent() = 0;
    virtual void setBattery(float battery_voltage, float system_current, bool ext_power, int num_chargers,
                            const QString& batteryType, bool batteryLow, int batteryLowShutdownCounter) = 0;
};

/// One camera's images, capabilities, settings and calibration.
class CameraReader
{
public:
    virtual ~CameraReader() = default;
    /// Copies every latest value into other, a reader of the same class.
    virtual void clone(CameraReader* other) const = 0;
    virtual void processImageEvent() = 0;
    virtual void processCapabilitiesEvent() = 0;
    virtual void processSettingsEvent() = 0;
    virtual void processCalibrationEvent() = 0;
    virtual void setImage(const QByteArray& data, unsigned int width, unsigned int height, unsigned int step,
                          const QString& format) = 0;
    virtual void setCapabilities(const QString& cameraName, const QMap<QString, QVector<QSize> >& capabilities,
                                 const QStringList& controls) = 0;
    virtual void setSettings(unsigned int width, unsigned int height, const QString& format) = 0;
    virtual void setCalibration(const QVector<double>& calibration) = 0;
};

/// The compact arm's readings.
class CompactKRXReader
{
public:
    virtual ~CompactKRXReader() = default;
    virtual void processReadingsEvent() = 0;
    virtual void set(const QVector<float>& pressures, bool pressureSensor, const QVector<float>& stringPots,
                     float foilPot) = 0;
};

/// The electrical gripper's state.
class ElectricalGripperReader
{
public:
    virtual ~ElectricalGripperReader() = default;
    virtual void processEvent() = 0;
    virtual void set(int state) = 0;
};

/// The servo arm's stored positions, readings, servos and torque toggle.
class GrapplerReader
{
public:
    virtual ~GrapplerReader() = default;
    virtual void processGrapplerStorePositionsEvent() = 0;
    virtual void processGrapplerReadingsEvent() = 0;
    virtual void processGrapplerServosEvent() = 0;
    virtual void processGrapplerToggleTorqueEvent() = 0;
    virtual void setGrapplerStorePositions(const QVector<tiv::korvella::rpc::GrapplerServoInfo>&) = 0;
    virtual void setGrapplerReadings(const QVector<tiv::korvella::rpc::GrapplerServoInfo>&) = 0;
    virtual void setGrapplerServos(const QVector<tiv::korvella::rpc::GrapplerServoInfo>&) = 0;
    virtual void setGrapplerToggleTorque() = 0;
};

/// One laser scanner's scans.
class LaserRangeFinderReader
{
public:
    virtual ~LaserRangeFinderReader() = default;
    /// Copies every latest value into other, a reader of the same class.
    virtual void clone(LaserRangeFinderReader* other) const = 0;
    virtual void processScanEvent() = 0;
    virtual void setScan(QVector<float> ranges, const QVector<float>& intensities, const QVariantMap& parameters) = 0;
};

/// The ceiling-spot localisation sensor.
class NorthStarReader
{
public:
    virtual ~NorthStarReader() = default;
    virtual void processNorthStarEvent() = 0;
    virtual void setNorthStarReadings(unsigned int sequenceNumber, unsigned int roomId, unsigned int numSpotsVisible,
                                      float posX, float posY, float posTheta, unsigned int magSpot0,
                                      unsigned int magSpot1) = 0;
};

/// The odometry.
class OdometryReader
{
public:
    virtual ~OdometryReader() = default;
    virtual void processOdometryEvent() = 0;
    virtual void setOdometryReadings(double x, double y, double phi, float vx, float vy, float omega,
                                     unsigned int sequence) = 0;
};

/// The localised pose.
class PoseReader
{
public:
    virtual ~PoseReader() = default;
    virtual void processPoseEvent() = 0;
    virtual void setPoseReadings(double x, double y, double phi, double errx, double erry, double errphi,
                                 unsigned int sequence) = 0;
};

/// One charger's information, errors and version.
class ChargerReader
{
public:
    virtual ~ChargerReader() = default;
    virtual void processChargerInfoEvent() = 0;
    virtual void processChargerErrorEvent() = 0;
    virtual void processChargerVersionEvent() = 0;
    virtual void setChargerInfo(unsigned int time, float batteryVoltage, float chargingCurrent, float bat1temp,
                                float bat2temp, int state_number, const QString& state) = 0;
    virtual void setChargerError(unsigned int time, const QString& message) = 0;
    virtual void setChargerVersion(int major, int minor, int patch) = 0;
};

/// The power button.
class PowerButtonReader
{
public:
    virtual ~PowerButtonReader() = default;
    virtual void processPowerButtonEvent() = 0;
    virtual void setPowerButton(bool pressed) = 0;
};

/// Custom messages.
class CustomMessageReader
{
public:
    virtual ~CustomMessageReader() = default;
    virtual void processCustomMessageEvent() = 0;
    virtual void setCustomMessage(unsigned int id, const QByteArray& data) = 0;
};

/// The gyroscope.
class GyroscopeReader
{
public:
    virtual ~GyroscopeReader() = default;
    virtual void processGyroscopeEvent() = 0;
    virtual void setGyroscope(float phi, float rate) = 0;
};

/// The external gyroscope.
class GyroscopeExtReader
{
public:
    virtual ~GyroscopeExtReader() = default;
    virtual void processGyroscopeExtEvent() = 0;
    virtual void setGyroscopeExt(float phi, float rate) = 0;
};

/// The docking visualisation document.
class SmartDockingVisReader
{
public:
    virtual ~SmartDockingVisReader() = default;
    virtual void process_smartdockingvis_event() = 0;
    virtual void set_smartdockingvis(const QByteArray& jsonData) = 0;
};

/// The fleet server's documents and maps; one process and one store operation per fleet kind, in the order of
/// FleetKind.
class Plant4Reader
{
public:
    virtual ~Plant4Reader() = default;
    virtual void process_mclayout_event() = 0;
    virtual void process_mcstatus_event() = 0;
    virtual void process_pathnetwork_event() = 0;
    virtual void process_localizationMode_event() = 0;
    virtual void process_smartlog_event() = 0;
    virtual void process_smartnavigationplan_event() = 0;
    virtual void process_smartlocations_event() = 0;
    virtual void process_smartstations_event() = 0;
    virtual void process_smartrobotinfo_event() = 0;
    virtual void process_smartmyrobotid_event() = 0;
    virtual void process_smartjoblist_event() = 0;
    virtual void process_mapDir_event() = 0;
    virtual void process_mapDirWithData_event() = 0;
    virtual void process_fleetcom_response_event() = 0;
    virtual void process_mapDir_response_event() = 0;
    virtual void process_map_event() = 0;
    virtual void process_mapPlanner_event() = 0;
    virtual void set_mclayout(const QByteArray&) = 0;
    virtual void set_mcstatus(const QByteArray&) = 0;
    virtual void set_pathnetwork(const QByteArray&) = 0;
    virtual void set_localizationMode(const QByteArray&) = 0;
    virtual void set_smartlog(const QByteArray&) = 0;
    virtual void set_smartnavigationplan(const QByteArray&) = 0;
    virtual void set_smartlocations(const QByteArray&) = 0;
    virtual void set_smartstations(const QByteArray&) = 0;
    virtual void set_smartrobotinfo(const QByteArray&) = 0;
    virtual void set_smartmyrobotid(const QByteArray&) = 0;
    virtual void set_smartjoblist(const QByteArray&) = 0;
    virtual void set_mapDir(const QByteArray&) = 0;
    virtual void set_mapDirWithData(const QByteArray& jsonData, const QByteArray& data) = 0;
    virtual void set_fleetcom_response(const QByteArray&) = 0;
    virtual void set_mapDir_response(const QByteArray& jsonData, const QByteArray& data) = 0;
    virtual void set_map(const QByteArray& data, int width, int height, float resolution, float offsetx,
                         float offsety) = 0;
    virtual void set_mapPlanner(const QByteArray& data, int width, int height, float resolution, float offsetx,
                                float offsety) = 0;
};

/// The fleet kinds in their fixed order: topic switching, stores, callbacks and delivery all follow it.
enum FleetKind {
    FleetMclayout,
    FleetMcstatus,
    FleetPathnetwork,
    FleetLocalizationMode,
    FleetSmartlog,
    FleetSmartnavigationplan,
    FleetSmartlocations,
    FleetSmartstations,
    FleetSmartrobotinfo,
    FleetSmartmyrobotid,
    FleetSmartjoblist,
    FleetMapDir,
    FleetMapDirWithData,
    FleetFleetcomResponse,
    FleetMapDirResponse,
    FleetMap,
    FleetMapPlanner,
    FleetKindCount
};

/// The echo of digital-output commands.
class DigitalOutputReaderReader
{
public:
    virtual ~DigitalOutputReaderReader() = default;
    virtual void processDigitalOutputReaderEvent() = 0;
    virtual void setDigitalOutput(int index, bool state) = 0;
    virtual void setDigitalOutputArray(const QVector<bool>&) = 0;
};

/// The navigation planner's plans, responses and cost maps.
class SmartNavigationPlannerReader
{
public:
    virtual ~SmartNavigationPlannerReader() = default;
    virtual void process_smartNavigationPlanner_event() = 0;
    virtual void set_smartNavigationPlanner(const QByteArray& jsonData, const QByteArray& data) = 0;
    virtual void process_smartNavigationPlanner_response_event() = 0;
    virtual void set_smartNavigationPlanner_response(const QByteArray& jsonData, const QByteArray& data) = 0;
    virtual void process_smartNavigationCostMap_event() = 0;
    virtual void set_smartNavigationCostMap(const QByteArray& jsonData, const QByteArray& data) = 0;
};

/// The driving corridor.
class SmartCdlReader
{
public:
    virtual ~SmartCdlReader() = default;
    virtual void process_smartCdl_event() = 0;
    virtual void set_smartCdl(const QByteArray& jsonData, const QByteArray& data) = 0;
};

/// Custom drawings.
class CustomVisReader
{
public:
    virtual ~CustomVisReader() = default;
    virtual void process_customVis_event() = 0;
    virtual void set_customVis(const QByteArray& jsonData, const QByteArray& data) = 0;
};

/// The tracked persons.
class SmartPersonTrackerReader
{
public:
    virtual ~SmartPersonTrackerReader() = default;
    virtual void process_smartPersonTracker_event() = 0;
    virtual void set_smartPersonTracker(const QByteArray& jsonData, const QByteArray& data) = 0;
};

/// The robot's log service answers.
class SmartLogReader
{
public:
    virtual ~SmartLogReader() = default;
    virtual void process_smartLog_event() = 0;
    virtual void set_smartLog(const QByteArray& jsonData, const QByteArray& data) = 0;
};

/// The quorbel charger's document.
class QuorbelChargerReader
{
public:
    virtual ~QuorbelChargerReader() = default;
    virtual void processQuorbelChargerEvent() = 0;
    virtual void setQuorbelChargerInfo(const QByteArray& jsonData) = 0;
};

/// The controller's document.
class ControllerInfoReader
{
public:
    virtual ~ControllerInfoReader() = default;
    virtual void processControllerInfoEvent() = 0;
    virtual void setControllerInfo(const QByteArray& jsonData) = 0;
};

} // namespace api2
} // namespace korvella
} // namespace tiv
