/*
 * Runs one thread per connection, moves messages from the RPC client to the registered readers and
 * sends commands the other way. In the worker thread, client signals call the readers' set
 * operations under _readersMutex and raise a pending counter; processEvents(), called by the
 * program, later runs the process operations whose counter is not zero. Connection events travel
 * separately, through a queue. A registry guarded by _instancesMutex finds a worker by its ComId.
 * The client lives only as long as the thread's run(), so the connection methods test it for null.
 */
#include "tiv_korvella_api2_WorkerThread.h"

#include "tiv_korvella_api2_Client.h"
#include "tiv_korvella_api2_Com.h"
#include "tiv_korvella_api2_KorvellaException.h"
#include "tiv_korvella_api2_comevent_Event.h"

#include "tiv_korvella_rpc_once.h"

#include <QAbstractSocket>
#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QTime>

#include <climits>
#include <initializer_list>

namespace tiv {
namespace korvella {
namespace api2 {

namespace {

using RpcClient = tiv::korvella::rpc::Client;

// An unpumped connection keeps at most this many events, plus the most recent one.
const int maxQueuedComEvents = 1000;

// The fleet topics, in the order of FleetKind.
const char* const fleetTopicWords[FleetKindCount] = {
    "mclayout",       "mcstatus",       "pathnetwork",     "localizationMode",  "smartlog",
    "smartnavigationplan", "smartlocations", "smartstations", "smartrobotinfo", "smartmyrobotid",
    "smartjoblist",   "mapDir",         "mapDirWithData",  "fleetcom_response", "mapDir_response",
    "map",            "mapPlanner"};

// The process operations of the fleet kinds, in the same order.
void (Plant4Reader::*const fleetProcess[FleetKindCount])() = {
    &Plant4Reader::process_mclayout_event,          &Plant4Reader::process_mcstatus_event,
    &Plant4Reader::process_pathnetwork_event,       &Plant4Reader::process_localizationMode_event,
    &Plant4Reader::process_smartlog_event,          &Plant4Reader::process_smartnavigationplan_event,
    &Plant4Reader::process_smartlocations_event,    &Plant4Reader::process_smartstations_event,
    &Plant4Reader::process_smartrobotinfo_event,    &Plant4Reader::process_smartmyrobotid_event,
    &Plant4Reader::process_smartjoblist_event,      &Plant4Reader::process_mapDir_event,
    &Plant4Reader::process_mapDirWithData_event,    &Plant4Reader::process_fleetcom_response_event,
    &Plant4Reader::process_mapDir_response_event,   &Plant4Reader::process_map_event,
    &Plant4Reader::process_mapPlanner_event};

// Marks each entry with -1, by which switchTopics() tells a named topic from a numbered one.
detail::TopicSwitches topicsNamed(std::initializer_list<QString> names)
{
    detail::TopicSwitches topics;
    for (const QString& name : names)
        topics.append({name, -1});
    return topics;
}

// The name stays empty because switchTopics() ignores it once the number is 0 or more. 0 is a real
// topic, as in the planner's list 32, 0, 36, so it cannot serve as the mark for "no number".
detail::TopicSwitches jsonTopics(std::initializer_list<int> numbers)
{
    detail::TopicSwitches topics;
    for (int number : numbers)
        topics.append({QString(), number});
    return topics;
}

// The topics of a plain kind, switched in the same order on and off.
template<typename Reader>
void setTopics(detail::ReaderKind<Reader>& kind, const detail::TopicSwitches& topics)
{
    // Slot 0 serves the kinds without device numbers; cameras, scanners and chargers fill one slot
    // per number in fillTopicTable().
    kind.on[0] = topics;
    kind.off[0] = topics;
}

// Finds the class that a set operation belongs to, so that onJsonWithData() can choose the reader
// kind from the member pointer alone: the type of &SmartCdlReader::set_smartCdl gives
// SmartCdlReader. The general template has no body, so anything but a non-const member function
// returning void fails to compile.
template<typename T>
struct ClassOf;
template<typename Class, typename... Params>
struct ClassOf<void (Class::*)(Params...)>
{
    using type = Class;
};

} // namespace

// Guards the map and the constructor's use of the id counter.
QMutex WorkerThread::_instancesMutex;
// Null until the first worker is built and again after shutdown(); every user has to test it under
// the mutex.
QMap<ComId, WorkerThread*>* WorkerThread::_instances = nullptr;

// Registers the worker and starts its thread under one lock that is held to the end of the
// constructor, so instance() in another thread cannot return this worker before its client exists.
WorkerThread::WorkerThread(Com* owner)
    : QThread(nullptr)
    , _owner(owner)
{
    // Done before the thread starts, so the worker thread finds the table complete.
    fillTopicTable();
    QMutexLocker lock(&_instancesMutex);
    if (!_instances)
        _instances = new QMap<ComId, WorkerThread*>;
    // Drawn under the lock, so that two connections built at the same time get different ids.
    _id = ComId(ComId::g_id++);
    _instances->insert(_id, this);
    start(QThread::InheritPriority);
    // Waits until run() has created and connected the client. Without this, setName() below could
    // find no client and return without giving the connection a name.
    _startup.acquire();
    setName(QString());
}

// The order matters: the worker leaves the registry first, so no new lookup finds it; then the
// event loop ends and wait() lets run() delete the client. Only after that can no signal add to
// _comEvents, so the undelivered events are deleted last.
WorkerThread::~WorkerThread()
{
    {
        // Released before wait(), so other connections can still be looked up while this thread
        // finishes.
        QMutexLocker lock(&_instancesMutex);
        if (_instances)
            _instances->remove(_id);
    }
    exit(0);
    wait();
    qDeleteAll(_comEvents);
}

// Throws instead of returning null, so callers use the result without a test. An unknown id and a
// missing map, before the first connection or after shutdown(), end in the same exception.
WorkerThread* WorkerThread::instance(const ComId& id)
{
    QMutexLocker lock(&_instancesMutex);
    WorkerThread* const worker = _instances ? _instances->value(id) : nullptr;
    if (!worker)
        throw KorvellaException("Invalid comID");
    return worker;
}

// Prepares what the threads need from Qt: an application object, unless the program already has
// one, and the metatypes. Repeated calls change nothing.
void WorkerThread::initQt()
{
    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so these
    // must outlast the call.
    static int argc = 1;
    static char argument[] = "tiv::korvella::api2";
    static char* argv[] = {argument, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    // The initializer of a local static runs once, even if several threads arrive together; the
    // value itself is not used.
    static const bool registered = [] {
        tiv::korvella::rpc::once();
        // A queued signal copies its arguments by metatype, so Qt must know these types by name
        // before such a signal carries them to another thread.
        qRegisterMetaType<QAbstractSocket::SocketState>("QAbstractSocket::SocketState");
        qRegisterMetaType<QVector<tiv::korvella::rpc::GrapplerServoInfo>>(
            "QVector< tiv::korvella::rpc::GrapplerServoInfo >");
        qRegisterMetaType<QVector<double>>("QVector< double >");
        qRegisterMetaType<QVector<bool>>("QVector< bool >");
        return true;
    }();
    Q_UNUSED(registered)
}

// Ends the registered threads one after the other and drops the map, but does not delete the
// worker objects. Their clients are null from then on and instance() throws for their ids. The
// lock is held during wait(), so code that runs in a worker thread while it ends must not call
// instance().
void WorkerThread::shutdown()
{
    QMutexLocker lock(&_instancesMutex);
    if (!_instances)
        return;
    for (WorkerThread* worker : qAsConst(*_instances)) {
        worker->exit(0);
        worker->wait();
    }
    delete _instances;
    _instances = nullptr;
}

// Creates and deletes the client inside the thread, because a QObject belongs to the thread that
// creates it. The signals are connected before the semaphore lets the constructor go on, so no
// caller can reach a client whose messages are not yet routed. The null at the end tells the
// connection methods that the client is gone.
void WorkerThread::run()
{
    _client = new Client;
    connectClientSignals();
    connectCommandSignals();
    _startup.release();
    exec();
    delete _client;
    _client = nullptr;
}

// Records for each reader kind which topics switchTopics() turns on and off. A kind left out here
// would keep empty lists, so nothing would be requested for it even though its route exists.
void WorkerThread::fillTopicTable()
{
    setTopics(kind<MotorReader>(), topicsNamed({"motor_readings"}));
    setTopics(kind<MotorDebugReader>(), topicsNamed({"motor_debug"}));
    setTopics(kind<ParameterReader>(), topicsNamed({"parameters"}));
    setTopics(kind<BumperReader>(), topicsNamed({"bumper"}));
    setTopics(kind<AnalogInputReader>(), topicsNamed({"analog_input"}));
    setTopics(kind<DigitalInputReader>(), topicsNamed({"digital_input"}));
    setTopics(kind<DistanceSensorsReader>(), topicsNamed({"distance_sensors"}));
    setTopics(kind<PowerManagementReader>(), topicsNamed({"battery"}));
    setTopics(kind<CompactKRXReader>(), topicsNamed({"ckrx_readings"}));
    setTopics(kind<ElectricalGripperReader>(), topicsNamed({"gripper_state"}));
    setTopics(kind<GrapplerReader>(), topicsNamed({"grappler_store_positions", "grappler_servos", "grappler_readings",
                                                   "grappler_toggle_torque"}));
    setTopics(kind<NorthStarReader>(), topicsNamed({"northstar"}));
    setTopics(kind<OdometryReader>(), topicsNamed({"odometry"}));
    setTopics(kind<PoseReader>(), topicsNamed({"pose"}));
    setTopics(kind<PowerButtonReader>(), topicsNamed({"power_button"}));
    setTopics(kind<CustomMessageReader>(), topicsNamed({"custom_message"}));
    setTopics(kind<GyroscopeReader>(), topicsNamed({"gyroscope"}));
    setTopics(kind<GyroscopeExtReader>(), topicsNamed({"gyroscope_ext"}));
    setTopics(kind<SmartDockingVisReader>(), topicsNamed({"smartdockingvis"}));
    setTopics(kind<DigitalOutputReaderReader>(), topicsNamed({"set_digital_output", "set_digital_output_array"}));
    setTopics(kind<QuorbelChargerReader>(), topicsNamed({"quorbel_charger_info"}));
    setTopics(kind<ControllerInfoReader>(), topicsNamed({"controllerinfo"}));
    // The fleet topics form one list and are switched together, while each keeps a pending counter
    // of its own.
    detail::TopicSwitches fleet;
    for (const char* word : fleetTopicWords)
        fleet.append({QString::fromLatin1(word), -1});
    setTopics(kind<Plant4Reader>(), fleet);
    setTopics(kind<SmartNavigationPlannerReader>(), jsonTopics({32, 0, 36}));
    setTopics(kind<SmartCdlReader>(), jsonTopics({1}));
    setTopics(kind<SmartPersonTrackerReader>(), jsonTopics({2}));
    setTopics(kind<CustomVisReader>(), jsonTopics({34}));
    setTopics(kind<SmartLogReader>(), jsonTopics({4}));

    // Number 1, for example, gets image1, camera1_settings, camera1_calibration and
    // camera1_capabilities. The list for switching off has the last two the other way round, which
    // is why setTopics() is not used.
    for (int number = 0; number < detail::KindShape<CameraReader>::numbers; ++number) {
        const QString n = QString::number(number);
        kind<CameraReader>().on[number] = topicsNamed({"image" + n, "camera" + n + "_settings",
                                                       "camera" + n + "_calibration", "camera" + n + "_capabilities"});
        kind<CameraReader>().off[number] = topicsNamed({"image" + n, "camera" + n + "_settings",
                                                        "camera" + n + "_capabilities", "camera" + n + "_calibration"});
    }
    for (int number = 0; number < detail::KindShape<LaserRangeFinderReader>::numbers; ++number) {
        const detail::TopicSwitches scan = topicsNamed({"scan" + QString::number(number)});
        kind<LaserRangeFinderReader>().on[number] = scan;
        kind<LaserRangeFinderReader>().off[number] = scan;
    }
    // Charger 2 gets charger2_info, charger2_version and charger2_error, in the same order for on
    // and off.
    for (int number = 0; number < detail::KindShape<ChargerReader>::numbers; ++number) {
        const QString n = QString::number(number);
        const detail::TopicSwitches charger =
            topicsNamed({"charger" + n + "_info", "charger" + n + "_version", "charger" + n + "_error"});
        kind<ChargerReader>().on[number] = charger;
        kind<ChargerReader>().off[number] = charger;
    }
}

// ---- receiving, in the worker thread

template<typename Reader, typename Store>
void WorkerThread::store(unsigned int number, int counter, const Store& storeInto)
{
    // Covers the counting and the storing together; otherwise deliver() could clear the counter
    // between the two and the message would be stored but not announced.
    QMutexLocker lock(&_readersMutex);
    detail::ReaderKind<Reader>& readers = kind<Reader>();
    // Counts even when no reader is registered; deliver() then meets an empty list and only resets
    // the counter.
    readers.pending[number][counter].ref();
    const QList<Reader*> list = readers.readers[number];
    for (Reader* reader : list)
        storeInto(reader);
}

// Connects a client signal to a set operation of all readers of one number. The generic lambda
// accepts whatever the signal carries and gives each reader the same values. The counter must be
// the one the pump tests for the matching process operation, or the message is stored without an
// event. The direct connection matters: this object belongs to the thread that built it, so an
// automatic connection would queue the call there instead of running it in the worker thread.
template<typename Reader, typename Signal, typename... Params>
void WorkerThread::route(Signal signal, void (Reader::*set)(Params...), unsigned int number, int counter)
{
    connect(
        _client, signal, this,
        [this, set, number, counter](const auto&... values) {
            this->template store<Reader>(number, counter, [&](Reader* reader) { (reader->*set)(values...); });
        },
        Qt::DirectConnection);
}

// Called from run() before the event loop starts. A new topic needs three places that agree: its
// switch in fillTopicTable(), its route here or in onJsonWithData(), and a deliver() call in the
// pump.
void WorkerThread::connectClientSignals()
{
    connect(
        _client, &RpcClient::is_connected, this, [this] { queueComEvent(new comevent::ConnectedEvent); },
        Qt::DirectConnection);
    connect(
        _client, &RpcClient::is_disconnected, this, [this] { queueComEvent(new comevent::DisconnectedEvent); },
        Qt::DirectConnection);
    // Only the text is passed on; the socket's error code is dropped.
    connect(
        _client, &RpcClient::error, this,
        [this](QAbstractSocket::SocketError, const QString& errorString) {
            queueComEvent(new comevent::ErrorEvent(errorString));
        },
        Qt::DirectConnection);
    connect(
        _client, &RpcClient::log, this,
        [this](const QString& message, int level) { queueComEvent(new comevent::LogEvent(message, level)); },
        Qt::DirectConnection);

    route(&RpcClient::motor_readings_changed, &MotorReader::setMotorReadings);
    route(&RpcClient::motor_debug_changed, &MotorDebugReader::setMotorDebug);
    route(&RpcClient::parameters_changed, &ParameterReader::setParameters);
    route(&RpcClient::bumper_changed, &BumperReader::setBumper);
    route(&RpcClient::analog_input_changed, &AnalogInputReader::setAnalogInput);
    route(&RpcClient::digital_input_changed, &DigitalInputReader::setDigitalInput);
    route(&RpcClient::distance_sensors_changed, &DistanceSensorsReader::setDistanceSensors);
    route(&RpcClient::battery_changed, &PowerManagementReader::setBattery);

    // The position in each array is the camera number, so the third entry must be the signal of
    // camera 2. One array can hold them because the signals of a row share one signature.
    const decltype(&RpcClient::image0_changed) images[] = {&RpcClient::image0_changed, &RpcClient::image1_changed,
                                                           &RpcClient::image2_changed, &RpcClient::image3_changed};
    const decltype(&RpcClient::camera0_capabilities_changed) capabilities[] = {
        &RpcClient::camera0_capabilities_changed, &RpcClient::camera1_capabilities_changed,
        &RpcClient::camera2_capabilities_changed, &RpcClient::camera3_capabilities_changed};
    const decltype(&RpcClient::camera0_settings_changed) settings[] = {
        &RpcClient::camera0_settings_changed, &RpcClient::camera1_settings_changed,
        &RpcClient::camera2_settings_changed, &RpcClient::camera3_settings_changed};
    const decltype(&RpcClient::camera0_calibration_changed) calibrations[] = {
        &RpcClient::camera0_calibration_changed, &RpcClient::camera1_calibration_changed,
        &RpcClient::camera2_calibration_changed, &RpcClient::camera3_calibration_changed};
    for (unsigned int n = 0; n < 4; ++n) {
        // The last argument separates the four message types of a camera, so a new image does not
        // raise the settings event again.
        route(images[n], &CameraReader::setImage, n, CameraImage);
        route(capabilities[n], &CameraReader::setCapabilities, n, CameraCapabilities);
        route(settings[n], &CameraReader::setSettings, n, CameraSettings);
        route(calibrations[n], &CameraReader::setCalibration, n, CameraCalibration);
    }

    route(&RpcClient::ckrx_readings_changed, &CompactKRXReader::set);
    route(&RpcClient::gripper_state_changed, &ElectricalGripperReader::set);
    route(&RpcClient::grappler_store_positions_changed, &GrapplerReader::setGrapplerStorePositions, 0,
          GrapplerStorePositions);
    route(&RpcClient::grappler_readings_changed, &GrapplerReader::setGrapplerReadings, 0, GrapplerReadings);
    route(&RpcClient::grappler_servos_changed, &GrapplerReader::setGrapplerServos, 0, GrapplerServos);
    route(&RpcClient::grappler_toggle_torque_changed, &GrapplerReader::setGrapplerToggleTorque, 0,
          GrapplerToggleTorque);

    // Each scanner reader gets the ranges as a vector of its own (the set operation takes them by value).
    const decltype(&RpcClient::scan0_changed) scans[] = {&RpcClient::scan0_changed, &RpcClient::scan1_changed,
                                                         &RpcClient::scan2_changed, &RpcClient::scan3_changed};
    for (unsigned int n = 0; n < 4; ++n)
        route(scans[n], &LaserRangeFinderReader::setScan, n);

    route(&RpcClient::northstar_changed, &NorthStarReader::setNorthStarReadings);
    // Has a slot of its own because it compares the sequence number besides storing the values.
    connect(_client, &RpcClient::odometry_changed, this, &WorkerThread::onOdometry, Qt::DirectConnection);
    route(&RpcClient::pose_changed, &PoseReader::setPoseReadings);

    // Three chargers, against four cameras and scanners. The arrays, the loop bound and the slots
    // of the kind have to agree, since neither route() nor store() checks the number.
    const decltype(&RpcClient::charger0_info_changed) chargerInfos[] = {
        &RpcClient::charger0_info_changed, &RpcClient::charger1_info_changed, &RpcClient::charger2_info_changed};
    const decltype(&RpcClient::charger0_version_changed) chargerVersions[] = {
        &RpcClient::charger0_version_changed, &RpcClient::charger1_version_changed,
        &RpcClient::charger2_version_changed};
    const decltype(&RpcClient::charger0_error_changed) chargerErrors[] = {
        &RpcClient::charger0_error_changed, &RpcClient::charger1_error_changed, &RpcClient::charger2_error_changed};
    for (unsigned int n = 0; n < 3; ++n) {
        route(chargerInfos[n], &ChargerReader::setChargerInfo, n, ChargerInfo);
        route(chargerVersions[n], &ChargerReader::setChargerVersion, n, ChargerVersion);
        route(chargerErrors[n], &ChargerReader::setChargerError, n, ChargerError);
    }

    route(&RpcClient::power_button_changed, &PowerButtonReader::setPowerButton);
    route(&RpcClient::custom_message_changed, &CustomMessageReader::setCustomMessage);
    // The gyroscopes' publisher information is not passed on.
    connect(
        _client, &RpcClient::gyroscope_changed, this,
        [this](double phi, double rate, const tiv::rpc::ClientInfo&) {
            // The readers take float where the client sends double, so the values are narrowed
            // here rather than passed through route().
            store<GyroscopeReader>(0, 0, [&](GyroscopeReader* reader) {
                reader->setGyroscope(static_cast<float>(phi), static_cast<float>(rate));
            });
        },
        Qt::DirectConnection);
    connect(
        _client, &RpcClient::gyroscope_ext_changed, this,
        [this](double phi, double rate, const tiv::rpc::ClientInfo&) {
            store<GyroscopeExtReader>(0, 0, [&](GyroscopeExtReader* reader) {
                reader->setGyroscopeExt(static_cast<float>(phi), static_cast<float>(rate));
            });
        },
        Qt::DirectConnection);
    route(&RpcClient::smartdockingvis_changed, &SmartDockingVisReader::set_smartdockingvis);
    route(&RpcClient::quorbel_charger_info_changed, &QuorbelChargerReader::setQuorbelChargerInfo);
    route(&RpcClient::controllerinfo_changed, &ControllerInfoReader::setControllerInfo);
    // Both echoes count on the one digital-output counter.
    route(&RpcClient::set_digital_output_changed, &DigitalOutputReaderReader::setDigitalOutput);
    route(&RpcClient::set_digital_output_array_changed, &DigitalOutputReaderReader::setDigitalOutputArray);
    // One signal carries all numbered JSON topics; the slot chooses the reader kind by the number.
    connect(_client, &RpcClient::json_message_with_data_changed, this, &WorkerThread::onJsonWithData,
            Qt::DirectConnection);

    // Each fleet topic counts separately, so processPlant4Events() raises only the events of
    // topics that had a message.
    route(&RpcClient::map_changed, &Plant4Reader::set_map, 0, FleetMap);
    route(&RpcClient::mapPlanner_changed, &Plant4Reader::set_mapPlanner, 0, FleetMapPlanner);
    route(&RpcClient::mclayout_changed, &Plant4Reader::set_mclayout, 0, FleetMclayout);
    route(&RpcClient::mcstatus_changed, &Plant4Reader::set_mcstatus, 0, FleetMcstatus);
    route(&RpcClient::pathnetwork_changed, &Plant4Reader::set_pathnetwork, 0, FleetPathnetwork);
    route(&RpcClient::localizationMode_changed, &Plant4Reader::set_localizationMode, 0, FleetLocalizationMode);
    route(&RpcClient::smartlog_changed, &Plant4Reader::set_smartlog, 0, FleetSmartlog);
    route(&RpcClient::smartnavigationplan_changed, &Plant4Reader::set_smartnavigationplan, 0,
          FleetSmartnavigationplan);
    route(&RpcClient::smartrobotinfo_changed, &Plant4Reader::set_smartrobotinfo, 0, FleetSmartrobotinfo);
    route(&RpcClient::smartlocations_changed, &Plant4Reader::set_smartlocations, 0, FleetSmartlocations);
    route(&RpcClient::smartstations_changed, &Plant4Reader::set_smartstations, 0, FleetSmartstations);
    route(&RpcClient::smartmyrobotid_changed, &Plant4Reader::set_smartmyrobotid, 0, FleetSmartmyrobotid);
    route(&RpcClient::smartjoblist_changed, &Plant4Reader::set_smartjoblist, 0, FleetSmartjoblist);
    route(&RpcClient::mapDir_changed, &Plant4Reader::set_mapDir, 0, FleetMapDir);
    route(&RpcClient::fleetcom_response_changed, &Plant4Reader::set_fleetcom_response, 0, FleetFleetcomResponse);
    route(&RpcClient::mapDir_response_changed, &Plant4Reader::set_mapDir_response, 0, FleetMapDirResponse);
}

// Counts and stores as store() does, then looks for a restarted sequence to release callers
// waiting in set_set_odometry().
void WorkerThread::onOdometry(double x, double y, double phi, float vx, float vy, float omega, unsigned int sequence)
{
    QMutexLocker lock(&_readersMutex);
    detail::ReaderKind<OdometryReader>& readers = kind<OdometryReader>();
    readers.pending[0][0].ref();
    const QList<OdometryReader*> list = readers.readers[0];
    for (OdometryReader* reader : list)
        reader->setOdometryReadings(x, y, phi, vx, vy, omega, sequence);
    // A sequence that starts again tells that the robot took a new odometry.
    if (sequence == 0 || sequence < _lastOdometrySequence) {
        // With the sequence 41, 42, 0 the 0 wakes the waiting callers; with 41, 42, 43 nobody is
        // woken. A repeated 0 wakes again, as does a number that wraps around to 0. The mutex
        // makes this wait until a caller that has just published is really in its wait. It is
        // taken inside _readersMutex, so taking the two in the opposite order elsewhere could
        // deadlock.
        QMutexLocker odometryLock(&_odometryMutex);
        _odometryCondition.wakeAll();
    }
    // Stored last, because the test above needs the previous number.
    _lastOdometrySequence = sequence;
}

void WorkerThread::onJsonWithData(int topic, const QByteArray& jsonData, const QByteArray& data)
{
    // Takes the reader kind from the type of the set operation, so each case names just the
    // operation and its counter.
    const auto storeIn = [&](auto set, int counter) {
        using Reader = typename ClassOf<decltype(set)>::type;
        store<Reader>(0, counter, [&](Reader* reader) { (reader->*set)(jsonData, data); });
    };
    switch (topic) {
    // This case and the next two feed one reader kind through three counters. The numbers are
    // those that fillTopicTable() lists for the planner, and both places have to change together.
    case 32:
        storeIn(&SmartNavigationPlannerReader::set_smartNavigationPlanner, NavigationPlan);
        break;
    case 0:
        storeIn(&SmartNavigationPlannerReader::set_smartNavigationPlanner_response, NavigationPlannerResponse);
        break;
    case 36:
        storeIn(&SmartNavigationPlannerReader::set_smartNavigationCostMap, NavigationCostMap);
        break;
    case 1:
        storeIn(&SmartCdlReader::set_smartCdl, 0);
        break;
    case 2:
        storeIn(&SmartPersonTrackerReader::set_smartPersonTracker, 0);
        break;
    case 4:
        storeIn(&SmartLogReader::set_smartLog, 0);
        break;
    case 34:
        storeIn(&CustomVisReader::set_customVis, 0);
        break;
    case 35:
        storeIn(&Plant4Reader::set_mapDirWithData, FleetMapDirWithData);
        break;
    default:
        // No reader reads this number.
        break;
    }
}

// Takes ownership of the event; processComEvents() deletes it after its callback, or the
// destructor does if it was not delivered. With 1001 events queued, the last is deleted, which
// leaves 1000, and the new one makes 1001 again.
void WorkerThread::queueComEvent(comevent::Event* event)
{
    QMutexLocker lock(&_readersMutex);
    // Full: the oldest events stay and the last place goes to the most recent one.
    if (_comEvents.size() > maxQueuedComEvents)
        delete _comEvents.takeLast();
    _comEvents.append(event);
}

// ---- the registry

void WorkerThread::switchTopics(const detail::TopicSwitches& topics, bool enable)
{
    // Emits one signal per entry in list order; this is where the cameras' different order for
    // switching off takes effect.
    for (const detail::TopicSwitch& topic : topics) {
        if (topic.jsonTopic >= 0)
            emit setJsonWithDataTopicEnabled_signal(topic.jsonTopic, enable);
        else
            emit setTopicEnabled_signal(topic.name, enable);
    }
}

// Gives a camera reader that joins later the state of the first one, so that it need not wait for
// the robot to send it again. The events are raised directly on the new reader, past the pending
// counters, so the other readers are not called a second time. No image event is raised here.
void WorkerThread::takeOver(CameraReader* first, CameraReader* added)
{
    first->clone(added);
    added->processCapabilitiesEvent();
    added->processCalibrationEvent();
    added->processSettingsEvent();
}

// Works like the camera version, but raises the scan event at once.
void WorkerThread::takeOver(LaserRangeFinderReader* first, LaserRangeFinderReader* added)
{
    first->clone(added);
    added->processScanEvent();
}

// Uses the "on" list in both directions; setTopics() gave the fleet kind two equal lists.
void WorkerThread::enablePlant4Topic(bool enable)
{
    switchTopics(kind<Plant4Reader>().on[0], enable);
}

// ---- the pump, in the program's thread

template<typename Reader>
void WorkerThread::deliver(unsigned int number, int counter, void (Reader::*process)())
{
    // Used only as zero or not zero: three messages between two pumps leave it at 3, yet each
    // reader's process operation runs once.
    QAtomicInt& pending = kind<Reader>().pending[number][counter];
    // Tested without the lock, so kinds with nothing new cost little. A message that arrives just
    // after the test is delivered by the next pump.
    if (pending.loadAcquire() == 0)
        return;
    // Held while the readers' events run, so a long callback keeps the worker thread waiting in
    // store().
    QMutexLocker lock(&_readersMutex);
    // A copy of the list, so the loop does not depend on later changes to the registered one.
    const QList<Reader*> list = kind<Reader>().readers[number];
    for (Reader* reader : list)
        (reader->*process)();
    // Cleared only now, under the lock: a message stored meanwhile waits for the lock and counts again.
    pending.storeRelease(0);
}

// One pass of the pump, with all callbacks in the calling thread. Connection events come first, so
// the program hears of a new connection before it gets data in the same pass. The kinds then
// follow in a fixed order, which says nothing about the order in which their messages arrived.
void WorkerThread::processEvents()
{
    processComEvents();
    deliver(0, 0, &MotorReader::processMotorEvent);
    deliver(0, 0, &MotorDebugReader::processMotorDebugEvent);
    deliver(0, 0, &ParameterReader::processParametersEvent);
    for (unsigned int n = 0; n < detail::KindShape<CameraReader>::numbers; ++n)
        processCameraEvents(n);
    for (unsigned int n = 0; n < detail::KindShape<LaserRangeFinderReader>::numbers; ++n)
        processScanEvents(n);
    processBumperEvents();
    processAnalogInputEvents();
    processDigitalInputEvents();
    processDistanceSensorsEvents();
    processPowerManagementEvents();
    processChargerEvents();
    deliver(0, 0, &CompactKRXReader::processReadingsEvent);
    deliver(0, 0, &ElectricalGripperReader::processEvent);
    processGrapplerEvents();
    deliver(0, 0, &NorthStarReader::processNorthStarEvent);
    deliver(0, 0, &OdometryReader::processOdometryEvent);
    deliver(0, 0, &PoseReader::processPoseEvent);
    processPowerButtonEvents();
    processCustomMessageEvents();
    processGyroscopeEvents();
    processGyroscopeExtEvents();
    processSmartDockingVisEvents();
    processPlant4Events();
    processSmartNavigationPlannerEvents();
    processSmartCdlEvents();
    processCustomVisEvents();
    processSmartPersonTrackerEvents();
    processSmartLogEvents();
    processQuorbelChargerEvents();
    processControllerInfoEvents();
    deliver(0, 0, &DigitalOutputReaderReader::processDigitalOutputReaderEvent);
}

void WorkerThread::processComEvents()
{
    QList<comevent::Event*> events;
    {
        // The swap empties the queue in one step; events queued while the callbacks run wait for
        // the next call.
        QMutexLocker lock(&_readersMutex);
        events.swap(_comEvents);
    }
    // No lock held: the callbacks may connect, disconnect and change the readers of this connection.
    for (comevent::Event* event : qAsConst(events)) {
        switch (event->type()) {
        case comevent::Event::Connected:
            _owner->connectedEvent();
            break;
        case comevent::Event::Disconnected:
            _owner->connectionClosedEvent();
            break;
        case comevent::Event::Error:
            // The converted text is a temporary that lives until the callback returns, so a
            // receiver has to copy what it wants to keep. Characters outside Latin-1 do not
            // survive the conversion.
            _owner->errorEvent(static_cast<comevent::ErrorEvent*>(event)->message().toLatin1().constData());
            break;
        case comevent::Event::Log: {
            const auto* log = static_cast<comevent::LogEvent*>(event);
            _owner->logEvent(log->message().toLatin1().constData(), log->level());
            break;
        }
        }
        delete event;
    }
}

void WorkerThread::processCameraEvents(unsigned int number)
{
    // deliver() uses the number as an index without a check, so a number out of range is turned
    // away here, without an error.
    if (number >= static_cast<unsigned int>(detail::KindShape<CameraReader>::numbers))
        return;
    deliver(number, CameraImage, &CameraReader::processImageEvent);
    deliver(number, CameraCapabilities, &CameraReader::processCapabilitiesEvent);
    deliver(number, CameraSettings, &CameraReader::processSettingsEvent);
    deliver(number, CameraCalibration, &CameraReader::processCalibrationEvent);
}

void WorkerThread::processScanEvents(unsigned int number)
{
    // Keeps the index within the scanner slots; other numbers are ignored.
    if (number < static_cast<unsigned int>(detail::KindShape<LaserRangeFinderReader>::numbers))
        deliver(number, 0, &LaserRangeFinderReader::processScanEvent);
}

// Like the other one-line methods below, tests number 0 and counter 0, where a kind with a single
// counter is counted.
void WorkerThread::processBumperEvents()
{
    deliver(0, 0, &BumperReader::processBumperEvent);
}

void WorkerThread::processAnalogInputEvents()
{
    deliver(0, 0, &AnalogInputReader::processAnalogInputEvent);
}

void WorkerThread::processDigitalInputEvents()
{
    deliver(0, 0, &DigitalInputReader::processDigitalInputEvent);
}

void WorkerThread::processDistanceSensorsEvents()
{
    deliver(0, 0, &DistanceSensorsReader::processDistanceSensorsEvent);
}

void WorkerThread::processPowerManagementEvents()
{
    deliver(0, 0, &PowerManagementReader::processPowerManagementEvent);
}

void WorkerThread::processChargerEvents()
{
    // Goes charger by charger: all events of charger 0 precede those of charger 1. A charger with
    // only a new error raises only the error event.
    for (unsigned int n = 0; n < detail::KindShape<ChargerReader>::numbers; ++n) {
        deliver(n, ChargerInfo, &ChargerReader::processChargerInfoEvent);
        deliver(n, ChargerVersion, &ChargerReader::processChargerVersionEvent);
        deliver(n, ChargerError, &ChargerReader::processChargerErrorEvent);
    }
}

// The four counters are separate, so new servo data alone raises just the servo event. Each
// counter here has to be the one that the route() call of the same data names.
void WorkerThread::processGrapplerEvents()
{
    deliver(0, GrapplerStorePositions, &GrapplerReader::processGrapplerStorePositionsEvent);
    deliver(0, GrapplerReadings, &GrapplerReader::processGrapplerReadingsEvent);
    deliver(0, GrapplerServos, &GrapplerReader::processGrapplerServosEvent);
    deliver(0, GrapplerToggleTorque, &GrapplerReader::processGrapplerToggleTorqueEvent);
}

void WorkerThread::processPowerButtonEvents()
{
    deliver(0, 0, &PowerButtonReader::processPowerButtonEvent);
}

void WorkerThread::processCustomMessageEvents()
{
    deliver(0, 0, &CustomMessageReader::processCustomMessageEvent);
}

void WorkerThread::processGyroscopeEvents()
{
    deliver(0, 0, &GyroscopeReader::processGyroscopeEvent);
}

void WorkerThread::processGyroscopeExtEvents()
{
    deliver(0, 0, &GyroscopeExtReader::processGyroscopeExtEvent);
}

void WorkerThread::processSmartDockingVisEvents()
{
    deliver(0, 0, &SmartDockingVisReader::process_smartdockingvis_event);
}

void WorkerThread::processPlant4Events()
{
    // The loop variable is both the counter and the index into fleetProcess, so that table must
    // keep the order of the enum; an entry out of place would raise the wrong event for a message.
    for (int fleetKind = 0; fleetKind < FleetKindCount; ++fleetKind)
        deliver(0, fleetKind, fleetProcess[fleetKind]);
}

// Uses the counters that onJsonWithData() raises for topics 32, 0 and 36, and delivers plans
// before responses and cost maps, whichever came first.
void WorkerThread::processSmartNavigationPlannerEvents()
{
    deliver(0, NavigationPlan, &SmartNavigationPlannerReader::process_smartNavigationPlanner_event);
    deliver(0, NavigationPlannerResponse, &SmartNavigationPlannerReader::process_smartNavigationPlanner_response_event);
    deliver(0, NavigationCostMap, &SmartNavigationPlannerReader::process_smartNavigationCostMap_event);
}

void WorkerThread::processSmartCdlEvents()
{
    deliver(0, 0, &SmartCdlReader::process_smartCdl_event);
}

void WorkerThread::processCustomVisEvents()
{
    deliver(0, 0, &CustomVisReader::process_customVis_event);
}

void WorkerThread::processSmartPersonTrackerEvents()
{
    deliver(0, 0, &SmartPersonTrackerReader::process_smartPersonTracker_event);
}

// Delivers the documents of numbered topic 4. The fleet's named topic "smartlog" is a different
// one and is counted under FleetSmartlog.
void WorkerThread::processSmartLogEvents()
{
    deliver(0, 0, &SmartLogReader::process_smartLog_event);
}

void WorkerThread::processQuorbelChargerEvents()
{
    deliver(0, 0, &QuorbelChargerReader::processQuorbelChargerEvent);
}

void WorkerThread::processControllerInfoEvents()
{
    deliver(0, 0, &ControllerInfoReader::processControllerInfoEvent);
}

// ---- connection control; after shutdown() the client is gone and the connection stays down

bool WorkerThread::connectToServer(bool block)
{
    // A blocking call reports failure by the exception, so when it returns, the result is true. A
    // call that does not block returns false instead of throwing, also when the client is gone.
    const bool connected = _client && _client->connectToServerWrapper(block);
    if (block && !connected)
        throw KorvellaException("The connection has been refused.");
    return connected;
}

void WorkerThread::disconnectFromServer()
{
    if (_client)
        _client->disconnectFromServerWrapper();
}

bool WorkerThread::isConnected() const
{
    return _client && _client->isConnected();
}

void WorkerThread::setAutoReconnectEnabled(bool enable)
{
    if (_client)
        _client->setAutoReconnectEnabledWrapper(enable, 200);
}

void WorkerThread::setAddress(const QString& address)
{
    if (_client)
        _client->setAddress(address);
}

const char* WorkerThread::address() const
{
    // An empty string rather than null without a client, so the result can be used as text in
    // either case.
    return _client ? _client->address() : "";
}

void WorkerThread::setLocalIPCEnabled(bool enable)
{
    if (_client)
        _client->setLocalIPCEnabledWrapper(enable);
}

void WorkerThread::setMultiThreadedSerializationEnabled(bool enable)
{
    if (_client)
        _client->setMultiThreadedSerializationEnabledWrapper(enable);
}

// A name that is not empty is passed on unchanged. An empty one, as the constructor gives, asks
// for a generated name with the time of day, such as "tiv::korvella::api2 1 - 14:03:07.512", which
// helps to tell connections apart.
void WorkerThread::setName(const QString& name)
{
    if (!_client)
        return;
    if (!name.isEmpty()) {
        _client->setNameWrapper(name);
        return;
    }
    // Always "1" for a real connection: the number tells only that the id is not null.
    _client->setNameWrapper(QStringLiteral("tiv::korvella::api2 %1 - ").arg(_id.isNull() ? 0 : 1)
                            + QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")));
}

int WorkerThread::elapsed() const
{
    return _client ? _client->elapsed() : 0;
}

// Compares the server's address, without its port, with the loopback address and with those of
// this machine's network interfaces, so a server reached through the machine's own network address
// counts as local too. The cast selects the base class's address(), which gives a QString.
bool WorkerThread::isLocalConnection() const
{
    if (!_client)
        return false;
    // Numeric addresses only: no name lookup. An IPv6 address is cut at its first colon and so never matches.
    const QString host = static_cast<const RpcClient*>(_client)->address().section(QLatin1Char(':'), 0, 0);
    QHostAddress hostAddress;
    // A host name, even "localhost", does not parse as an address and so counts as not local.
    if (!hostAddress.setAddress(host))
        return false;
    return hostAddress == QHostAddress(QHostAddress::LocalHost)
        || QNetworkInterface::allAddresses().contains(hostAddress);
}

// ---- the command forwarders that do more than pass their arguments on (the others are generated)

bool WorkerThread::set_set_odometry(double x, double y, double phi, int timeout)
{
    // Zero means send without waiting: the true then says only that the command was emitted, not
    // that the robot took it.
    if (timeout == 0) {
        emit set_set_odometry_signal(x, y, phi);
        return true;
    }
    // Held from before the publish until the wait, so that the wake-up of a quick answer is not lost.
    QMutexLocker lock(&_odometryMutex);
    emit set_set_odometry_signal(x, y, phi);
    // Waiting releases the mutex, which lets onOdometry() take it and wake this caller. The result
    // is false when the timeout, in milliseconds, runs out first; a negative one becomes
    // ULONG_MAX, with which Qt waits without limit. A restart of the sequence for another reason
    // ends the wait as well, since the wake-up is not tied to this call.
    return _odometryCondition.wait(&_odometryMutex, timeout < 0 ? ULONG_MAX : static_cast<unsigned long>(timeout));
}

// Emits a command for this connection; unlike the static shutdown(), it ends no worker thread.
void WorkerThread::set_shutdown()
{
    emit set_shutdown_signal(true);
}

void WorkerThread::charger_clear_error(unsigned int charger)
{
    // Each charger has its own signal, so the number selects one instead of being sent along;
    // numbers above 2 do nothing.
    switch (charger) {
    case 0:
        emit charger0_clear_error_signal();
        break;
    case 1:
        emit charger1_clear_error_signal();
        break;
    case 2:
        emit charger2_clear_error_signal();
        break;
    default:
        break;
    }
}

void WorkerThread::set_mapPlannerEdited(const QByteArray& image)
{
    // Only the image comes from the caller; the other five arguments of the signal are fixed at
    // zero.
    emit set_mapPlannerEdited_signal(image, 0, 0, 0.0f, 0.0f, 0.0f);
}

} // namespace api2
} // namespace korvella
} // namespace tiv
