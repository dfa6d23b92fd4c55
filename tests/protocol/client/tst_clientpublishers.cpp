/*
 * Checks the sending side of the client by publishing through a real connection to an in-process
 * server and comparing what arrives, byte for byte. The lists of slots to test are read from the
 * client's meta-object, while a hand-written signature table and hand-written payloads act as a
 * second, independent source. One connected client, one peer and one arrival recorder are shared
 * by the tests; the recorder is emptied before a test row, so exact comparisons of what arrived
 * hold. Tests of refusals that need another server or connection state create their own peer or
 * client. To prove that nothing was sent, a test first publishes a marker and waits for it, since
 * absence means nothing until later traffic has arrived.
 */
#include <QtTest>

#include "peerrecorders.h"
#include "topicsamples.h"
#include "../payloadtest.h"
#include "tivtest_bytes.h"

#include "tiv_korvella_rpc_Client.h"
#include "tiv_korvella_rpc_TopicCatalogue.h"
#include "tiv_korvella_rpc_structures_testtable.h"

#include <QRandomGenerator>

#include <algorithm>
#include <functional>

using tiv::korvella::rpc::Client;
using tiv::korvella::rpc::GrapplerServoInfo;
using tiv::korvella::rpc::TopicCatalogue;
using tiv::korvella::rpc::TopicInfo;
using namespace protocoltest;

using Call = std::function<bool(Client &)>;
// Lets a std::function travel through QVariant, which test columns and QFETCH need; rows can then
// carry the call to make instead of only data.
Q_DECLARE_METATYPE(Call)

namespace {

// Start of the wire name of a topic. Expected topics are built with it, and recordTypeName() cuts
// it off again because the catalogue lookup takes the bare name.
const QString prefix = QStringLiteral("tiv_korvella_rpc_");
// Tail shared by the log lines of publishes made without a connection; the part before it names
// the slot.
const QString noConnection = QStringLiteral("No connection to the RPC server.");

/// A dispatcher, the publisher it forwards to ("%1": the number) and its line for another number.
struct Dispatcher
{
    // Slot name exactly as the meta-object reports it, since rows look the slot up by this text.
    const char *name;
    // Also used to build the expected topic and log line, so it has to be the full slot name with
    // its leading "set_".
    const char *member;
    // Null means that the dispatcher returns false for an unknown number without logging anything.
    const char *refusal;
};

// The camera and laser entries log a refusal, the kinect entries stay silent. A new dispatcher has
// to be added here too: otherwise publisherSlots() takes it for a plain publisher and expects a
// topic made from its own name.
const Dispatcher dispatchers[] = {
    {"set_image", "set_image%1", "camera number out of range"},
    {"set_camera_settings", "set_camera%1_settings", "camera number out of range"},
    {"set_set_camera_control", "set_set_camera%1_control", "camera number out of range"},
    {"set_set_camera_settings", "set_set_camera%1_settings", "camera number out of range"},
    {"set_camera_capabilities", "set_camera%1_capabilities", "camera number out of range"},
    {"set_camera_calibration", "set_camera%1_calibration", "camera number out of range"},
    {"set_scan", "set_scan%1", "laserNumber out of range"},
    {"set_kinect_set_tilt", "set_kinect%1_set_tilt", nullptr},
    {"set_kinect_tilt", "set_kinect%1_tilt", nullptr},
    {"set_kinect_accel", "set_kinect%1_accel", nullptr},
    {"set_kinect_set_led", "set_kinect%1_set_led", nullptr},
    {"set_kinect_set_video_format", "set_kinect%1_set_video_format", nullptr},
    {"set_kinect_set_depth_format", "set_kinect%1_set_depth_format", nullptr},
    {"set_kinect_depth", "set_kinect%1_depth", nullptr},
    {"set_kinect_video", "set_kinect%1_video", nullptr},
};

// Compares whole names, so "set_image" is a dispatcher while "set_image0", the publisher behind
// it, is not.
bool isDispatcher(const QString &name)
{
    for (const Dispatcher &dispatcher : dispatchers) {
        if (name == QLatin1String(dispatcher.name))
            return true;
    }
    return false;
}

/// The client's publishers and dispatchers: public bool slots named set_... or start_..., without the
/// overloads that default arguments add.
QList<QMetaMethod> sendingSlots()
{
    // Starting at methodOffset() leaves out the slots inherited from base classes. moc lists a
    // slot with default arguments once more for each argument that can be omitted, marked Cloned;
    // without that check set_display_text would appear several times and the count in
    // slotSignatures_data() would be off. The one name excluded by text fits the pattern but is
    // covered neither by that count nor by the tests driven from this list.
    QList<QMetaMethod> found;
    const QMetaObject &meta = Client::staticMetaObject;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        const QString name = QString::fromLatin1(method.name());
        if (method.methodType() == QMetaMethod::Slot && method.access() == QMetaMethod::Public
            && method.returnType() == QMetaType::Bool && !(method.attributes() & QMetaMethod::Cloned)
            && (name.startsWith("set_") || name.startsWith("start_")) && name != "set_json_message_with_data_topic_Enabled")
            found.append(method);
    }
    return found;
}

// The sending slots minus the dispatchers, 193 - 15 = 178, which are the ones whose topic follows
// from their own name.
QList<QMetaMethod> publisherSlots()
{
    QList<QMetaMethod> found;
    for (const QMetaMethod &method : sendingSlots()) {
        if (!isDispatcher(QString::fromLatin1(method.name())))
            found.append(method);
    }
    return found;
}

// Returns the first slot of that name, whatever its parameters. For an unknown name the result is
// an invalid method, whose invocation fails and leaves *called false.
QMetaMethod slotNamed(const QString &name)
{
    for (const QMetaMethod &method : sendingSlots()) {
        if (QString::fromLatin1(method.name()) == name)
            return method;
    }
    return QMetaMethod();
}

/// The topic a publisher writes: its name less the leading "set_"; "start_" names are kept whole.
QString topicOf(const QString &publisher)
{
    // Only one "set_" is removed, so set_set_odometry writes the topic ending in "set_odometry"
    // and does not collide with set_odometry, which writes "odometry". start_hotswap keeps its
    // whole name.
    return prefix + (publisher.startsWith("set_") ? publisher.mid(4) : publisher);
}

/// A value of the type for the parameter at `position`; values of one type differ by position.
QVariant sampleArgument(int type, int n)
{
    using Resolutions = QMap<QString, QVector<QSize>>;
    // The values are picked to expose a wrong conversion: negative ints, unsigned values with the
    // top bit set, a character outside Latin-1 and bytes that start with a zero. The
    // floating-point scalars are exact in binary, so widening or narrowing them loses nothing.
    // Because values change with position, two swapped arguments of the same type normally show up
    // in the payload; bools merely alternate.
    switch (type) {
    case QMetaType::Bool: return n % 2 == 0;
    case QMetaType::Int: return -1000 - n;
    case QMetaType::UInt: return 0xF0000000u + n;
    case QMetaType::UShort: return QVariant::fromValue<ushort>(ushort(0xF000 + n));
    case QMetaType::Float: return QVariant::fromValue(1.5f + n);
    case QMetaType::Double: return -2.25 + n;
    case QMetaType::QString: return QStringLiteral("text %1 ").arg(n) + QChar(0x00E9) + QChar(0x2713);
    // The length 9 is given explicitly because the literal starts with a zero byte, where a plain
    // C string would end.
    case QMetaType::QByteArray: return QByteArray("\x00\xFF bytes ", 9) + QByteArray::number(n);
    case QMetaType::QPointF: return QPointF(1.0 + n, -2.5);
    case QMetaType::QStringList: return QStringList{"brightness", QStringLiteral("control %1").arg(n)};
    case QMetaType::QVariantMap: return QVariantMap{{"seq", n}, {"frame_id", QStringLiteral("laser%1").arg(n)}};
    default: break;
    }
    // This type is looked up by its registered name, and the QVariant is built from type id and
    // pointer, which copies the address before the local goes out of scope.
    if (type == QMetaType::type("QHostAddress")) {
        const QHostAddress address(QStringLiteral("192.168.7.%1").arg(n + 1));
        return QVariant(type, &address);
    }
    if (type == qMetaTypeId<QVector<bool>>())
        return QVariant::fromValue(QVector<bool>{true, false, n % 2 == 1});
    if (type == qMetaTypeId<QVector<float>>())
        return QVariant::fromValue(QVector<float>{1.5f, -0.25f, float(n)});
    if (type == qMetaTypeId<QVector<double>>())
        return QVariant::fromValue(QVector<double>{0.1, 2e10, -7.0 - n});
    if (type == qMetaTypeId<QVector<int>>())
        return QVariant::fromValue(QVector<int>{-1, 2, n});
    if (type == qMetaTypeId<QVector<unsigned int>>())
        return QVariant::fromValue(QVector<unsigned int>{0xFFFFFFFFu, 3u, unsigned(n)});
    if (type == qMetaTypeId<QVector<QString>>())
        return QVariant::fromValue(QVector<QString>{QStringLiteral("name %1").arg(n), QString()});
    if (type == qMetaTypeId<QVector<GrapplerServoInfo>>())
        return QVariant::fromValue(QVector<GrapplerServoInfo>{servo(n), servo(n + 1)});
    if (type == qMetaTypeId<Resolutions>())
        return QVariant::fromValue(Resolutions{{"YUYV", {QSize(640, 480), QSize(320, 240)}}, {"MJPG", {QSize(1280, 720 + n)}}});
    // An invalid QVariant marks a parameter type that has no sample.
    // everyPublisherSendsItsArguments() turns it into a readable failure, so a new parameter type
    // needs a branch above.
    return QVariant();
}

// firstPosition shifts the numbering. Dispatcher tests pass -1: their device number then sits at
// position -1 and is overwritten, and the argument after it gets position 0, the same value the
// forwarded-to publisher would get for its first argument.
QList<QVariant> sampleArguments(const QMetaMethod &method, int firstPosition = 0)
{
    QList<QVariant> arguments;
    for (int i = 0; i < method.parameterCount(); ++i)
        arguments.append(sampleArgument(method.parameterType(i), firstPosition + i));
    return arguments;
}

/// Calls the slot directly; *called tells whether the meta-object took the arguments.
bool invokeSlot(Client &client, const QMetaMethod &method, const QList<QVariant> &arguments, bool *called)
{
    // QGenericArgument stores bare pointers to the type name and the value, so this list and the
    // arguments must stay alive until invoke() returns. Ten is the most arguments invoke() takes;
    // unused entries stay empty and end the argument list.
    const QList<QByteArray> types = method.parameterTypes();
    QGenericArgument passed[10];
    for (int i = 0; i < arguments.size(); ++i)
        passed[i] = QGenericArgument(types.at(i).constData(), arguments.at(i).constData());
    // A failed meta-call also leaves this false. Tests that expect a refusal therefore have to
    // check *called as well, or a wrong argument type would pass for a refused publish. The direct
    // connection is needed to get a return value back from invoke().
    bool result = false;
    *called = method.invoke(&client, Qt::DirectConnection, Q_RETURN_ARG(bool, result), passed[0], passed[1],
                            passed[2], passed[3], passed[4], passed[5], passed[6], passed[7], passed[8], passed[9]);
    return result;
}

/// The values in wire order for a publisher's arguments: one per argument in order, except where the
/// publisher reorders, fills in or widens them.
QList<QVariant> wireValues(const QString &publisher, QList<QVariant> arguments)
{
    // The slot takes (uint, float) but the float goes on the wire first: (5, 1.5f) is sent as
    // 1.5f, then 5.
    if (publisher == "set_set_northstar_parameters") {
        arguments.swapItemsAt(0, 1);
    } else if (publisher == "set_set_odometry") {
        // The slot takes three doubles, while the record has three floats and a uint after them.
        // Those are sent as zero and add 16 bytes to the payload.
        arguments << QVariant::fromValue(0.0f) << QVariant::fromValue(0.0f) << QVariant::fromValue(0.0f)
                  << QVariant::fromValue(0u);
    } else if (publisher == "set_log") {
        // Read at the time of the call, so the expectation follows whatever application name is
        // set when the publisher runs.
        arguments.prepend(QCoreApplication::applicationName());
    } else if (publisher == "set_map" || publisher == "set_mapPlanner" || publisher == "set_mapPlannerEdited") {
        // Arguments 3 to 5 are floats in the slot but doubles on the wire. Going through toFloat()
        // first keeps the float's rounding: 0.05f becomes the double nearest to that float, not
        // the double 0.05.
        for (int i = 3; i < 6; ++i)
            arguments[i] = double(arguments[i].toFloat());
    }
    return arguments;
}

/// A record carries its versioned type name first.
QByteArray recordTypeName(const QString &topic)
{
    // Goes from topic to payload class through the catalogue, then from class to type name through
    // the structure table. A topic that is not in the catalogue, or whose payload is a plain
    // value, matches no structure and gets an empty prefix, so its payload consists of the values
    // alone.
    const TopicInfo *info = TopicCatalogue::find(topic.mid(prefix.size()));
    for (const tivtest::StructureCase &structure : tivtest::structureCases()) {
        if (info && info->payloadType == QLatin1String(structure.className))
            return payloadtest::wireText(structure.typeName);
    }
    return QByteArray();
}

// If an argument cannot be streamed, the result is a readable text instead of bytes; the
// comparison with the real payload then fails and shows the cause.
QByteArray expectedPayload(const QString &publisher, const QString &topic, const QList<QVariant> &arguments)
{
    bool ok = false;
    const QByteArray values = argumentBytes(wireValues(publisher, arguments), &ok);
    return ok ? recordTypeName(topic) + values : QByteArray("(an argument has no stream form)");
}

/// Expands "#" into the numbers 0 to count - 1 (a count of 0: no number).
QStringList expand(const char *signature, int count)
{
    // Count 3 turns "set_charger#_version(int,int,int)" into three signatures, for 0, 1 and 2.
    // Count 0 means an unnumbered slot and still yields one entry, the text unchanged.
    if (count == 0)
        return {QString::fromLatin1(signature)};
    QStringList all;
    for (int n = 0; n < count; ++n)
        all << QString::fromLatin1(signature).replace('#', QString::number(n));
    return all;
}

} // namespace

// The sending half of the client: every publisher writes its topic with its payload, dispatchers forward by
// device number, and refused publishes are logged.
class tst_ClientPublishers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void slotSignatures_data();
    void slotSignatures();
    void everyPublisherSendsItsArguments_data();
    void everyPublisherSendsItsArguments();
    void payloadBytes_data();
    void payloadBytes();
    void dispatchersForward_data();
    void dispatchersForward();
    void dispatchersRefuseOtherNumbers_data();
    void dispatchersRefuseOtherNumbers();
    void disconnectedPublishersFail_data();
    void disconnectedPublishersFail();
    void refusedPublishIsNotSentLater();
    void unknownTopicIsRefused_data();
    void unknownTopicIsRefused();
    void serverOnlyTopicIsRefused();

private:
    bool connectClient(Client &client, ProtocolPeer &peer);
    // Publishes a marker after whatever the client sent before and waits for it, so that everything
    // published earlier has arrived too.
    bool drain(Client &client);

    // Server side used by most tests; a raw pointer that initTestCase() creates and
    // cleanupTestCase() deletes.
    ProtocolPeer *m_peer = nullptr;
    // What the shared peer received, whichever client sent it. Clients that a test creates and
    // connects to m_peer are recorded here too.
    Arrivals m_arrivals;
    // Connected once and reused across test rows, so a test must not disconnect it.
    Client *m_client = nullptr;
};

// Runs once before the tests; if the connection fails here, Qt Test runs none of them.
void tst_ClientPublishers::initTestCase()
{
    registerSignalTypes();
    // A method's parameter type is resolved through its name, so the map has to be registered
    // under the exact text that moc stores, without spaces. Otherwise sampleArgument() would not
    // recognise it.
    qRegisterMetaType<QMap<QString, QVector<QSize>>>("QMap<QString,QVector<QSize>>");
    m_peer = new ProtocolPeer;
    QStringList topics;
    for (const TopicInfo &topic : TopicCatalogue::topics())
        topics << topic.wireName;
    // No server declares these three; this one does, so that their payloads can be seen.
    m_peer->inServerThread([](tiv::rpc::Server &server) {
        // The server lives in its own thread, so it is touched only through inServerThread().
        // Without these topics the version requests would be refused, as unknownTopicIsRefused()
        // shows with an unmodified peer.
        for (int n = 0; n < 3; ++n)
            server.addTopic(QStringLiteral("tiv_korvella_rpc_charger%1_get_version").arg(n));
    });
    recordTopics(*m_peer, topics, &m_arrivals);
    m_client = new Client;
    QVERIFY(connectClient(*m_client, *m_peer));
}

void tst_ClientPublishers::cleanupTestCase()
{
    // The client goes first, while the server it is connected to still exists. Both pointers may
    // still be null after an early failure, which delete accepts.
    delete m_client;
    delete m_peer;
}

void tst_ClientPublishers::init()
{
    // Runs before each data row, not just once per test function. Tests that expect exactly one
    // arrival, or exactly one topic name, depend on it.
    m_arrivals.clear();
}

bool tst_ClientPublishers::connectClient(Client &client, ProtocolPeer &peer)
{
    // The spy must exist before connectToServer() is called so that the signal cannot be missed.
    // wait() runs the event loop and gives up after five seconds, which makes this return false.
    QSignalSpy connected(&client, &Client::is_connected);
    client.setAddress(peer.address());
    client.connectToServer();
    return connected.wait();
}

bool tst_ClientPublishers::drain(Client &client)
{
    // The random number keeps this marker apart from those of earlier calls.
    const QByteArray marker = "marker " + QByteArray::number(QRandomGenerator::global()->generate());
    const QString topic = prefix + "custom_message3";
    // A refused marker makes the result false at once, without waiting. Otherwise the arrivals are
    // read again on each poll until the marker shows up or the default five seconds have passed.
    // Only the end of the payload is compared, so bytes in front of the marker do not matter.
    return client.set_custom_message3(marker) && QTest::qWaitFor([&] {
               const QList<QByteArray> arrived = m_arrivals.on(topic);
               return std::any_of(arrived.begin(), arrived.end(),
                                  [&](const QByteArray &bytes) { return bytes.endsWith(marker); });
           });
}

void tst_ClientPublishers::slotSignatures_data()
{
    QTest::addColumn<QString>("signature");
    // Signatures as the meta-object system normalises them; "#" stands for the device number.
    const QList<QPair<const char *, int>> signatures = {
        // no payload
        {"set_disconnect_api1_clients()", 0}, {"set_api1_setstate_received()", 0}, {"set_display_clear()", 0},
        {"start_hotswap()", 0}, {"set_grappler_toggle_torque()", 0}, {"set_charger#_clear_error()", 3},
        {"set_charger#_get_version()", 3},
        // one value
        {"set_emergency_bumper(bool)", 0}, {"set_set_emergency_bumper(bool)", 0}, {"set_display_backlight(bool)", 0},
        {"set_bumper(bool)", 0}, {"set_set_shutdown(bool)", 0}, {"set_power_button(bool)", 0},
        {"set_request_shutdown(bool)", 0}, {"set_ckrx_set_compressors_enabled(bool)", 0},
        {"set_ckrx_set_water_drain_valve(bool)", 0}, {"set_ckrx_set_gripper_valve1(bool)", 0},
        {"set_ckrx_set_gripper_valve2(bool)", 0}, {"set_motor#_reset_position(int)", 4}, {"start_motor_debug(int)", 0},
        {"set_gripper_state(int)", 0}, {"set_kinect#_set_led(uint)", 4}, {"set_kinect#_set_video_format(uint)", 4},
        {"set_kinect#_set_depth_format(uint)", 4}, {"set_motor#_setpoint(float)", 4}, {"set_kinect#_set_tilt(double)", 4},
        {"set_kinect#_tilt(double)", 4}, {"set_set_motor#_mode(QString)", 4}, {"set_custom_message#(QByteArray)", 4},
        {"set_digital_input(QVector<bool>)", 0}, {"set_set_digital_output_array(QVector<bool>)", 0},
        {"set_set_relay_array(QVector<bool>)", 0}, {"set_analog_input(QVector<float>)", 0},
        {"set_distance_sensors(QVector<float>)", 0}, {"set_ckrx_set_pressure(QVector<float>)", 0},
        {"set_camera#_calibration(QVector<double>)", 4},
        {"set_grappler_store_positions(QVector<tiv::korvella::rpc::GrapplerServoInfo>)", 0},
        {"set_grappler_set_positions(QVector<tiv::korvella::rpc::GrapplerServoInfo>)", 0},
        {"set_grappler_servos(QVector<tiv::korvella::rpc::GrapplerServoInfo>)", 0},
        {"set_grappler_readings(QVector<tiv::korvella::rpc::GrapplerServoInfo>)", 0},
        // records
        {"set_image#(QByteArray,uint,uint,uint,QString)", 4}, {"set_camera#_settings(uint,uint,QString)", 4},
        {"set_set_camera#_settings(uint,uint,QString)", 4}, {"set_set_camera#_control(QString,int)", 4},
        {"set_camera#_capabilities(QString,QMap<QString,QVector<QSize>>,QStringList)", 4},
        {"set_motor_setpoints(float,float,float)", 0},
        {"set_motor_readings(QVector<float>,QVector<int>,QVector<float>,float)", 0},
        {"set_omnidrive(float,float,float)", 0}, {"set_odometry(double,double,double,float,float,float,uint)", 0},
        {"set_set_odometry(double,double,double)", 0}, {"set_pose(double,double,double,double,double,double,uint)", 0},
        {"set_northstar(uint,uint,uint,float,float,float,uint,uint)", 0},
        {"set_set_northstar_parameters(uint,float)", 0}, {"set_gyroscope(double,double)", 0},
        {"set_gyroscope_ext(double,double)", 0}, {"set_display_text(QString,uint,uint,bool,bool)", 0},
        {"set_display_buttons(bool,bool,bool,bool)", 0}, {"set_display_vbar(float,uint,uint,uint)", 0},
        {"set_display_hbar(float,uint,uint,uint)", 0}, {"set_display_progress(uint,uint)", 0},
        {"set_qm51_ip4address(QHostAddress,QHostAddress)", 0}, {"set_set_qm51_ip4address(QHostAddress,QHostAddress)", 0},
        {"set_qm_version(QString,ushort,ushort,ushort)", 0}, {"set_battery(float,float,bool,int,QString,bool,int)", 0},
        {"set_set_digital_output(uint,bool)", 0}, {"set_set_relay(uint,bool)", 0},
        {"set_set_pid_parameters(uint,float,float,float)", 0},
        {"set_scan#(QVector<float>,QVector<float>,QVariantMap)", 4},
        {"set_ckrx_readings(QVector<float>,bool,QVector<float>,float)", 0}, {"set_grappler_set_power(int,bool)", 0},
        {"set_log(QString,int)", 0}, {"set_set_log_level(QString,int)", 0}, {"set_custom_message(uint,QByteArray)", 0},
        {"set_kinect#_accel(double,double,double)", 4},
        {"set_kinect#_depth(QByteArray,QByteArray,uint,uint,uint,uint)", 4},
        {"set_kinect#_video(QByteArray,uint,uint,uint,uint)", 4}, {"set_poseOnMap(QPointF,double)", 0},
        {"set_initialPose(QPointF,double)", 0}, {"set_navGoal(QPointF,double)", 0},
        {"set_charger#_info(uint,float,float,float,float,int,QString)", 3}, {"set_charger#_version(int,int,int)", 3},
        {"set_charger#_error(uint,QString)", 3}, {"set_sensors(QVector<QString>,QVector<float>,QVector<QString>)", 0},
        {"set_motor_debug(int,QVector<uint>,QVector<float>,QVector<float>,QVector<float>,QVector<float>)", 0},
        {"set_fleetcom_request(QString)", 0}, {"set_mclayout(QByteArray)", 0}, {"set_mcstatus(QByteArray)", 0},
        {"set_pathnetwork(QByteArray)", 0}, {"set_pathnetwork_edited(QByteArray)", 0},
        {"set_localizationMode(QByteArray)", 0}, {"set_smartlog(QByteArray)", 0},
        {"set_smartnavigationplan(QByteArray)", 0}, {"set_smartlocations(QByteArray)", 0},
        {"set_smartlocations_edited(QByteArray)", 0}, {"set_smartstations(QByteArray)", 0},
        {"set_smartstations_edited(QByteArray)", 0}, {"set_smartrobotinfo(QByteArray)", 0},
        {"set_smartmyrobotid(QByteArray)", 0}, {"set_smartjoblist(QByteArray)", 0}, {"set_smartdockingvis(QByteArray)", 0},
        {"set_quorbel_charger_info(QByteArray)", 0}, {"set_controllerinfo(QByteArray)", 0}, {"set_mapDir(QByteArray)", 0},
        {"set_fleetcom_response(QByteArray)", 0}, {"set_mapDir_request(QByteArray,QByteArray)", 0},
        {"set_mapDir_response(QByteArray,QByteArray)", 0}, {"set_upload_program(QByteArray,QByteArray)", 0},
        {"set_json_message_with_data(int,QByteArray,QByteArray)", 0},
        {"set_map(QByteArray,int,int,float,float,float)", 0}, {"set_mapPlanner(QByteArray,int,int,float,float,float)", 0},
        {"set_mapPlannerEdited(QByteArray,int,int,float,float,float)", 0},
        // dispatchers
        {"set_image(uint,QByteArray,uint,uint,uint,QString)", 0}, {"set_camera_settings(uint,uint,uint,QString)", 0},
        {"set_set_camera_control(uint,QString,int)", 0}, {"set_set_camera_settings(uint,uint,uint,QString)", 0},
        {"set_camera_capabilities(uint,QString,QMap<QString,QVector<QSize>>,QStringList)", 0},
        {"set_camera_calibration(uint,QVector<double>)", 0},
        {"set_scan(uint,QVector<float>,QVector<float>,QVariantMap)", 0}, {"set_kinect_set_tilt(uint,double)", 0},
        {"set_kinect_tilt(uint,double)", 0}, {"set_kinect_accel(uint,double,double,double)", 0},
        {"set_kinect_set_led(uint,uint)", 0}, {"set_kinect_set_video_format(uint,uint)", 0},
        {"set_kinect_set_depth_format(uint,uint)", 0},
        {"set_kinect_depth(uint,QByteArray,QByteArray,uint,uint,uint,uint)", 0},
        {"set_kinect_video(uint,QByteArray,uint,uint,uint,uint)", 0},
    };
    QStringList all;
    for (const auto &entry : signatures)
        all << expand(entry.first, entry.second);
    // 178 publishers and 15 dispatchers, and the client has no other sending slot.
    QCOMPARE(all.size(), 193);
    // Together with the per-row lookup this checks both directions: a row fails if a listed slot
    // is gone, and this count fails if the client gains a slot that the table lacks. A new
    // publisher therefore needs a table entry and both numbers raised.
    QCOMPARE(sendingSlots().size(), 193);
    for (const QString &signature : all)
        QTest::newRow(qPrintable(signature)) << signature;
}

void tst_ClientPublishers::slotSignatures()
{
    QFETCH(QString, signature);
    // indexOfSlot() compares text, so the signature has to be in the meta-object system's normal
    // form. It returns -1 if name or parameters differ in any way.
    const int index = Client::staticMetaObject.indexOfSlot(QMetaObject::normalizedSignature(qPrintable(signature)));
    QVERIFY2(index >= 0, "no such slot");
    const QMetaMethod method = Client::staticMetaObject.method(index);
    // Access and return type are not part of a signature, so they are checked separately;
    // sendingSlots() filters on the same two properties.
    QCOMPARE(method.access(), QMetaMethod::Public);
    QCOMPARE(method.returnType(), int(QMetaType::Bool));
}

void tst_ClientPublishers::everyPublisherSendsItsArguments_data()
{
    QTest::addColumn<QString>("publisher");
    for (const QMetaMethod &method : publisherSlots()) {
        // This publisher takes its topic from its first argument, not from its name, so topicOf()
        // cannot predict it. payloadBytes() and unknownTopicIsRefused() cover it instead.
        if (method.name() != "set_json_message_with_data")
            QTest::newRow(method.name().constData()) << QString::fromLatin1(method.name());
    }
}

// Invokes the publisher with sample values and rebuilds the expected bytes from the same values,
// so a newly added publisher is tested without a new row as long as its arguments go out in order.
void tst_ClientPublishers::everyPublisherSendsItsArguments()
{
    QFETCH(QString, publisher);
    const QMetaMethod method = slotNamed(publisher);
    const QList<QVariant> arguments = sampleArguments(method);
    // Checked before the call, since an invalid value would otherwise surface only as a failed
    // invocation with no hint of the cause.
    for (const QVariant &argument : arguments)
        QVERIFY2(argument.isValid(), "no sample value for a parameter type");
    bool called = false;
    QVERIFY(invokeSlot(*m_client, method, arguments, &called));
    QVERIFY(called);

    const QString topic = topicOf(publisher);
    QVERIFY(m_arrivals.waitFor(topic));
    QCOMPARE(m_arrivals.on(topic).size(), 1);
    QCOMPARE(m_arrivals.on(topic).first(), expectedPayload(publisher, topic, arguments));
    // The lines above look at the expected topic alone; this one fails if the publish reached
    // another topic as well.
    QCOMPARE(m_arrivals.names(), QStringList{topic});
}

// The expected bytes are written out by hand, so an error shared by the client and by
// argumentBytes() still shows. Numbers are big-endian: 1.0f is 3F800000 and -2.5f is C0200000.
void tst_ClientPublishers::payloadBytes_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QByteArray>("payload");
    using payloadtest::wireText;

    QTest::newRow("omnidrive") << Call([](Client &c) { return c.set_omnidrive(1.0f, -2.5f, 0.5f); })
                               << "omnidrive"
                               << wireText("tiv_korvella_rpc_omnidrive_t_1.0") + tivtest::hex("3F800000 C0200000 3F000000");
    // 3FC00000 is 1.5f, the second argument, and comes before the 5.
    QTest::newRow("northstar parameters: ceilingCal first")
        << Call([](Client &c) { return c.set_set_northstar_parameters(5, 1.5f); }) << "set_northstar_parameters"
        << wireText("tiv_korvella_rpc_set_northstar_parameters_t_1.0") + tivtest::hex("3FC00000 00000005");
    QTest::newRow("set_odometry: three fields, the rest zero")
        << Call([](Client &c) { return c.set_set_odometry(1.0, 2.0, 3.0); }) << "set_odometry"
        << wireText("tiv_korvella_rpc_odometry_t_1.0")
               + tivtest::hex("3FF0000000000000 4000000000000000 4008000000000000 00000000 00000000 00000000 00000000");
    // The int -1 appears as FFFFFFFF, followed by one byte for the bool.
    QTest::newRow("grappler power: line keeps its bits")
        << Call([](Client &c) { return c.set_grappler_set_power(-1, true); }) << "grappler_set_power"
        << wireText("tiv_korvella_rpc_grappler_set_power_t_1.0") + tivtest::hex("FFFFFFFF 01");
    // 0.05f widened gives 3FA99999A0000000, whose trailing zeros come from the float's shorter
    // mantissa; the double 0.05 would end in 9999999A.
    QTest::newRow("map: floats widened exactly")
        << Call([](Client &c) { return c.set_mapPlannerEdited("ab", 2, 3, 0.05f, -1.5f, 0.25f); }) << "mapPlannerEdited"
        << wireText("mapData_1.0")
               + tivtest::hex("00000002 6162 00000002 00000003 3FA99999A0000000 BFF8000000000000 3FD0000000000000");
    // The string length counts bytes, so "hi" in UTF-16 has length 4. What follows are the
    // defaults of the omitted arguments: 0, 0, true, true.
    QTest::newRow("display text: default arguments")
        << Call([](Client &c) { return c.set_display_text("hi"); }) << "display_text"
        << wireText("tiv_korvella_rpc_display_text_t_1.0") + tivtest::hex("00000004 0068 0069 00000000 00000000 01 01");
    QTest::newRow("log: application name first")
        << Call([](Client &c) { return c.set_log("m", 3); }) << "log"
        << wireText("tiv_korvella_rpc_log_t_1.0") + wireText("tst_clientpublishers")
               + tivtest::hex("00000002 006D 00000003");
    // A topic with a single plain value carries no type name, just the value.
    QTest::newRow("one float") << Call([](Client &c) { return c.set_motor0_setpoint(2.5f); }) << "motor0_setpoint"
                               << tivtest::hex("40200000");
    QTest::newRow("text") << Call([](Client &c) { return c.set_set_motor2_mode("ab"); }) << "set_motor2_mode"
                          << tivtest::hex("00000004 0061 0062");
    QTest::newRow("no payload") << Call([](Client &c) { return c.start_hotswap(); }) << "start_hotswap" << QByteArray();
    // The number only selects the topic; the payload holds the two byte arrays and no trace of the
    // 3.
    QTest::newRow("numbered topic 3")
        << Call([](Client &c) { return c.set_json_message_with_data(3, "{}", "x"); })
        << "json_message_with_data_topic_3"
        << wireText("tiv_korvella_rpc_json_message_with_data_t_1.0") + tivtest::hex("00000002 7B7D 00000001 78");
    // A null QByteArray is streamed as length FFFFFFFF, unlike an empty one, which has length 0.
    // 63 is the highest number accepted here; 64 is refused in unknownTopicIsRefused().
    QTest::newRow("numbered topic 63")
        << Call([](Client &c) { return c.set_json_message_with_data(63, QByteArray(), "y"); })
        << "json_message_with_data_topic_63"
        << wireText("tiv_korvella_rpc_json_message_with_data_t_1.0") + tivtest::hex("FFFFFFFF 00000001 79");
    QTest::newRow("charger version request")
        << Call([](Client &c) { return c.set_charger1_get_version(); }) << "charger1_get_version" << QByteArray();
}

void tst_ClientPublishers::payloadBytes()
{
    QFETCH(Call, call);
    QFETCH(QString, topic);
    QFETCH(QByteArray, payload);
    // The "log" row has this name spelled out in its payload, so it must not depend on what the
    // executable is called.
    QCoreApplication::setApplicationName(QStringLiteral("tst_clientpublishers"));
    QVERIFY(call(*m_client));
    QVERIFY(m_arrivals.waitFor(prefix + topic));
    QCOMPARE(m_arrivals.on(prefix + topic).size(), 1);
    // Compared as spaced hex so that a mismatch can be read byte by byte in the test output.
    QCOMPARE(m_arrivals.on(prefix + topic).first().toHex(' '), payload.toHex(' '));
}

void tst_ClientPublishers::dispatchersForward_data()
{
    QTest::addColumn<QString>("dispatcher");
    QTest::addColumn<QString>("member");
    QTest::addColumn<uint>("number");
    for (const Dispatcher &dispatcher : dispatchers) {
        // Devices 0 to 3 for each of the 15 dispatchers, 60 rows in total. For number 2 the
        // pattern "set_kinect%1_tilt" gives "set_kinect2_tilt".
        for (uint n = 0; n < 4; ++n) {
            QTest::addRow("%s %u", dispatcher.name, n)
                << dispatcher.name << QString::fromLatin1(dispatcher.member).arg(n) << n;
        }
    }
}

void tst_ClientPublishers::dispatchersForward()
{
    QFETCH(QString, dispatcher);
    QFETCH(QString, member);
    QFETCH(uint, number);
    const QMetaMethod method = slotNamed(dispatcher);
    // The values after the device number match what sampleArguments() gives for the member itself;
    // position -1 is a placeholder that the next line replaces.
    QList<QVariant> arguments = sampleArguments(method, -1);
    arguments[0] = number;
    bool called = false;
    QVERIFY(invokeSlot(*m_client, method, arguments, &called));
    QVERIFY(called);

    const QString topic = topicOf(member);
    QVERIFY(m_arrivals.waitFor(topic));
    QCOMPARE(m_arrivals.on(topic).size(), 1);
    // The device number is dropped from the expectation: it chooses the topic and is not part of
    // the payload, which must equal that of a direct call to the member.
    QCOMPARE(m_arrivals.on(topic).first(), expectedPayload(member, topic, arguments.mid(1)));
    QCOMPARE(m_arrivals.names(), QStringList{topic});
}

void tst_ClientPublishers::dispatchersRefuseOtherNumbers_data()
{
    QTest::addColumn<QString>("dispatcher");
    QTest::addColumn<uint>("number");
    QTest::addColumn<QStringList>("lines");
    for (const Dispatcher &dispatcher : dispatchers) {
        // A null refusal becomes an empty list, so the kinect rows verify that nothing is logged.
        const QStringList lines = dispatcher.refusal ? QStringList{dispatcher.refusal} : QStringList();
        QTest::addRow("%s 4", dispatcher.name) << dispatcher.name << 4u << lines;
        // As an unsigned number -1 is 4294967295. It catches a range check done in signed
        // arithmetic, which the row for 4, the first number past the last device, would not.
        QTest::addRow("%s -1", dispatcher.name) << dispatcher.name << uint(-1) << lines;
    }
}

void tst_ClientPublishers::dispatchersRefuseOtherNumbers()
{
    QFETCH(QString, dispatcher);
    QFETCH(uint, number);
    QFETCH(QStringList, lines);
    const QMetaMethod method = slotNamed(dispatcher);
    QList<QVariant> arguments = sampleArguments(method, -1);
    arguments[0] = number;
    QSignalSpy log(m_client, &Client::log);
    bool called = false;
    QVERIFY(!invokeSlot(*m_client, method, arguments, &called));
    // Needed because the result is false as well when the meta-object rejects the arguments and
    // the dispatcher never runs.
    QVERIFY(called);

    QStringList logged;
    for (const QList<QVariant> &line : log) {
        // The second argument of the log signal is 1 for these refusals, the same value the tests
        // of failed publishes expect.
        QCOMPARE(line.at(1).toInt(), 1);
        logged << line.at(0).toString();
    }
    QCOMPARE(logged, lines);
    // Without waiting for the marker the next check could pass simply because a wrongly sent
    // message had not arrived yet.
    QVERIFY(drain(*m_client));
    const QStringList arrived = m_arrivals.names();
    // Comparing sets ignores order and repetition; the marker's topic must be the only one seen.
    QCOMPARE(QSet<QString>(arrived.begin(), arrived.end()), QSet<QString>{prefix + "custom_message3"});
}

void tst_ClientPublishers::disconnectedPublishersFail_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("line");
    for (const QMetaMethod &method : sendingSlots()) {
        const QString name = QString::fromLatin1(method.name());
        // The usual line names the slot itself. The branches below hold the exceptions, and for
        // dispatchers the test replaces the line altogether.
        QString line = QStringLiteral("Error %1: ").arg(name) + noConnection;
        // set_log fails without logging; an empty line stands for "expect no signal" in the test.
        if (name == "set_log")
            line.clear();
        else if (name.startsWith("set_set_camera") && name.endsWith("_control"))
            line = QStringLiteral("Error %1: ").arg(name.mid(4)) + noConnection;
        else if (name == "set_json_message_with_data")
            line = "Error set_json_message_with_data for topic -1000: " + noConnection;
        QTest::newRow(qPrintable(name)) << name << line;
    }
}

void tst_ClientPublishers::disconnectedPublishersFail()
{
    QFETCH(QString, slot);
    QFETCH(QString, line);
    // Never given an address or connected, so the publish has to fail at once and on its own.
    Client offline;
    QSignalSpy log(&offline, &Client::log);
    const QMetaMethod method = slotNamed(slot);
    QList<QVariant> arguments = sampleArguments(method);
    QString expected = line;
    if (isDispatcher(slot)) {
        // Device 1: the member's own line.
        arguments[0] = 1u;
        // A dispatcher passes the call on before the missing connection is noticed, so the line
        // names the member: set_scan with device 1 logs "Error set_scan1: ".
        for (const Dispatcher &dispatcher : dispatchers) {
            if (slot == QLatin1String(dispatcher.name))
                expected = QStringLiteral("Error %1: ").arg(QString::fromLatin1(dispatcher.member).arg(1)) + noConnection;
        }
        // The control publishers drop one "set_" in their line, as in the data function, so the
        // text built from the member pattern is replaced.
        if (slot == "set_set_camera_control")
            expected = "Error set_camera1_control: " + noConnection;
    }
    bool called = false;
    QVERIFY(!invokeSlot(offline, method, arguments, &called));
    QVERIFY(called);
    if (expected.isEmpty()) {
        QVERIFY(log.isEmpty());
    } else {
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.first().at(0).toString(), expected);
        QCOMPARE(log.first().at(1).toInt(), 1);
    }
}

// A failed publish must be dropped, not queued. The new client connects to the shared peer, so had
// the omnidrive values been kept for later, they would be among the recorded arrivals once the
// marker is there.
void tst_ClientPublishers::refusedPublishIsNotSentLater()
{
    Client client;
    QVERIFY(!client.set_omnidrive(1.0f, 2.0f, 3.0f));
    QVERIFY(connectClient(client, *m_peer));
    QVERIFY(drain(client));
    QVERIFY(m_arrivals.on(prefix + "omnidrive").isEmpty());
}

void tst_ClientPublishers::unknownTopicIsRefused_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("line");
    const QString noTopic = QStringLiteral("No such topic. : tiv_korvella_rpc_");
    // The shared peer accepts the same requests because initTestCase() adds these topics to it.
    QTest::newRow("charger0 version request") << Call([](Client &c) { return c.set_charger0_get_version(); })
                                              << "Error set_charger0_get_version: " + noTopic + "charger0_get_version";
    QTest::newRow("charger2 version request") << Call([](Client &c) { return c.set_charger2_get_version(); })
                                              << "Error set_charger2_get_version: " + noTopic + "charger2_get_version";
    // First number past the accepted range; the number still ends up in the topic name, so the
    // line shows which topic was looked up.
    QTest::newRow("numbered topic 64")
        << Call([](Client &c) { return c.set_json_message_with_data(64, "{}", QByteArray()); })
        << "Error set_json_message_with_data for topic 64: " + noTopic + "json_message_with_data_topic_64";
    // The sign is kept when the name is built, which gives a topic ending in "_-1".
    QTest::newRow("numbered topic -1")
        << Call([](Client &c) { return c.set_json_message_with_data(-1, "{}", QByteArray()); })
        << "Error set_json_message_with_data for topic -1: " + noTopic + "json_message_with_data_topic_-1";
}

void tst_ClientPublishers::unknownTopicIsRefused()
{
    QFETCH(Call, call);
    QFETCH(QString, line);
    // A server as the robots run it: it declares the catalogue and nothing else.
    ProtocolPeer peer;
    // Declared after the peer and therefore destroyed before it, so the client is gone when its
    // server goes down.
    Client client;
    QVERIFY(connectClient(client, peer));
    QSignalSpy log(&client, &Client::log);
    // The spy is created after connecting, so lines logged during the connection phase do not
    // count towards the single one expected here.
    QVERIFY(!call(client));
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.first().at(0).toString(), line);
    QCOMPARE(log.first().at(1).toInt(), 1);
}

// The topic exists on this server but clients may not publish to it, which is a different refusal
// from an unknown topic.
void tst_ClientPublishers::serverOnlyTopicIsRefused()
{
    const QString omnidrive = prefix + "omnidrive";
    // The filter keeps the peer from declaring omnidrive in its usual way, which leaves the name
    // free to be added below with different access.
    ProtocolPeer peer(QStringLiteral("Korvella RPC Server"),
                      [&](const TopicInfo &topic) { return topic.wireName != omnidrive; });
    peer.inServerThread([&](tiv::rpc::Server &server) { server.addTopic(omnidrive, 0, true); });
    Client client;
    QVERIFY(connectClient(client, peer));
    QSignalSpy log(&client, &Client::log);
    QVERIFY(!client.set_omnidrive(0.1f, 0.2f, 0.3f));
    QCOMPARE(log.size(), 1);
    // Unlike the line for an unknown topic, this one does not repeat the topic name after the
    // reason.
    QCOMPARE(log.first().at(0).toString(), QStringLiteral("Error set_omnidrive: Access denied."));
}

// Creates a QCoreApplication, which supplies the event loop for the waits without needing a
// display. The class is declared in a source file, so moc's output has to be included after it.
QTEST_GUILESS_MAIN(tst_ClientPublishers)
#include "tst_clientpublishers.moc"
