/*
 * Checks the bytes that device commands put on the wire and the errors that bad arguments raise.
 * commandCases is a table of calls with the topics and payloads each must send;
 * commandsReachThePeer runs one row, sends a marker message to know when the peer has caught up,
 * and compares what was recorded since the row began. rangeErrors runs calls that must throw and
 * compares the message text. All rows share one peer and one connection, set up in initTestCase,
 * and the recording grows from row to row.
 */
#include "api2test_support.h"
#include "api2test_wire.h"

#include "tiv_korvella_api2_Camera.h"
#include "tiv_korvella_api2_Charger.h"
#include "tiv_korvella_api2_CompactKRX.h"
#include "tiv_korvella_api2_CustomMessage.h"
#include "tiv_korvella_api2_CustomVis.h"
#include "tiv_korvella_api2_DigitalOutput.h"
#include "tiv_korvella_api2_DigitalOutputArray.h"
#include "tiv_korvella_api2_ElectricalGripper.h"
#include "tiv_korvella_api2_EncoderInput.h"
#include "tiv_korvella_api2_Grappler.h"
#include "tiv_korvella_api2_KorvellaException.h"
#include "tiv_korvella_api2_AnalogInput.h"
#include "tiv_korvella_api2_DigitalInput.h"
#include "tiv_korvella_api2_DistanceSensor.h"
#include "tiv_korvella_api2_LaserRangeFinder.h"
#include "tiv_korvella_api2_Motor.h"
#include "tiv_korvella_api2_MotorArray.h"
#include "tiv_korvella_api2_NorthStar.h"
#include "tiv_korvella_api2_Odometry.h"
#include "tiv_korvella_api2_OmniDrive.h"
#include "tiv_korvella_api2_PowerOutput.h"
#include "tiv_korvella_api2_Relay.h"
#include "tiv_korvella_api2_RelayArray.h"
#include "tiv_korvella_api2_Shutdown.h"
#include "tiv_korvella_api2_SmartLog.h"
#include "tiv_korvella_api2_SmartNavigationPlanner.h"
#include "tivtest_robotpeer.h"

#include <QtTest>

#include <functional>
#include <memory>

using namespace api2test;

namespace {

using Sent = QList<QPair<QString, QByteArray>>;

QString topic(const char* name)
{
    return QStringLiteral("tiv_korvella_rpc_") + QLatin1String(name);
}

// Builds an expected entry in the same shape as the received list, so the two lists can be
// compared directly.
QPair<QString, QByteArray> sent(const char* name, const QByteArray& payload)
{
    return {topic(name), payload};
}

// Waits until the peer received everything sent before; a call uses it between two values on one topic,
// which would otherwise replace each other while waiting to be written (the latest value wins).
using Settle = std::function<void()>;

// A call on a device of connection 1; returns its result as text ("" for none).
struct CommandCase
{
    const char* name;
    // Receives the settle function so that a row sending twice on one topic can wait in between;
    // other rows ignore it.
    std::function<QString(const Settle&)> call;
    // Topic and payload in sending order. An empty list means the call must send nothing, which is
    // checked just as strictly.
    Sent expected;
    QString result;
};

// Turns a bool result into text, so that calls with and without a return value fit the same result
// field.
QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Runs a call on a default-constructed device, which binds to connection 1. The device is
// destroyed on return, before the test waits, so the command has to go out without it. The type
// must be named at the call, since a lambda does not let the compiler deduce it.
template<typename Device>
QString with(const std::function<void(Device&)>& use)
{
    Device device;
    use(device);
    return QString();
}

const QByteArray jpeg("\xFF\xD8\xFF\xE0", 4);

// Every command topic a device sends on; recording them lets the peer see each value in order.
const char* const commandTopics[] = {
    "omnidrive", "set_shutdown", "charger0_clear_error", "charger1_clear_error", "charger2_clear_error",
    "motor0_setpoint", "motor1_setpoint", "motor2_setpoint", "motor3_setpoint", "motor0_reset_position",
    "motor1_reset_position", "motor2_reset_position", "motor3_reset_position", "set_motor3_mode",
    "set_pid_parameters", "motor_setpoints", "set_digital_output", "set_digital_output_array", "set_relay",
    "set_relay_array", "custom_message", "set_odometry", "set_northstar_parameters", "ckrx_set_pressure",
    "ckrx_set_compressors_enabled", "ckrx_set_water_drain_valve", "ckrx_set_gripper_valve1",
    "ckrx_set_gripper_valve2", "grappler_set_positions", "grappler_set_power", "grappler_toggle_torque",
    "set_camera0_settings", "set_camera2_settings", "set_camera2_control", "image2",
    "json_message_with_data_topic_3", "json_message_with_data_topic_34", "json_message_with_data_topic_48"};

// Sent after each call, with an id of its own: once it arrived, everything the call sent has arrived before it.
QByteArray markerPayload(unsigned int id)
{
    // Must match byte for byte what CustomMessage sends for a null pointer and length 0, because
    // settle recognises its marker by comparing payloads.
    return wire(record("tiv_korvella_rpc_custom_message_t_1.0"), id, QByteArray());
}

QByteArray cameraControl(const char* name, qint32 value)
{
    // The camera controls share one topic per camera; the name inside the payload tells them
    // apart.
    return wire(record("tiv_korvella_rpc_camera_control_t_1.0"), QString::fromLatin1(name), value);
}

QByteArray floatValue(float value)
{
    // Single motor set-points travel as a bare float without a record name. The float parameter
    // matters: wire(0) would be handed an int instead.
    return wire(value);
}

QByteArray setPoints(float m0, float m1, float m2)
{
    // Always three values, one for each drive motor, whatever count the caller of MotorArray gave.
    return wire(record("tiv_korvella_rpc_motor_setpoints_t_1.0"), m0, m1, m2);
}

QByteArray northStar(float ceilingCal, quint32 room)
{
    return wire(record("tiv_korvella_rpc_set_northstar_parameters_t_1.0"), ceilingCal, room);
}

QByteArray jsonWithData(const QByteArray& json, const QByteArray& data)
{
    // Both parts are raw bytes. Requests without extra data still carry an empty second part.
    return wire(record("tiv_korvella_rpc_json_message_with_data_t_1.0"), json, data);
}

// Builds the whole table anew on each call. The data function and the test both call it and meet
// through the row index, so the order must be the same every time. A row that sends on a new topic
// also needs that topic in commandTopics, or the peer will not record it.
QList<CommandCase> commandCases()
{
    using Camera = tiv::korvella::api2::Camera;
    const auto cameraTwo = [](const std::function<void(Camera&)>& use) {
        // Captures use by value, because the returned function runs long after the argument of
        // cameraTwo is gone.
        return [use](const Settle&) {
            Camera camera;
            camera.setCameraNumber(2);
            use(camera);
            return QString();
        };
    };
    // Makes a row for an int setter. The inner lambda copies setter and value, since it runs after
    // commandCases has returned.
    const auto control = [&](const char* row, void (Camera::*setter)(int), int value, const char* name) {
        return CommandCase{row, cameraTwo([=](Camera& camera) { (camera.*setter)(value); }),
                           {sent("set_camera2_control", cameraControl(name, value))}, QString()};
    };
    // Makes a row for a switch: true must arrive as the number 1 in the same payload form as the
    // int controls. The case for off, sent as 0, has a row of its own.
    const auto toggle = [&](const char* row, void (Camera::*setter)(bool), const char* name) {
        return CommandCase{row, cameraTwo([=](Camera& camera) { (camera.*setter)(true); }),
                           {sent("set_camera2_control", cameraControl(name, 1))}, QString()};
    };
    // The row setAxes sends for its first axis, position 1.5 at speed 4. Without a servo table the
    // flag is true, the id is -1 and the remaining fields are 0.
    const QByteArray fresh = servo(true, 0, -1, 1.5f, 4, 0, 0, 0);

    // PowerOutput and ElectricalGripper both drive motor 3, so their rows expect the mode on
    // set_motor3_mode before the value on motor3_setpoint. PowerOutput also scales its value by
    // 2.55: 50 arrives as 127.5. The gripper sends 1 to open and -1 to close.
    return {
        {"OmniDrive::setVelocity", [](const Settle&) { return with<OmniDrive>([](OmniDrive& d) { d.setVelocity(1.5f, -2, 0.25f); }); },
         {sent("omnidrive", wire(record("tiv_korvella_rpc_omnidrive_t_1.0"), 1.5f, -2.0f, 0.25f))}, QString()},
        {"OmniDrive::setVelocity stop", [](const Settle&) { return with<OmniDrive>([](OmniDrive& d) { d.setVelocity(0, 0, 0); }); },
         {sent("omnidrive", wire(record("tiv_korvella_rpc_omnidrive_t_1.0"), 0.0f, 0.0f, 0.0f))}, QString()},
        {"Shutdown::shutdown", [](const Settle&) { return with<Shutdown>([](Shutdown& d) { d.shutdown(); }); },
         {sent("set_shutdown", wire(true))}, QString()},
        {"Charger::clearError of charger 1",
         [](const Settle&) { return with<Charger>([](Charger& d) { d.setChargerNumber(1); d.clearError(); }); },
         {sent("charger1_clear_error", QByteArray())}, QString()},
        {"Charger::clearError without a number", [](const Settle&) { return with<Charger>([](Charger& d) { d.clearError(); }); },
         {}, QString()},
        {"Motor::setSpeedSetPoint of motor 2",
         [](const Settle&) { return with<Motor>([](Motor& d) { d.setMotorNumber(2); d.setSpeedSetPoint(1.5f); }); },
         {sent("motor2_setpoint", floatValue(1.5f))}, QString()},
        {"Motor::resetPosition of motor 1",
         [](const Settle&) { return with<Motor>([](Motor& d) { d.setMotorNumber(1); d.resetPosition(7); }); },
         {sent("motor1_reset_position", wire(qint32(7)))}, QString()},
        {"Motor::setBrake sends 0 and holds the set-point",
         [](const Settle&) { return with<Motor>([](Motor& d) { d.setBrake(true); d.setSpeedSetPoint(2); }); },
         {sent("motor0_setpoint", floatValue(0))}, QString()},
        {"Motor::setBrake released sends nothing, the next set-point goes out",
         [](const Settle& settle) {
             return with<Motor>([&](Motor& d) {
                 d.setBrake(true);
                 // The 0 from the brake and the later 2 go out on the same topic; without this
                 // wait the 2 could replace the 0 before it is written.
                 settle();
                 // Releasing the brake sends nothing by itself and does not bring back an earlier
                 // speed; the motor gets a new value only with the next set-point.
                 d.setBrake(false);
                 d.setSpeedSetPoint(2);
             });
         },
         {sent("motor0_setpoint", floatValue(0)), sent("motor0_setpoint", floatValue(2))}, QString()},
        {"Motor::setPID of motor 1",
         [](const Settle&) { return with<Motor>([](Motor& d) { d.setMotorNumber(1); d.setPID(1, 2, 3); }); },
         {sent("set_pid_parameters", wire(record("tiv_korvella_rpc_set_pid_parameters_t_1.0"), 1u, 1.0f, 2.0f, 3.0f))},
         QString()},
        {"MotorArray::setSpeedSetPoints size 2",
         [](const Settle&) {
             // The array holds more values than the count names: with size 2 the third motor must
             // get 0, not the 3 that follows in memory.
             const float speeds[] = {1, 2, 3, 4};
             return with<MotorArray>([&](MotorArray& d) { d.setSpeedSetPoints(speeds, 2); });
         },
         {sent("motor_setpoints", setPoints(1, 2, 0))}, QString()},
        {"MotorArray::setSpeedSetPoints size 3",
         [](const Settle&) {
             // Three is the full size, so all three motors take their value and the 4 stays
             // unread.
             const float speeds[] = {1, 2, 3, 4};
             return with<MotorArray>([&](MotorArray& d) { d.setSpeedSetPoints(speeds, 3); });
         },
         {sent("motor_setpoints", setPoints(1, 2, 3))}, QString()},
        {"MotorArray::setSpeedSetPoints size 4 sends zeros",
         [](const Settle&) {
             // A count above three is not cut down to the first three values; all motors are sent
             // 0 instead. The size 0 row, which passes a null pointer, expects the same.
             const float speeds[] = {1, 2, 3, 4};
             return with<MotorArray>([&](MotorArray& d) { d.setSpeedSetPoints(speeds, 4); });
         },
         {sent("motor_setpoints", setPoints(0, 0, 0))}, QString()},
        {"MotorArray::setSpeedSetPoints size 0 sends zeros",
         [](const Settle&) { return with<MotorArray>([](MotorArray& d) { d.setSpeedSetPoints(nullptr, 0); }); },
         {sent("motor_setpoints", setPoints(0, 0, 0))}, QString()},
        {"EncoderInput::resetPosition", [](const Settle&) { return with<EncoderInput>([](EncoderInput& d) { d.resetPosition(5); }); },
         {sent("motor3_reset_position", wire(qint32(5)))}, QString()},
        {"EncoderInput::setVelocity", [](const Settle&) { return with<EncoderInput>([](EncoderInput& d) { d.setVelocity(-3); }); },
         {sent("motor3_setpoint", floatValue(-3))}, QString()},
        {"PowerOutput::setValue", [](const Settle&) { return with<PowerOutput>([](PowerOutput& d) { d.setValue(50); }); },
         {sent("set_motor3_mode", wire(QStringLiteral("free"))), sent("motor3_setpoint", floatValue(127.5f))},
         QString()},
        {"ElectricalGripper::open", [](const Settle&) { return with<ElectricalGripper>([](ElectricalGripper& d) { d.open(); }); },
         {sent("set_motor3_mode", wire(QStringLiteral("gripper"))), sent("motor3_setpoint", floatValue(1))},
         QString()},
        {"ElectricalGripper::close", [](const Settle&) { return with<ElectricalGripper>([](ElectricalGripper& d) { d.close(); }); },
         {sent("set_motor3_mode", wire(QStringLiteral("gripper"))), sent("motor3_setpoint", floatValue(-1))},
         QString()},
        {"DigitalOutput::setValue of output 5",
         [](const Settle&) { return with<DigitalOutput>([](DigitalOutput& d) { d.setOutputNumber(5); d.setValue(true); }); },
         {sent("set_digital_output", wire(record("tiv_korvella_rpc_set_digital_output_t_1.0"), 5u, true))},
         QString()},
        {"DigitalOutputArray::setValues",
         [](const Settle&) {
             // Only values above zero switch an output on: 5 becomes true, while 0 and -3 become
             // false.
             const int values[] = {5, 0, -3};
             return with<DigitalOutputArray>([&](DigitalOutputArray& d) { d.setValues(values, 3); });
         },
         {sent("set_digital_output_array", wire(QVector<bool>{true, false, false}))}, QString()},
        {"Relay::setValue of relay 1",
         [](const Settle&) { return with<Relay>([](Relay& d) { d.setRelayNumber(1); d.setValue(true); }); },
         {sent("set_relay", wire(record("tiv_korvella_rpc_set_relay_t_1.0"), 1u, true))}, QString()},
        {"RelayArray::setValues",
         [](const Settle&) {
             const int values[] = {0, 1};
             return with<RelayArray>([&](RelayArray& d) { d.setValues(values, 2); });
         },
         {sent("set_relay_array", wire(QVector<bool>{false, true}))}, QString()},
        {"CustomMessage::setCustomMessage",
         [](const Settle&) { return with<CustomMessage>([](CustomMessage& d) { d.setCustomMessage(7, "abc", 3); }); },
         {sent("custom_message", wire(record("tiv_korvella_rpc_custom_message_t_1.0"), 7u, QByteArray("abc")))},
         QString()},
        {"CustomMessage::setCustomMessage without bytes",
         [](const Settle&) { return with<CustomMessage>([](CustomMessage& d) { d.setCustomMessage(7, "abc", 0); }); },
         {sent("custom_message", wire(record("tiv_korvella_rpc_custom_message_t_1.0"), 7u, QByteArray("")))},
         QString()},
        {"Odometry::set without waiting",
         [](const Settle&) {
             Odometry odometry;
             // With a timeout of 0 the call does not wait for a restarted odometry and returns
             // true right after sending. The three given values travel as doubles, the rest of the
             // record as zeros.
             return boolText(odometry.set(1, 2, 0.5, 0));
         },
         {sent("set_odometry",
               wire(record("tiv_korvella_rpc_odometry_t_1.0"), 1.0, 2.0, 0.5, 0.0f, 0.0f, 0.0f, 0u))},
         QStringLiteral("true")},
        {"NorthStar settings always travel together",
         [](const Settle& settle) {
             return with<NorthStar>([&](NorthStar& d) {
                 // Setting one value sends both: the room goes out with the default ceiling value
                 // 2.8, and the second command repeats room 4 beside 3.1.
                 d.setRoomId(4);
                 // Both settings use one topic, so the first has to arrive before the second is
                 // sent.
                 settle();
                 d.setCeilingCal(3.1f);
             });
         },
         {sent("set_northstar_parameters", northStar(2.8f, 4)), sent("set_northstar_parameters", northStar(3.1f, 4))},
         QString()},
        {"CompactKRX::setPressures reads eight values",
         [](const Settle&) {
             // The call takes no length and reads exactly eight values; the 9 is there to show up
             // if it read further.
             const float pressures[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
             return with<CompactKRX>([&](CompactKRX& d) { d.setPressures(pressures); });
         },
         {sent("ckrx_set_pressure", wire(QVector<float>{1, 2, 3, 4, 5, 6, 7, 8}))}, QString()},
        {"CompactKRX valves and compressors",
         [](const Settle&) {
             // Four different topics, so no value can replace another and no settle is needed. The
             // order of the calls is still checked.
             return with<CompactKRX>([](CompactKRX& d) {
                 d.setCompressorsEnabled(true);
                 d.setWaterDrainValve(false);
                 d.setGripperValve1(true);
                 d.setGripperValve2(false);
             });
         },
         {sent("ckrx_set_compressors_enabled", wire(true)), sent("ckrx_set_water_drain_valve", wire(false)),
          sent("ckrx_set_gripper_valve1", wire(true)), sent("ckrx_set_gripper_valve2", wire(false))},
         QString()},
        {"Grappler::setAxes",
         [](const Settle&) {
             Grappler grappler;
             // Position and speed are paired by index: 1.5 with 4, then 2 with 5. The expected
             // payload starts with the row count, 2.
             const float positions[] = {1.5f, 2};
             const float speeds[] = {4, 5};
             return boolText(grappler.setAxes(positions, 2, speeds, 2));
         },
         {sent("grappler_set_positions", wire(2u) + fresh + servo(true, 0, -1, 2, 5, 0, 0, 0))},
         QStringLiteral("true")},
        {"Grappler::setAxes without axes",
         [](const Settle&) {
             Grappler grappler;
             // Zero axes is a valid command: an empty list with count 0 is sent and the call
             // reports true.
             return boolText(grappler.setAxes(nullptr, 0, nullptr, 0));
         },
         {sent("grappler_set_positions", wire(0u))}, QStringLiteral("true")},
        {"Grappler::setAxes with counts that differ",
         [](const Settle&) {
             Grappler grappler;
             const float values[] = {1, 2, 3};
             // Three positions against two speeds is refused as a whole; the two complete pairs
             // are not sent.
             return boolText(grappler.setAxes(values, 3, values, 2));
         },
         {}, QStringLiteral("false")},
        {"Grappler::setAxis without a servo table",
         [](const Settle&) {
             Grappler grappler;
             // setAxis builds its command from the servo table entry of that axis. This peer has
             // not published a table, so there is nothing to take and nothing is sent.
             return boolText(grappler.setAxis(0, 90, 10));
         },
         {}, QStringLiteral("false")},
        {"Grappler::setPowerEnabled line 2",
         [](const Settle&) {
             Grappler grappler;
             return boolText(grappler.setPowerEnabled(2, true));
         },
         {sent("grappler_set_power", wire(record("tiv_korvella_rpc_grappler_set_power_t_1.0"), 2u, true))},
         QStringLiteral("true")},
        {"Grappler::setPowerEnabled line 3",
         [](const Settle&) {
             Grappler grappler;
             return boolText(grappler.setPowerEnabled(3, true));
         },
         {}, QStringLiteral("false")},
        {"Grappler::toggleTorque", [](const Settle&) { return with<Grappler>([](Grappler& d) { d.toggleTorque(); }); },
         {sent("grappler_toggle_torque", QByteArray())}, QString()},
        {"Camera::setFormat of camera 0",
         [](const Settle&) { return with<Camera>([](Camera& d) { d.setFormat(640, 480, "MJPG"); }); },
         {sent("set_camera0_settings",
               wire(record("tiv_korvella_rpc_camera_settings_t_1.0"), 640u, 480u, QStringLiteral("MJPG")))},
         QString()},
        {"Camera::setFormat of camera 2", cameraTwo([](Camera& d) { d.setFormat(320, 240, "YUYV"); }),
         {sent("set_camera2_settings",
               wire(record("tiv_korvella_rpc_camera_settings_t_1.0"), 320u, 240u, QStringLiteral("YUYV")))},
         QString()},
        {"Camera::setFormat without a camera number",
         [](const Settle&) {
             return with<Camera>([](Camera& d) {
                 // Number -1 detaches the camera without an error, so the format that follows has
                 // no topic to go to and is dropped silently.
                 d.setCameraNumber(-1);
                 d.setFormat(320, 240, "YUYV");
             });
         },
         {}, QString()},
        control("Camera::setBrightness", &Camera::setBrightness, 5, "brightness"),
        control("Camera::setContrast", &Camera::setContrast, -6, "contrast"),
        control("Camera::setSaturation", &Camera::setSaturation, 7, "saturation"),
        toggle("Camera::setAutoWhiteBalanceEnabled", &Camera::setAutoWhiteBalanceEnabled, "autowhitebalance"),
        control("Camera::setGain", &Camera::setGain, 8, "gain"),
        control("Camera::setWhiteBalanceTemperature", &Camera::setWhiteBalanceTemperature, 4500,
                "whitebalancetemperature"),
        control("Camera::setBacklightCompensation", &Camera::setBacklightCompensation, 2, "backlightcompensation"),
        toggle("Camera::setAutoExposureEnabled", &Camera::setAutoExposureEnabled, "autoexposure"),
        control("Camera::setExposure", &Camera::setExposure, 300, "exposure"),
        toggle("Camera::setAutoFocusEnabled", &Camera::setAutoFocusEnabled, "autofocus"),
        control("Camera::setFocus", &Camera::setFocus, 9, "focus"),
        control("Camera::setSharpness", &Camera::setSharpness, 10, "sharpness"),
        {"Camera::setAutoExposureEnabled off",
         cameraTwo([](Camera& d) { d.setAutoExposureEnabled(false); }),
         {sent("set_camera2_control", cameraControl("autoexposure", 0))}, QString()},
        {"Camera::setJPGImage",
         cameraTwo([](Camera& d) {
             // The image bytes are sent unchanged, and the three numbers after them go out as 0
             // for a picture set this way.
             d.setJPGImage(reinterpret_cast<const unsigned char*>(jpeg.constData()), static_cast<unsigned>(jpeg.size()));
         }),
         {sent("image2", wire(record("tiv_korvella_rpc_image_t_1.0"), jpeg, 0u, 0u, 0u, QStringLiteral("jpg")))},
         QString()},
        {"CustomVis::setCustomVisData",
         [](const Settle&) { return with<CustomVis>([](CustomVis& d) { d.setCustomVisData("{}", 2, "ab", 2); }); },
         {sent("json_message_with_data_topic_34", jsonWithData("{}", "ab"))}, QString()},
        {"SmartNavigationPlanner::sendRequest",
         [](const Settle&) {
             // The length is passed separately and has to match the text: {"goal":1} is 10
             // characters long.
             return with<SmartNavigationPlanner>([](SmartNavigationPlanner& d) { d.sendRequest("{\"goal\":1}", 10); });
         },
         {sent("json_message_with_data_topic_48", jsonWithData("{\"goal\":1}", QByteArray()))}, QString()},
        {"SmartLog::sendRequest",
         [](const Settle&) {
             // The forty letters are not JSON, which shows that the request is passed on as plain
             // bytes without being parsed.
             const QByteArray request(40, 'j');
             return with<SmartLog>([&](SmartLog& d) { d.sendRequest(request.constData(), 40); });
         },
         {sent("json_message_with_data_topic_3", jsonWithData(QByteArray(40, 'j'), QByteArray()))}, QString()},
    };
}

} // namespace

using Call = std::function<void()>;
// Lets a Call be stored in a QVariant, which addColumn<Call> and QFETCH need.
Q_DECLARE_METATYPE(Call)

class TestDeviceCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void commandsReachThePeer_data();
    void commandsReachThePeer();
    void rangeErrors_data();
    void rangeErrors();
    void cleanupTestCase();

private:
    // Declared before m_com, so the connection is destroyed first if cleanupTestCase has not run.
    std::unique_ptr<tivtest::RobotPeer> m_peer;
    std::unique_ptr<RecordingCom> m_com;
};

void TestDeviceCommands::initTestCase()
{
    m_peer = std::make_unique<tivtest::RobotPeer>();
    // Recording is set up before the client connects, so no command can slip past. Without it a
    // topic's values would be missing from the compare.
    for (const char* name : commandTopics)
        m_peer->recordTopic(topic(name));
    // The devices bind to connection 1 by default.
    m_com = std::make_unique<RecordingCom>("commands");
    QCOMPARE(m_com->id(), ComId(1));
    m_com->setAddress(m_peer->address().toLatin1().constData());
    QVERIFY(m_com->connectToServer(true));
}

void TestDeviceCommands::commandsReachThePeer_data()
{
    // Rows carry only an index, since CommandCase is not declared as a metatype and could not be a
    // column itself.
    QTest::addColumn<int>("index");
    const QList<CommandCase> cases = commandCases();
    for (int i = 0; i < cases.size(); ++i)
        QTest::newRow(cases.at(i).name) << i;
}

void TestDeviceCommands::commandsReachThePeer()
{
    QFETCH(int, index);
    const CommandCase command = commandCases().at(index);
    // Recorded values pile up over all rows, so this row's share starts here. The settle at the
    // end of a row keeps its late arrivals out of the next one.
    const int before = m_peer->recorded().size();

    // Keeps each marker this row sends, so they can be filtered out of the result afterwards.
    QList<QByteArray> markers;
    bool settled = true;
    const Settle settle = [&] {
        // Static, so ids keep counting across rows and an old marker cannot be taken for the new
        // one. Starting at 100000 keeps them away from the id 7 used in the CustomMessage rows.
        static unsigned int nextMarker = 100000;
        const unsigned int id = nextMarker++;
        markers << markerPayload(id);
        tiv::korvella::api2::CustomMessage marker;
        // Null data with length 0 gives the empty payload that markerPayload predicts.
        marker.setCustomMessage(id, nullptr, 0);
        (void)QTest::qWaitFor([&] {
            // Works on one copy, so the empty check and last() look at the same list even if the
            // peer records more meanwhile.
            const auto values = m_peer->recorded();
            return !values.isEmpty() && values.last().payload == markers.last();
        });
        // Collects failures instead of checking here, because a QVERIFY would return only from the
        // lambda. Once false it stays false, so a timeout in the middle of a row is still noticed
        // at the end.
        settled = settled && m_peer->recorded().last().payload == markers.last();
    };

    QCOMPARE(command.call(settle), command.result);
    // Waits for what the call sent before anything is compared; for rows that expect nothing, this
    // gives an unwanted command time to show up.
    settle();
    QVERIFY(settled);

    Sent received;
    for (const auto& value : m_peer->recorded().mid(before)) {
        // Filters by payload rather than by topic, since some rows send on custom_message
        // themselves.
        if (!markers.contains(value.payload))
            received.append({value.topic, value.payload});
    }
    // Compares topics, payloads and order in one go, so a surplus command fails the row just as a
    // missing one does.
    QCOMPARE(received, command.expected);
}

void TestDeviceCommands::rangeErrors_data()
{
    // Each row wraps construction and call together in one function, so an exception counts no
    // matter which of the two raises it.
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("text");

    // Naming the parameter type Call converts each lambda to std::function, the exact type the
    // column was declared with.
    const auto row = [](const char* name, Call call, const char* text) {
        QTest::newRow(name) << call << QString::fromLatin1(text);
    };
    // The texts must match the exception exactly. Their wording differs between devices, so each
    // row spells out its own.
    row("Camera::setCameraNumber(4)", [] { Camera().setCameraNumber(4); }, "camera number out of range");
    row("LaserRangeFinder::setLaserRangeFinderNumber(4)",
        [] { LaserRangeFinder().setLaserRangeFinderNumber(4); }, "rangefinder number out of range");
    // Topics for motor 3 exist, but Motor refuses that number; in the command table they are used
    // through EncoderInput, PowerOutput and ElectricalGripper.
    row("Motor::setMotorNumber(3)", [] { Motor().setMotorNumber(3); }, "Invalid motor number");
    // This one is not about a range: the call is expected to throw with ordinary arguments.
    row("EncoderInput::setPosition", [] { EncoderInput().setPosition(1, 2); },
        "EncoderInput::setPosition not implemented yet");
    row("AnalogInput::setInputNumber(8)", [] { AnalogInput().setInputNumber(8); }, "Invalid input number");
    row("DigitalInput::setInputNumber(8)", [] { DigitalInput().setInputNumber(8); },
        "digital input number out of range");
    row("DigitalOutput::setOutputNumber(8)", [] { DigitalOutput().setOutputNumber(8); },
        "digital output number out of range");
    row("Relay::setRelayNumber(2)", [] { Relay().setRelayNumber(2); }, "relay number out of range");
    row("DistanceSensor::setSensorNumber(9)", [] { DistanceSensor().setSensorNumber(9); },
        "distance sensor number out of range");
    // The test creates one connection, number 1, so 99 refers to none.
    row("a command on a connection that does not exist", [] { OmniDrive(ComId(99)).setVelocity(1, 0, 0); },
        "Invalid comID");
    row("Shutdown on a connection that does not exist", [] { Shutdown(ComId(99)).shutdown(); }, "Invalid comID");
    // Here the setter itself must refuse the unknown connection; no command follows it.
    row("Shutdown::setComId to a connection that does not exist", [] { Shutdown().setComId(ComId(99)); },
        "Invalid comID");
    row("AnalogInput::processEvents on a connection that does not exist",
        [] {
            // A null connection, unlike the unknown 99 above, stands for none at all; pumping
            // events on it must end in the same error.
            AnalogInput input;
            input.setComId(ComId::null());
            input.processEvents();
        },
        "Invalid comID");
}

void TestDeviceCommands::rangeErrors()
{
    QFETCH(Call, call);
    QFETCH(QString, text);
    // Stays empty if nothing is thrown, so a call that wrongly succeeds fails the compare, as no
    // row expects an empty text.
    QString thrown;
    try {
        call();
    } catch (const KorvellaException& exception) {
        thrown = QString::fromLatin1(exception.what());
    }
    QCOMPARE(thrown, text);
}

void TestDeviceCommands::cleanupTestCase()
{
    // Closes the connection while the peer is still there to see it go.
    m_com.reset();
    m_peer.reset();
}

// Runs the tests with a core application only, which gives the waits an event loop without needing
// a display.
QTEST_GUILESS_MAIN(TestDeviceCommands)
#include "tst_devicecommands.moc"
