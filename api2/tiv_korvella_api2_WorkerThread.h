#pragma once

#include "tiv_korvella_api2_ComId.h"
#include "tiv_korvella_api2_readers.h"

#include <QAtomicInt>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QSemaphore>
#include <QString>
#include <QThread>
#include <QVector>
#include <QWaitCondition>

#include <tuple>

namespace tiv {
namespace korvella {
namespace api2 {

class Client;
class Com;

namespace comevent {
class Event;
}

namespace detail {

/// One topic switch request: a topic by name, or a numbered JSON-with-data topic when jsonTopic >= 0.
struct TopicSwitch
{
    QString name;
    int jsonTopic;
};
using TopicSwitches = QVector<TopicSwitch>;

/// How many device numbers a reader kind has (one list each) and how many pending counters per number.
/// Numbered kinds are registered with a number, and a removal only touches the lists that hold the reader.
template<typename Reader>
struct KindShape
{
    static constexpr int numbers = 1;
    static constexpr int counters = 1;
    static constexpr bool numbered = false;
};
template<>
struct KindShape<CameraReader>
{
    static constexpr int numbers = 4;
    static constexpr int counters = 4;
    static constexpr bool numbered = true;
};
template<>
struct KindShape<LaserRangeFinderReader>
{
    static constexpr int numbers = 4;
    static constexpr int counters = 1;
    static constexpr bool numbered = true;
};
template<>
struct KindShape<ChargerReader>
{
    static constexpr int numbers = 3;
    static constexpr int counters = 3;
    static constexpr bool numbered = true;
};
template<>
struct KindShape<GrapplerReader>
{
    static constexpr int numbers = 1;
    static constexpr int counters = 4;
    static constexpr bool numbered = false;
};
template<>
struct KindShape<SmartNavigationPlannerReader>
{
    static constexpr int numbers = 1;
    static constexpr int counters = 3;
    static constexpr bool numbered = false;
};
template<>
struct KindShape<Plant4Reader>
{
    static constexpr int numbers = 1;
    static constexpr int counters = FleetKindCount;
    static constexpr bool numbered = false;
};

/// The registered readers of one kind, its pending counters and the topics it switches, per device number.
template<typename Reader>
struct ReaderKind
{
    using Shape = KindShape<Reader>;
    QList<Reader*> readers[Shape::numbers];
    // Changed only under the worker's reader lock; the pump may test them without it.
    QAtomicInt pending[Shape::numbers][Shape::counters];
    TopicSwitches on[Shape::numbers];
    TopicSwitches off[Shape::numbers];
};

} // namespace detail

/// The thread of one connection: owns its protocol client, keeps the registry of readers, stores received data
/// in them, carries commands into its thread as queued signals and queues connection events until the program
/// pumps the connection.
class WorkerThread : public QThread
{
    Q_OBJECT
public:
    /// Pending counters of a camera number, in their delivery order.
    enum CameraCounter { CameraImage, CameraCapabilities, CameraSettings, CameraCalibration };
    /// Pending counters of a charger number, in their delivery order.
    enum ChargerCounter { ChargerInfo, ChargerVersion, ChargerError };
    enum GrapplerCounter { GrapplerStorePositions, GrapplerReadings, GrapplerServos, GrapplerToggleTorque };
    enum NavigationPlannerCounter { NavigationPlan, NavigationPlannerResponse, NavigationCostMap };

    /// Returns once the thread runs its event loop with a wired client; the worker is then registered.
    explicit WorkerThread(Com* owner);
    /// Leaves the registry, ends the thread and waits for it; the client is deleted in the thread.
    ~WorkerThread() override;

    /// Throws KorvellaException("Invalid comID") for an id without a worker.
    static WorkerThread* instance(const ComId& id);
    /// Makes sure an application object exists and the types that travel through queued signals are known.
    static void initQt();
    /// Ends every worker's thread, waits for it and frees the registry.
    static void shutdown();

    ComId id() const { return _id; }

    // Connection control, called from the program's threads.

    /// Throws KorvellaException("The connection has been refused.") when a blocking connect fails.
    bool connectToServer(bool block);
    void disconnectFromServer();
    bool isConnected() const;
    void setAutoReconnectEnabled(bool enable);
    void setAddress(const QString& address);
    const char* address() const;
    void setLocalIPCEnabled(bool enable);
    void setMultiThreadedSerializationEnabled(bool enable);
    /// An empty name gives the default name.
    void setName(const QString& name);
    int elapsed() const;
    bool isLocalConnection() const;
    void enablePlant4Topic(bool enable);

    // Command forwarders: each queues its command to the protocol client's publisher.

    void set_omnidrive(float vx, float vy, float omega);
    void set_motor_setpoints(float m0, float m1, float m2);
    void set_motor0_setpoint(float speed);
    void set_motor1_setpoint(float speed);
    void set_motor2_setpoint(float speed);
    void set_motor3_setpoint(float speed);
    void motor0_reset_position(int position);
    void motor1_reset_position(int position);
    void motor2_reset_position(int position);
    void motor3_reset_position(int position);
    void set_set_motor0_mode(const QString& mode);
    void set_set_motor1_mode(const QString& mode);
    void set_set_motor2_mode(const QString& mode);
    void set_set_motor3_mode(const QString& mode);
    void set_set_pid_parameters(unsigned int motor, float kp, float ki, float kd);
    void set_set_northstar_parameters(unsigned int roomId, float ceilingCal);
    /// Resets the odometry; with a timeout, waits (ms, negative: without limit) until the robot's odometry
    /// restarts and tells whether it did. A timeout of 0 returns true at once.
    bool set_set_odometry(double x, double y, double phi, int timeout);
    void set_ckrx_set_pressure(const QVector<float>& pressures);
    void set_ckrx_set_compressors_enabled(bool enabled);
    void set_ckrx_set_water_drain_valve(bool open);
    void set_ckrx_set_gripper_valve1(bool open);
    void set_ckrx_set_gripper_valve2(bool open);
    void set_grappler_set_power(int line, bool power);
    void set_grappler_set_positions(const QVector<tiv::korvella::rpc::GrapplerServoInfo>& data);
    void set_grappler_toggle_torque();
    void set_set_camera_settings(unsigned int cameraNumber, unsigned int width, unsigned int height,
                                 const QString& format);
    void set_set_camera_control(unsigned int cameraNumber, const QString& name, int value);
    void set_image(unsigned int cameraNumber, const QByteArray& data, unsigned int width, unsigned int height,
                   unsigned int step, const QString& format);
    void set_set_digital_output(unsigned int index, bool state);
    void set_set_digital_output_array(const QVector<bool>& states);
    void set_set_relay(unsigned int index, bool state);
    void set_set_relay_array(const QVector<bool>& states);
    void set_set_shutdown(bool shutdown);
    void set_shutdown();
    void set_custom_message(unsigned int id, const QByteArray& data);
    /// Chargers 0 to 2; any other number sends nothing.
    void charger_clear_error(unsigned int charger);
    void start_hotswap();
    void start_motor_debug(int motor);
    void set_upload_program(const QByteArray& infoData, const QByteArray& data);
    void set_fleetcom_request(const QString& message);
    void set_mapDir_request(const QByteArray& infoData, const QByteArray& data);
    void set_pathnetwork_edited(const QByteArray& pathnetwork);
    void set_smartlocations_edited(const QByteArray& locations);
    void set_smartstations_edited(const QByteArray& stations);
    /// Sends the image with all map numbers 0.
    void set_mapPlannerEdited(const QByteArray& image);
    void set_json_message_with_data(int topic, const QByteArray& jsonData, const QByteArray& data);

    // The reader registry: the first reader of a kind (or of a device number) switches its topics on, the last
    // one removed switches them off. Callable from any thread, but never from a data callback of this
    // connection and never while holding a reader's own lock.

    template<typename Reader>
    void addReader(Reader* reader, unsigned int number = 0);
    /// Removes every occurrence, from every number's list.
    template<typename Reader>
    void removeReader(Reader* reader);

    void addMotorReader(MotorReader* reader) { addReader(reader); }
    void removeMotorReader(MotorReader* reader) { removeReader(reader); }
    void addMotorDebugReader(MotorDebugReader* reader) { addReader(reader); }
    void removeMotorDebugReader(MotorDebugReader* reader) { removeReader(reader); }
    void addParameterReader(ParameterReader* reader) { addReader(reader); }
    void removeParameterReader(ParameterReader* reader) { removeReader(reader); }
    void addBumperReader(BumperReader* reader) { addReader(reader); }
    void removeBumperReader(BumperReader* reader) { removeReader(reader); }
    void addAnalogInputReader(AnalogInputReader* reader) { addReader(reader); }
    void removeAnalogInputReader(AnalogInputReader* reader) { removeReader(reader); }
    void addDigitalInputReader(DigitalInputReader* reader) { addReader(reader); }
    void removeDigitalInputReader(DigitalInputReader* reader) { removeReader(reader); }
    void addDistanceSensorsReader(DistanceSensorsReader* reader) { addReader(reader); }
    void removeDistanceSensorsReader(DistanceSensorsReader* reader) { removeReader(reader); }
    void addPowerManagementReader(PowerManagementReader* reader) { addReader(reader); }
    void removePowerManagementReader(PowerManagementReader* reader) { removeReader(reader); }
    void addCompactKRXReader(CompactKRXReader* reader) { addReader(reader); }
    void removeCompactKRXReader(CompactKRXReader* reader) { removeReader(reader); }
    void addElectricalGripperReader(ElectricalGripperReader* reader) { addReader(reader); }
    void removeElectricalGripperReader(ElectricalGripperReader* reader) { removeReader(reader); }
    void addGrapplerReader(GrapplerReader* reader) { addReader(reader); }
    void removeGrapplerReader(GrapplerReader* reader) { removeReader(reader); }
    void addNorthStarReader(NorthStarReader* reader) { addReader(reader); }
    void removeNorthStarReader(NorthStarReader* reader) { removeReader(reader); }
    void addOdometryReader(OdometryReader* reader) { addReader(reader); }
    void removeOdometryReader(OdometryReader* reader) { removeReader(reader); }
    void addPoseReader(PoseReader* reader) { addReader(reader); }
    void removePoseReader(PoseReader* reader) { removeReader(reader); }
    void addPowerButtonReader(PowerButtonReader* reader) { addReader(reader); }
    void removePowerButtonReader(PowerButtonReader* reader) { removeReader(reader); }
    void addCustomMessageReader(CustomMessageReader* reader) { addReader(reader); }
    void removeCustomMessageReader(CustomMessageReader* reader) { removeReader(reader); }
    void addGyroscopeReader(GyroscopeReader* reader) { addReader(reader); }
    void removeGyroscopeReader(GyroscopeReader* reader) { removeReader(reader); }
    void addGyroscopeExtReader(GyroscopeExtReader* reader) { addReader(reader); }
    void removeGyroscopeExtReader(GyroscopeExtReader* reader) { removeReader(reader); }
    void addSmartDockingVisReader(SmartDockingVisReader* reader) { addReader(reader); }
    void removeSmartDockingVisReader(SmartDockingVisReader* reader) { removeReader(reader); }
    void addDigitalOutputReaderReader(DigitalOutputReaderReader* reader) { addReader(reader); }
    void removeDigitalOutputReaderReader(DigitalOutputReaderReader* reader) { removeReader(reader); }
    void addQuorbelChargerReader(QuorbelChargerReader* reader) { addReader(reader); }
    void removeQuorbelChargerReader(QuorbelChargerReader* reader) { removeReader(reader); }
    void addControllerInfoReader(ControllerInfoReader* reader) { addReader(reader); }
    void removeControllerInfoReader(ControllerInfoReader* reader) { removeReader(reader); }
    void addPlant4Reader(Plant4Reader* reader) { addReader(reader); }
    void removePlant4Reader(Plant4Reader* reader) { removeReader(reader); }
    void addSmartNavigationPlannerReader(SmartNavigationPlannerReader* reader) { addReader(reader); }
    void removeSmartNavigationPlannerReader(SmartNavigationPlannerReader* reader) { removeReader(reader); }
    void addSmartCdlReader(SmartCdlReader* reader) { addReader(reader); }
    void removeSmartCdlReader(SmartCdlReader* reader) { removeReader(reader); }
    void addSmartPersonTrackerReader(SmartPersonTrackerReader* reader) { addReader(reader); }
    void removeSmartPersonTrackerReader(SmartPersonTrackerReader* reader) { removeReader(reader); }
    void addCustomVisReader(CustomVisReader* reader) { addReader(reader); }
    void removeCustomVisReader(CustomVisReader* reader) { removeReader(reader); }
    void addSmartLogReader(SmartLogReader* reader) { addReader(reader); }
    void removeSmartLogReader(SmartLogReader* reader) { removeReader(reader); }
    /// Cameras 0 to 3; a second reader of a number takes over the first one's values and reports them at once.
    void addCameraReader(CameraReader* reader, unsigned int number) { addReader(reader, number); }
    void removeCameraReader(CameraReader* reader) { removeReader(reader); }
    /// Scanners 0 to 3; a second reader of a number takes over the first one's scan and reports it at once.
    void addLaserRangeFinderReader(LaserRangeFinderReader* reader, unsigned int number) { addReader(reader, number); }
    void removeLaserRangeFinderReader(LaserRangeFinderReader* reader) { removeReader(reader); }
    /// Chargers 0 to 2.
    void addChargerReader(ChargerReader* reader, unsigned int number) { addReader(reader, number); }
    void removeChargerReader(ChargerReader* reader) { removeReader(reader); }

    // The pump, in the program's thread: connection events first, then the latest data of each kind.

    void processEvents();
    void processComEvents();
    void processCameraEvents(unsigned int number);
    void processScanEvents(unsigned int number);
    void processBumperEvents();
    void processAnalogInputEvents();
    void processDigitalInputEvents();
    void processDistanceSensorsEvents();
    void processPowerManagementEvents();
    void processChargerEvents();
    void processGrapplerEvents();
    void processPowerButtonEvents();
    void processCustomMessageEvents();
    void processGyroscopeEvents();
    void processGyroscopeExtEvents();
    void processSmartDockingVisEvents();
    void processPlant4Events();
    void processSmartNavigationPlannerEvents();
    void processSmartCdlEvents();
    void processCustomVisEvents();
    void processSmartPersonTrackerEvents();
    void processSmartLogEvents();
    void processQuorbelChargerEvents();
    void processControllerInfoEvents();

signals:
    void set_omnidrive_signal(float vx, float vy, float omega);
    void set_motor_setpoints_signal(float m0, float m1, float m2);
    void set_motor0_setpoint_signal(float speed);
    void set_motor1_setpoint_signal(float speed);
    void set_motor2_setpoint_signal(float speed);
    void set_motor3_setpoint_signal(float speed);
    void motor0_reset_position_signal(int position);
    void motor1_reset_position_signal(int position);
    void motor2_reset_position_signal(int position);
    void motor3_reset_position_signal(int position);
    void set_set_motor0_mode_signal(const QString& mode);
    void set_set_motor1_mode_signal(const QString& mode);
    void set_set_motor2_mode_signal(const QString& mode);
    void set_set_motor3_mode_signal(const QString& mode);
    void set_set_pid_parameters_signal(unsigned int motor, float kp, float ki, float kd);
    void set_set_northstar_parameters_signal(unsigned int roomId, float ceilingCal);
    void set_set_odometry_signal(double x, double y, double phi);
    void set_ckrx_set_pressure_signal(const QVector<float>& pressures);
    void set_ckrx_set_compressors_enabled_signal(bool enabled);
    void set_ckrx_set_water_drain_valve_signal(bool open);
    void set_ckrx_set_gripper_valve1_signal(bool open);
    void set_ckrx_set_gripper_valve2_signal(bool open);
    void set_grappler_set_power_signal(int line, bool power);
    void set_grappler_set_positions_signal(const QVector<tiv::korvella::rpc::GrapplerServoInfo>& data);
    void set_grappler_toggle_torque_signal();
    void set_set_camera_settings_signal(unsigned int cameraNumber, unsigned int width, unsigned int height,
                                        const QString& format);
    void set_set_camera_control_signal(unsigned int cameraNumber, const QString& name, int value);
    void set_image_signal(unsigned int cameraNumber, const QByteArray& data, unsigned int width, unsigned int height,
                          unsigned int step, const QString& format);
    void set_set_digital_output_signal(unsigned int index, bool state);
    void set_set_digital_output_array_signal(const QVector<bool>& states);
    void set_set_relay_signal(unsigned int index, bool state);
    void set_set_relay_array_signal(const QVector<bool>& states);
    void set_set_shutdown_signal(bool shutdown);
    void set_shutdown_signal(bool shutdown);
    void set_custom_message_signal(unsigned int id, const QByteArray& data);
    void charger0_clear_error_signal();
    void charger1_clear_error_signal();
    void charger2_clear_error_signal();
    void start_hotswap_signal();
    void start_motor_debug_signal(int motor);
    void set_upload_program_signal(const QByteArray& infoData, const QByteArray& data);
    void set_fleetcom_request_signal(const QString& message);
    void set_mapDir_request_signal(const QByteArray& infoData, const QByteArray& data);
    void set_pathnetwork_edited_signal(const QByteArray& pathnetwork);
    void set_smartlocations_edited_signal(const QByteArray& locations);
    void set_smartstations_edited_signal(const QByteArray& stations);
    void set_mapPlannerEdited_signal(const QByteArray& image, int width, int height, float resolution, float offsetx,
                                     float offsety);
    void set_json_message_with_data_signal(int topic, const QByteArray& jsonData, const QByteArray& data);
    void setTopicEnabled_signal(const QString& topicName, bool enable);
    void setJsonWithDataTopicEnabled_signal(int topic, bool enable);

protected:
    void run() override;

private:
    using Kinds = std::tuple<
        detail::ReaderKind<MotorReader>, detail::ReaderKind<MotorDebugReader>, detail::ReaderKind<ParameterReader>,
        detail::ReaderKind<BumperReader>, detail::ReaderKind<AnalogInputReader>,
        detail::ReaderKind<DigitalInputReader>, detail::ReaderKind<DistanceSensorsReader>,
        detail::ReaderKind<PowerManagementReader>, detail::ReaderKind<CameraReader>,
        detail::ReaderKind<CompactKRXReader>, detail::ReaderKind<ElectricalGripperReader>,
        detail::ReaderKind<GrapplerReader>, detail::ReaderKind<LaserRangeFinderReader>,
        detail::ReaderKind<NorthStarReader>, detail::ReaderKind<OdometryReader>, detail::ReaderKind<PoseReader>,
        detail::ReaderKind<ChargerReader>, detail::ReaderKind<PowerButtonReader>,
        detail::ReaderKind<CustomMessageReader>, detail::ReaderKind<GyroscopeReader>,
        detail::ReaderKind<GyroscopeExtReader>, detail::ReaderKind<SmartDockingVisReader>,
        detail::ReaderKind<Plant4Reader>, detail::ReaderKind<DigitalOutputReaderReader>,
        detail::ReaderKind<SmartNavigationPlannerReader>, detail::ReaderKind<SmartCdlReader>,
        detail::ReaderKind<CustomVisReader>, detail::ReaderKind<SmartPersonTrackerReader>,
        detail::ReaderKind<SmartLogReader>, detail::ReaderKind<QuorbelChargerReader>,
        detail::ReaderKind<ControllerInfoReader>>;

    template<typename Reader>
    detail::ReaderKind<Reader>& kind()
    {
        return std::get<detail::ReaderKind<Reader>>(_kinds);
    }

    void fillTopicTable();
    void connectClientSignals();
    void connectCommandSignals();
    /// Emits the switch requests in order; called with the reader lock held.
    void switchTopics(const detail::TopicSwitches& topics, bool enable);
    /// A second reader of a camera or scanner number takes over the first reader's values.
    void takeOver(CameraReader* first, CameraReader* added);
    void takeOver(LaserRangeFinderReader* first, LaserRangeFinderReader* added);
    template<typename Reader>
    void takeOver(Reader*, Reader*)
    {
    }

    /// Counts one message of a kind and hands it to every reader of the number, in the worker thread.
    template<typename Reader, typename Store>
    void store(unsigned int number, int counter, const Store& storeInto);
    /// Routes a client signal to the set operation of every reader of a kind.
    template<typename Reader, typename Signal, typename... Params>
    void route(Signal signal, void (Reader::*set)(Params...), unsigned int number = 0, int counter = 0);
    void onOdometry(double x, double y, double phi, float vx, float vy, float omega, unsigned int sequence);
    void onJsonWithData(int topic, const QByteArray& jsonData, const QByteArray& data);
    /// When the kind's counter is pending, raises the process operation of every reader of the number.
    template<typename Reader>
    void deliver(unsigned int number, int counter, void (Reader::*process)());
    void queueComEvent(comevent::Event* event);

    static QMutex _instancesMutex;
    static QMap<ComId, WorkerThread*>* _instances;

    ComId _id;
    Com* const _owner;
    Client* _client = nullptr;
    QSemaphore _startup;
    QMutex _readersMutex;
    QList<comevent::Event*> _comEvents;
    Kinds _kinds;
    QMutex _odometryMutex;
    QWaitCondition _odometryCondition;
    quint32 _lastOdometrySequence = 0;
};

template<typename Reader>
void WorkerThread::addReader(Reader* reader, unsigned int number)
{
    using Shape = detail::KindShape<Reader>;
    if (number >= static_cast<unsigned int>(Shape::numbers))
        return;
    QMutexLocker lock(&_readersMutex);
    detail::ReaderKind<Reader>& readers = kind<Reader>();
    QList<Reader*>& list = readers.readers[number];
    list.append(reader);
    if (list.size() == 1)
        switchTopics(readers.on[number], true);
    else
        takeOver(list.first(), reader);
}

template<typename Reader>
void WorkerThread::removeReader(Reader* reader)
{
    using Shape = detail::KindShape<Reader>;
    QMutexLocker lock(&_readersMutex);
    detail::ReaderKind<Reader>& readers = kind<Reader>();
    for (int number = 0; number < Shape::numbers; ++number) {
        QList<Reader*>& list = readers.readers[number];
        // A numbered kind leaves the lists alone that never held the reader; a plain kind switches off
        // whenever its list ends up empty.
        if (Shape::numbered && !list.contains(reader))
            continue;
        list.removeAll(reader);
        if (list.isEmpty())
            switchTopics(readers.off[number], false);
    }
}

} // namespace api2
} // namespace korvella
} // namespace tiv
