/*
 * Checks that what a simulated robot publishes comes out of the device classes, both in their
 * callbacks and in their getters. A table of cases pairs a probe, which is a device that records
 * its callbacks as text, with a message and the texts expected from it. For each case the test
 * builds the probe, waits until the peer has seen the subscription, publishes, pumps the shared
 * com object and compares the texts. A second test builds two probes of one class and checks that
 * the topic is dropped once when both are gone. The peer and the connected com object are made
 * once and serve all rows, so values can linger from one case to the next.
 */
#include "api2test_support.h"

#include "tiv_korvella_api2_AnalogInput.h"
#include "tiv_korvella_api2_AnalogInputArray.h"
#include "tiv_korvella_api2_Bumper.h"
#include "tiv_korvella_api2_Charger.h"
#include "tiv_korvella_api2_CompactKRX.h"
#include "tiv_korvella_api2_CustomMessage.h"
#include "tiv_korvella_api2_DigitalInput.h"
#include "tiv_korvella_api2_DigitalInputArray.h"
#include "tiv_korvella_api2_DigitalOutputReader.h"
#include "tiv_korvella_api2_DistanceSensor.h"
#include "tiv_korvella_api2_DistanceSensorArray.h"
#include "tiv_korvella_api2_ElectricalGripper.h"
#include "tiv_korvella_api2_EncoderInput.h"
#include "tiv_korvella_api2_Gyroscope.h"
#include "tiv_korvella_api2_GyroscopeExt.h"
#include "tiv_korvella_api2_LaserRangeFinder.h"
#include "tiv_korvella_api2_Motor.h"
#include "tiv_korvella_api2_MotorArray.h"
#include "tiv_korvella_api2_NorthStar.h"
#include "tiv_korvella_api2_Odometry.h"
#include "tiv_korvella_api2_OmniDrive.h"
#include "tiv_korvella_api2_PowerButton.h"
#include "tiv_korvella_api2_PowerManagement.h"
#include "tiv_korvella_api2_PowerOutput.h"
#include "tiv_korvella_api2_SmartDockingVis.h"
#include "tiv_korvella_rpc_structures.h"
#include "tivtest_robotpeer.h"

#include <QtTest>

#include <functional>
#include <memory>

using namespace api2test;
using tiv::rpc::serialization::Primitive;
using Server = tivtest::PeerServer::Server;

namespace {

// The com object is created under this name and every TopicWatch is given the same one, so both
// sides have to keep using this constant.
const QString clientName = QStringLiteral("readings");

// Numbers as text, joined by blanks.
QString join(const QStringList& parts)
{
    // An empty part still gets its blank on either side, so a missing text shows up as two blanks
    // in a row, as in the charger error case "78 0 0 0 0 0  0 0 0".
    return parts.join(QLatin1Char(' '));
}
// Takes everything as double, so bool prints as 1 or 0, and integers and floats share one form.
// QString::number keeps six significant digits by default: 0.1f, which is not exactly 0.1 once
// widened, still prints as "0.1". An integer of more than six digits would lose its last ones, so
// the cases should keep to small numbers.
QString num(double value)
{
    return QString::number(value);
}
// Gives "[1 0 1]" for three values and "[]" for a count of zero, in which case values is never
// read. Going through num() also makes unsigned char elements print as numbers and not as
// characters.
template<typename T>
QString list(const T* values, unsigned int count)
{
    QStringList parts;
    for (unsigned int i = 0; i < count; ++i)
        parts << num(values[i]);
    return QLatin1Char('[') + join(parts) + QLatin1Char(']');
}

/// A device that writes its callbacks into events and reads its getters into one line.
class Probe
{
public:
    // Has to be virtual: the tests hold probes as unique_ptr<Probe>, and deleting through that
    // pointer must run the destructor of the device part as well. The unsubscribe test depends on
    // it.
    virtual ~Probe() = default;
    virtual QString getters() const = 0;
    // Filled by the callbacks while the com object processes events, and cleared by the test
    // before each round, so it holds the callbacks of one round in the order they came.
    QStringList events;
};

// Joins a device with the recording interface, so that one object receives the device's callbacks
// and can be handled through Probe alone. The tests never need to know the device type.
template<typename Device>
class DeviceProbe : public Device, public Probe
{
};

// The overrides may be private because calls arrive through the virtual functions of the base
// classes; getters() is public in Probe.
class BumperProbe : public DeviceProbe<Bumper>
{
    void bumperEvent(bool hit) override { events << "bumper " + num(hit); }
    QString getters() const override { return "value " + num(value()); }
};

class PowerButtonProbe : public DeviceProbe<PowerButton>
{
    void pressedChanged(bool pressed) override { events << "pressed " + num(pressed); }
    QString getters() const override { return "pressed " + num(pressed()); }
};

class PowerManagementProbe : public DeviceProbe<PowerManagement>
{
    void readingsEvent(float voltage, float current, bool ext, int chargers, const char* type, bool low,
                       int counter) override
    {
        // The parts are converted to QString one by one, so the C string in type can stand between
        // numbers. The order must match that in getters(), since the case expects the same seven
        // values from both.
        events << join({"readings", num(voltage), num(current), num(ext), num(chargers), type, num(low), num(counter)});
    }
    QString getters() const override
    {
        return join({num(voltage()), num(current()), num(ext_power()), num(num_chargers()), batteryType(),
                     num(batteryLow()), num(batteryLowShutdownCounter())});
    }
};

// Takes its five values from a parameter map, and each one that is absent or not a number reads as
// 0. In the cases, a map with only rw = 0.125 gives "0 0.125 0 0 0"; in the full map the text
// "0.06" is converted to 0.06 while "none" becomes 0.
class OmniDriveProbe : public DeviceProbe<OmniDrive>
{
    void driveLayoutChangedEvent(double rb, double rw, double fctrl, double gear, double mer) override
    {
        events << join({"layout", num(rb), num(rw), num(fctrl), num(gear), num(mer)});
    }
    QString getters() const override
    {
        double rb, rw, fctrl, gear, mer;
        // getDriveLayout() cannot be called on a const object, while getters() is const. The cast
        // is valid because make() creates the probe as a non-const object.
        const_cast<OmniDriveProbe*>(this)->getDriveLayout(&rb, &rw, &fctrl, &gear, &mer);
        return join({num(rb), num(rw), num(fctrl), num(gear), num(mer)});
    }
};

// The callback gets eight outputs whatever was sent: an array of 3 is filled up with zeros and one
// of 10 is cut to eight. A single output sets its own index, so output 6 gives "[0 0 0 0 0 0 1
// 0]", while output 8 lies past the last index 7 and leaves eight zeros, though the callback still
// comes.
class DigitalOutputReaderProbe : public DeviceProbe<DigitalOutputReader>
{
    void digitalOutputReaderEvent(const unsigned char* values, unsigned int count) override
    {
        events << "outputs " + list(values, count);
    }
    // No getter is read here, so the cases expect an empty text and the callback alone is checked.
    QString getters() const override { return QString(); }
};

class ChargerProbe : public DeviceProbe<Charger>
{
public:
    // The number must fit the topics in the cases, which are named charger1_info, charger1_error
    // and charger1_version. The constructor is public because make() calls it from outside the
    // class.
    ChargerProbe() { setChargerNumber(1); }

private:
    void chargerInfoChanged(unsigned int time, float voltage, float current, float t1, float t2, int stateNumber,
                            const char* state) override
    {
        events << join({"info", num(time), num(voltage), num(current), num(t1), num(t2), num(stateNumber), state});
    }
    void chargerErrorChanged(unsigned int time, const char* message) override
    {
        events << join({"error", num(time), message});
    }
    void chargerVersionChanged(int major, int minor, int patch) override
    {
        events << join({"version", num(major), num(minor), num(patch)});
    }
    // Puts the results of three separate messages into one line, so a case also shows which fields
    // its message leaves alone. After an error message at time 78 the line is "78 0 0 0 0 0  0 0
    // 0": time() is set by it, while voltage, temperatures, state and version stay at zero or
    // empty.
    QString getters() const override
    {
        int major, minor, patch;
        version(&major, &minor, &patch);
        return join({num(time()), num(batteryVoltage()), num(chargingCurrent()), num(bat1temp()), num(bat2temp()),
                     num(state_number()), state(), num(major), num(minor), num(patch)});
    }
};

class MotorProbe : public DeviceProbe<Motor>
{
public:
    // Motors count from 0: with the velocities 1, 2 and 3.5 this probe reads 3.5.
    MotorProbe() { setMotorNumber(2); }

private:
    // Comes even when the lists are too short for motor 2, and then carries the values held so
    // far. After 6, 60 and 0.6 a message with two motors still gives "motor 6 60 0.6".
    void motorReadingsChanged(float velocity, int position, float current) override
    {
        events << join({"motor", num(velocity), num(position), num(current)});
    }
    QString getters() const override
    {
        return join({num(actualVelocity()), num(actualPosition()), num(motorCurrent())});
    }
};

// One message raises three callbacks, in the order velocities, positions, currents, and the case
// compares all three as a list. Their size is the number of motors sent, so two motors give
// "velocities [1 2]".
class MotorArrayProbe : public DeviceProbe<MotorArray>
{
    void velocitiesChangedEvent(const float* values, unsigned int size) override
    {
        events << "velocities " + list(values, size);
    }
    void positionsChangedEvent(const int* values, unsigned int size) override
    {
        events << "positions " + list(values, size);
    }
    void currentsChangedEvent(const float* values, unsigned int size) override
    {
        events << "currents " + list(values, size);
    }
    QString getters() const override
    {
        // -7: entries the getters must leave alone.
        float velocities[3] = {-7, -7, -7};
        // Three slots for the two motors of the case: the third shows whether the getter writes
        // past the data it has, and is expected to remain -7.
        int positions[3] = {-7, -7, -7};
        float currents[3] = {-7, -7, -7};
        actualVelocities(velocities);
        actualPositions(positions);
        motorCurrents(currents);
        return join({list(velocities, 3), list(positions, 3), list(currents, 3)});
    }
};

// Reads the entry at index 3 of the motor lists. The velocity is an int here and loses its
// fraction towards zero, so -2.7 becomes -2 and not -3.
class EncoderInputProbe : public DeviceProbe<EncoderInput>
{
    void readingsChangedEvent(int velocity, int position, float current) override
    {
        events << join({"encoder", num(velocity), num(position), num(current)});
    }
    // The current has no part in this line; only the callback checks it.
    QString getters() const override { return join({num(velocity()), num(position())}); }
};

// Takes its current from index 3 of the motor readings as well. The case sends empty velocity and
// position lists, which shows that these are not needed for the current to arrive.
class PowerOutputProbe : public DeviceProbe<PowerOutput>
{
    void readingsEvent(float current) override { events << "current " + num(current); }
    QString getters() const override { return num(current()); }
};

class ElectricalGripperProbe : public DeviceProbe<ElectricalGripper>
{
    void stateChangedEvent(int state) override { events << "state " + num(state); }
    // Both flags are printed because they come from one state number: state 1 gives "1 0" for
    // opened and state 2 gives "0 1" for closed.
    QString getters() const override { return join({num(isOpened()), num(isClosed())}); }
};

class AnalogInputProbe : public DeviceProbe<AnalogInput>
{
public:
    // Inputs count from 0, so 5 is the sixth value of the list. The case with three values ends
    // before it, and there the probe must keep the 9.5 of the message before and report it again.
    AnalogInputProbe() { setInputNumber(5); }

private:
    void valueChangedEvent(float value) override { events << "value " + num(value); }
    QString getters() const override { return num(value()); }
};

class AnalogInputArrayProbe : public DeviceProbe<AnalogInputArray>
{
    void valuesChangedEvent(const float* values, unsigned int size) override { events << "values " + list(values, size); }
    // The callback reports the number of values sent, three in the case, while the getter line
    // always shows eight slots. The last five must still hold -7.
    QString getters() const override
    {
        float values[8] = {-7, -7, -7, -7, -7, -7, -7, -7};
        // The local array hides the getter of the same name, hence this->.
        this->values(values);
        return list(values, 8);
    }
};

class DigitalInputProbe : public DeviceProbe<DigitalInput>
{
public:
    // With the values true, false, true, index 2 reads 1; an input counted from 1 would read 0 and
    // fail the case.
    DigitalInputProbe() { setInputNumber(2); }

private:
    void valueChangedEvent(bool value) override { events << "value " + num(value); }
    QString getters() const override { return num(value()); }
};

class DigitalInputArrayProbe : public DeviceProbe<DigitalInputArray>
{
    // The digital values arrive as int and not as bool, so the array getter below needs an int
    // buffer too.
    void valuesChangedEvent(const int* values, unsigned int size) override { events << "values " + list(values, size); }
    QString getters() const override
    {
        int values[8] = {-7, -7, -7, -7, -7, -7, -7, -7};
        this->values(values);
        return list(values, 8);
    }
};

class DistanceSensorProbe : public DeviceProbe<DistanceSensor>
{
public:
    // Sensor 3 is the fourth entry of nineVoltages, 1.0, which the device turns into a distance of
    // 0.13. The heading follows from the number alone: 2.0944 is 3 times 40 degrees in radians, as
    // for nine sensors spread evenly round a circle.
    DistanceSensorProbe() { setSensorNumber(3); }

private:
    void voltageChangedEvent(float voltage) override { events << "voltage " + num(voltage); }
    void distanceChangedEvent(float distance) override { events << "distance " + num(distance); }
    QString getters() const override { return join({num(voltage()), num(distance()), num(heading())}); }
};

// Raises the voltages first and then the distances worked out from them, one for each voltage
// sent. In the case 0.2 and 0.3 both give 0.41, 1 gives 0.13 and 3 gives 0.04, so the low voltages
// share one largest distance.
class DistanceSensorArrayProbe : public DeviceProbe<DistanceSensorArray>
{
    void voltagesChangedEvent(const float* values, unsigned int size) override
    {
        events << "voltages " + list(values, size);
    }
    void distancesChangedEvent(const float* values, unsigned int size) override
    {
        events << "distances " + list(values, size);
    }
    QString getters() const override
    {
        // Nine slots against the four voltages of the case; the five left over must stay at -7 in
        // both arrays.
        float values[9] = {-7, -7, -7, -7, -7, -7, -7, -7, -7};
        float distances[9] = {-7, -7, -7, -7, -7, -7, -7, -7, -7};
        voltages(values);
        this->distances(distances);
        return join({list(values, 9), list(distances, 9)});
    }
};

class CustomMessageProbe : public DeviceProbe<CustomMessage>
{
    void customMessageEvent(unsigned int id, const char* data, unsigned int size) override
    {
        // Builds the text from the pointer and the size, so the data needs no closing zero byte.
        // The size is printed too, which gives "message 9 xyz 3" for id 9.
        events << join({"message", num(id), QString::fromLatin1(data, static_cast<int>(size)), num(size)});
    }
    QString getters() const override { return QString(); }
};

// The callback carries the velocities vx, vy and omega; the getter line has only the pose and the
// sequence number. That is why the two expected texts of the case differ in more than the leading
// word.
class OdometryProbe : public DeviceProbe<Odometry>
{
    void readingsEvent(double x, double y, double phi, float vx, float vy, float omega, unsigned int sequence) override
    {
        events << join({"odometry", num(x), num(y), num(phi), num(vx), num(vy), num(omega), num(sequence)});
    }
    QString getters() const override
    {
        double x, y, phi;
        unsigned int sequence = 0;
        readings(&x, &y, &phi, &sequence);
        return join({num(x), num(y), num(phi), num(sequence)});
    }
};

// Used for both the callback and the getter, so the two texts can differ only in the leading
// "northstar".
QString northStarText(const NorthStarReadings& r)
{
    return join({num(r.sequenceNumber), num(r.roomId), num(r.numSpotsVisible), num(r.posX), num(r.posY),
                 num(r.posTheta), num(r.magSpot0), num(r.magSpot1)});
}

class NorthStarProbe : public DeviceProbe<NorthStar>
{
    void readingsEvent(const NorthStarReadings& readings) override { events << "northstar " + northStarText(readings); }
    QString getters() const override { return northStarText(readings()); }
};

// The message type is the same as for GyroscopeExtProbe, with phi read back as the angle; only the
// topic tells the two devices apart. The different leading words keep the recorded events
// distinct.
class GyroscopeProbe : public DeviceProbe<Gyroscope>
{
    void gyroscopeEvent(float angle, float rate) override { events << join({"gyroscope", num(angle), num(rate)}); }
    QString getters() const override { return join({num(angle()), num(rate())}); }
};

class GyroscopeExtProbe : public DeviceProbe<GyroscopeExt>
{
    void gyroscopeExtEvent(float angle, float rate) override { events << join({"gyroscopeExt", num(angle), num(rate)}); }
    QString getters() const override { return join({num(angle()), num(rate())}); }
};

// One message raises four callbacks in the order pressures, sensor, pots, foil. The callbacks pass
// on lists of any length used in the cases, whereas the array getters copy at most eight entries.
class CompactKRXProbe : public DeviceProbe<CompactKRX>
{
    void pressuresChangedEvent(const float* values, unsigned int size) override { events << "pressures " + list(values, size); }
    void pressureSensorChangedEvent(bool on) override { events << "sensor " + num(on); }
    void stringPotsChangedEvent(const float* values, unsigned int size) override { events << "pots " + list(values, size); }
    void foilPotChangedEvent(float value) override { events << "foil " + num(value); }
    QString getters() const override
    {
        // Ten slots, two more than the getter may fill: ten pressures sent give "[1 2 3 4 5 6 7 8
        // -7 -7]" here, though the callback showed all ten. With only eight slots a getter that
        // copied too much would go unnoticed.
        float pressures[10] = {-7, -7, -7, -7, -7, -7, -7, -7, -7, -7};
        float pots[10] = {-7, -7, -7, -7, -7, -7, -7, -7, -7, -7};
        this->pressures(pressures);
        stringPots(pots);
        return join({list(pressures, 10), num(pressureSensor()), list(pots, 10), num(foilPot())});
    }
};

// Nine numbers, the frame name and the two lists, each list with its own count because a scan may
// come without intensities. Without parameters the numbers are 0 and the name is empty, which
// leaves two blanks before the first list: "0 0 0 0 0 0 0 0 0  [1] [7]".
QString scanText(const LaserRangeFinderReadings& scan)
{
    return join({num(scan.seq), num(scan.stamp), num(scan.angle_min), num(scan.angle_max), num(scan.angle_increment),
                 num(scan.time_increment), num(scan.scan_time), num(scan.range_min), num(scan.range_max),
                 scan.frame_id, list(scan.ranges, scan.numRanges), list(scan.intensities, scan.numIntensities)});
}

class LaserRangeFinderProbe : public DeviceProbe<LaserRangeFinder>
{
    void scanEvent(const LaserRangeFinderReadings& scan) override { events << "scan " + scanText(scan); }
    QString getters() const override { return scanText(readings()); }
};

class SmartDockingVisProbe : public DeviceProbe<SmartDockingVis>
{
    void smartdockingvisEvent(const char* data, unsigned int size) override
    {
        // The size bounds the text, so the bytes are taken as they are and nothing is parsed as
        // JSON.
        events << "docking " + QString::fromLatin1(data, static_cast<int>(size));
    }
    QString getters() const override { return QString(); }
};

// One row of the table. make and publish are stored as functions, so building the table creates no
// device and sends nothing; it can be rebuilt freely by each test.
struct ReadingCase
{
    // The first word must be the device class. The unsubscribe test cuts the name at the first
    // blank and takes one case for each different word, so "Motor 2" counts as Motor and
    // "MotorArray with two motors" as MotorArray.
    const char* name;
    // Returns a new object that the caller owns; the tests put it into a unique_ptr at once.
    std::function<Probe*()> make;
    // Without the common prefix, which the tests add when they wait for the subscription.
    const char* topic;
    std::function<bool(tivtest::PeerServer&)> publish;
    // The complete list of callbacks of one processing round, in order. It is also what the
    // message in before has to give, so such a case needs a first message that leads to the same
    // text as the short one after it.
    QStringList events;
    // What getters() must return once the last message has been delivered.
    QString getters;
    // Published and delivered first, when set: the values a short list must leave in place.
    std::function<bool(tivtest::PeerServer&)> before = {};
};

// The conversion to Probe* happens in the return of the lambda, so all probe types fit the same
// field of the table.
template<typename P>
std::function<Probe*()> make()
{
    return [] { return new P; };
}

// Publishes a ready payload on a topic of the peer.
template<typename Payload>
std::function<bool(tivtest::PeerServer&)> publish(const char* topic, const std::function<void(Payload&)>& fill)
{
    // The payload is built and filled anew on each call, not when the table is made. Only the
    // pointer to the topic is captured, so it has to be a string literal or something else that
    // outlives the table.
    return [topic, fill](tivtest::PeerServer& peer) {
        auto payload = QSharedPointer<Payload>::create();
        fill(*payload);
        return peer.publish(QStringLiteral("tiv_korvella_rpc_") + QLatin1String(topic), payload);
    };
}

// For topics that carry a single value. The type of the value picks the payload type: true gives
// Primitive<bool>, a QVariantMap gives Primitive<QVariantMap>. The value is captured by copy,
// since the callers pass temporaries.
template<typename T>
std::function<bool(tivtest::PeerServer&)> publishValue(const char* topic, const T& value)
{
    return publish<Primitive<T>>(topic, [value](Primitive<T>& payload) { payload.value = value; });
}

// For topics that are published through a setter of the Server, which peer.call() hands to f. The
// bool result goes back to the test, where a false fails the case.
std::function<bool(tivtest::PeerServer&)> call(const std::function<bool(Server&)>& f)
{
    return [f](tivtest::PeerServer& peer) { return peer.call(f); };
}

// Rises in steps of 0.1 except at index 3, where 1.0 stands out. A probe that read a neighbouring
// entry would report 0.3 or 0.5 and fail.
const QVector<float> nineVoltages{0.1f, 0.2f, 0.3f, 1.0f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f};

// Called again by every data function and every test row, which pass on only an index into the
// list. The list must therefore come out the same, in the same order, on each call.
QList<ReadingCase> readingCases()
{
    // Each row gives name, probe, topic, publisher, expected callbacks and expected getter line,
    // and, where a short list must not overwrite a value, the message to send before. A -7 in a
    // getter line marks a slot the getter was not to touch.
    return {
        {"Bumper", make<BumperProbe>(), "bumper", call([](Server& s) { return s.set_bumper(true); }), {"bumper 1"},
         "value 1"},
        {"PowerButton", make<PowerButtonProbe>(), "power_button", publishValue("power_button", true), {"pressed 1"},
         "pressed 1"},
        {"PowerManagement", make<PowerManagementProbe>(), "battery",
         call([](Server& s) { return s.set_battery(24.5f, 1.5f, true, 2, "LiFePO4", true, 3); }),
         {"readings 24.5 1.5 1 2 LiFePO4 1 3"}, "24.5 1.5 1 2 LiFePO4 1 3"},
        {"OmniDrive with only rw among the parameters", make<OmniDriveProbe>(), "parameters",
         publishValue("parameters", QVariantMap{{"controld2/DriveLayout/rw", 0.125}, {"other", "x"}}),
         {"layout 0 0.125 0 0 0"}, "0 0.125 0 0 0"},
        {"OmniDrive with the whole layout", make<OmniDriveProbe>(), "parameters",
         publishValue("parameters",
                      QVariantMap{{"controld2/DriveLayout/rb", 0.2}, {"controld2/DriveLayout/rw", "0.06"},
                                  {"controld2/DriveLayout/fctrl", 900}, {"controld2/DriveLayout/gear", 16},
                                  {"controld2/DriveLayout/mer", "none"}}),
         {"layout 0.2 0.06 900 16 0"}, "0.2 0.06 900 16 0"},
        {"DigitalOutputReader with an array of 3", make<DigitalOutputReaderProbe>(), "set_digital_output_array",
         publishValue("set_digital_output_array", QVector<bool>{true, false, true}), {"outputs [1 0 1 0 0 0 0 0]"},
         QString()},
        {"DigitalOutputReader with an array of 10", make<DigitalOutputReaderProbe>(), "set_digital_output_array",
         publishValue("set_digital_output_array", QVector<bool>(10, true)), {"outputs [1 1 1 1 1 1 1 1]"}, QString()},
        {"DigitalOutputReader with output 6", make<DigitalOutputReaderProbe>(), "set_digital_output",
         call([](Server& s) { return s.set_set_digital_output(6, true); }), {"outputs [0 0 0 0 0 0 1 0]"}, QString()},
        {"DigitalOutputReader with output 8", make<DigitalOutputReaderProbe>(), "set_digital_output",
         call([](Server& s) { return s.set_set_digital_output(8, true); }), {"outputs [0 0 0 0 0 0 0 0]"}, QString()},
        {"Charger info", make<ChargerProbe>(), "charger1_info",
         publish<tiv_korvella_rpc_charger_info_t>("charger1_info",
                                                   [](tiv_korvella_rpc_charger_info_t& p) {
                                                       // Each field gets a different number, so two fields
                                                       // swapped on the way would change the text. No
                                                       // version message is sent in this case, which is why
                                                       // the getter line ends in "0 0 0".
                                                       p.time->value = 77;
                                                       p.batteryVoltage->value = 26.5f;
                                                       p.chargingCurrent->value = 3;
                                                       p.bat1temp->value = 30;
                                                       p.bat2temp->value = 31;
                                                       p.state_number->value = 4;
                                                       p.state->value = QStringLiteral("charging");
                                                   }),
         {"info 77 26.5 3 30 31 4 charging"}, "77 26.5 3 30 31 4 charging 0 0 0"},
        {"Charger error", make<ChargerProbe>(), "charger1_error",
         publish<tiv_korvella_rpc_charger_error_t>("charger1_error",
                                                    [](tiv_korvella_rpc_charger_error_t& p) {
                                                        // A time other than the 77 of the info case: both
                                                        // messages set the same time() getter.
                                                        p.time->value = 78;
                                                        p.message->value = QStringLiteral("too hot");
                                                    }),
         {"error 78 too hot"}, "78 0 0 0 0 0  0 0 0"},
        {"Charger version", make<ChargerProbe>(), "charger1_version",
         publish<tiv_korvella_rpc_charger_version_t>("charger1_version",
                                                      [](tiv_korvella_rpc_charger_version_t& p) {
                                                          // Only the version is set here, so the other getters
                                                          // are expected at 0 and the state text is empty.
                                                          p.major->value = 1;
                                                          p.minor->value = 2;
                                                          p.patch->value = 3;
                                                      }),
         {"version 1 2 3"}, "0 0 0 0 0 0  1 2 3"},
        {"Motor 2", make<MotorProbe>(), "motor_readings",
         call([](Server& s) { return s.set_motor_readings({1, 2, 3.5f}, {10, 20, 30}, {0.1f, 0.2f, 0.3f}, 0.05f); }),
         {"motor 3.5 30 0.3"}, "3.5 30 0.3"},
        {"Motor 2 with lists of two keeps its values", make<MotorProbe>(), "motor_readings",
         call([](Server& s) { return s.set_motor_readings({1, 2}, {10, 20}, {0.1f, 0.2f}, 0.05f); }),
         {"motor 6 60 0.6"}, "6 60 0.6",
         call([](Server& s) { return s.set_motor_readings({4, 5, 6}, {40, 50, 60}, {0.4f, 0.5f, 0.6f}, 0); })},
        {"MotorArray with two motors", make<MotorArrayProbe>(), "motor_readings",
         call([](Server& s) { return s.set_motor_readings({1, 2}, {10, 20}, {0.1f, 0.2f}, 0.05f); }),
         {"velocities [1 2]", "positions [10 20]", "currents [0.1 0.2]"}, "[1 2 -7] [10 20 -7] [0.1 0.2 -7]"},
        {"EncoderInput", make<EncoderInputProbe>(), "motor_readings",
         call([](Server& s) { return s.set_motor_readings({0, 0, 0, -2.7f}, {0, 0, 0, 42}, {0, 0, 0, 0.5f}, 0); }),
         {"encoder -2 42 0.5"}, "-2 42"},
        {"PowerOutput", make<PowerOutputProbe>(), "motor_readings",
         call([](Server& s) { return s.set_motor_readings({}, {}, {0, 0, 0, 1.25f}, 0); }), {"current 1.25"},
         "1.25"},
        {"ElectricalGripper opened", make<ElectricalGripperProbe>(), "gripper_state",
         call([](Server& s) { return s.set_gripper_state(1); }), {"state 1"}, "1 0"},
        {"ElectricalGripper closed", make<ElectricalGripperProbe>(), "gripper_state",
         call([](Server& s) { return s.set_gripper_state(2); }), {"state 2"}, "0 1"},
        {"AnalogInput 5", make<AnalogInputProbe>(), "analog_input",
         call([](Server& s) { return s.set_analog_input({0, 1, 2, 3, 4, 5.5f, 6, 7}); }), {"value 5.5"}, "5.5"},
        {"AnalogInput 5 with three values keeps its value", make<AnalogInputProbe>(), "analog_input",
         call([](Server& s) { return s.set_analog_input({0, 1, 2}); }), {"value 9.5"}, "9.5",
         call([](Server& s) { return s.set_analog_input({0, 1, 2, 3, 4, 9.5f}); })},
        {"AnalogInputArray", make<AnalogInputArrayProbe>(), "analog_input",
         call([](Server& s) { return s.set_analog_input({0.5f, 1, 2}); }), {"values [0.5 1 2]"},
         "[0.5 1 2 -7 -7 -7 -7 -7]"},
        {"DigitalInput 2", make<DigitalInputProbe>(), "digital_input",
         call([](Server& s) { return s.set_digital_input({true, false, true}); }), {"value 1"}, "1"},
        {"DigitalInputArray", make<DigitalInputArrayProbe>(), "digital_input",
         call([](Server& s) { return s.set_digital_input({true, false, true}); }), {"values [1 0 1]"},
         "[1 0 1 -7 -7 -7 -7 -7]"},
        {"DistanceSensor 3", make<DistanceSensorProbe>(), "distance_sensors",
         call([](Server& s) { return s.set_distance_sensors(nineVoltages); }), {"voltage 1", "distance 0.13"},
         "1 0.13 2.0944"},
        {"DistanceSensorArray with four voltages", make<DistanceSensorArrayProbe>(), "distance_sensors",
         call([](Server& s) { return s.set_distance_sensors({0.2f, 0.3f, 1.0f, 3.0f}); }),
         {"voltages [0.2 0.3 1 3]", "distances [0.41 0.41 0.13 0.04]"},
         "[0.2 0.3 1 3 -7 -7 -7 -7 -7] [0.41 0.41 0.13 0.04 -7 -7 -7 -7 -7]"},
        {"CustomMessage", make<CustomMessageProbe>(), "custom_message",
         publish<tiv_korvella_rpc_custom_message_t>("custom_message",
                                                     [](tiv_korvella_rpc_custom_message_t& p) {
                                                         p.id->value = 9;
                                                         // Three bytes, matching the 3 at the end of the
                                                         // expected callback text.
                                                         p.data->value = "xyz";
                                                     }),
         {"message 9 xyz 3"}, QString()},
        {"Odometry", make<OdometryProbe>(), "odometry",
         publish<tiv_korvella_rpc_odometry_t>("odometry",
                                               [](tiv_korvella_rpc_odometry_t& p) {
                                                   // The values all have short exact forms and mixed
                                                   // signs, so they print without rounding and a lost
                                                   // sign would show.
                                                   p.x->value = 1.5;
                                                   p.y->value = -2;
                                                   p.phi->value = 0.25;
                                                   p.vx->value = 0.5f;
                                                   p.vy->value = 0.125f;
                                                   p.omega->value = -1;
                                                   p.sequence->value = 12;
                                               }),
         {"odometry 1.5 -2 0.25 0.5 0.125 -1 12"}, "1.5 -2 0.25 12"},
        {"NorthStar", make<NorthStarProbe>(), "northstar",
         call([](Server& s) { return s.set_northstar(5, 2, 3, 1.5f, -1, 0.5f, 700, 800); }),
         {"northstar 5 2 3 1.5 -1 0.5 700 800"}, "5 2 3 1.5 -1 0.5 700 800"},
        {"Gyroscope", make<GyroscopeProbe>(), "gyroscope",
         publish<tiv_korvella_rpc_gyroscope_t>("gyroscope",
                                                [](tiv_korvella_rpc_gyroscope_t& p) {
                                                    p.phi->value = 1.5;
                                                    p.rate->value = 0.25;
                                                }),
         {"gyroscope 1.5 0.25"}, "1.5 0.25"},
        {"GyroscopeExt", make<GyroscopeExtProbe>(), "gyroscope_ext",
         publish<tiv_korvella_rpc_gyroscope_t>("gyroscope_ext",
                                                [](tiv_korvella_rpc_gyroscope_t& p) {
                                                    // Negative and different from the plain gyroscope
                                                    // case, so values from the other topic could not
                                                    // pass for these.
                                                    p.phi->value = -0.5;
                                                    p.rate->value = 2;
                                                }),
         {"gyroscopeExt -0.5 2"}, "-0.5 2"},
        {"CompactKRX copies at most eight values", make<CompactKRXProbe>(), "ckrx_readings",
         call([](Server& s) { return s.set_ckrx_readings({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, true, {0.5f, 1.5f}, 2.5f); }),
         {"pressures [1 2 3 4 5 6 7 8 9 10]", "sensor 1", "pots [0.5 1.5]", "foil 2.5"},
         "[1 2 3 4 5 6 7 8 -7 -7] 1 [0.5 1.5 -7 -7 -7 -7 -7 -7 -7 -7] 2.5"},
        {"CompactKRX copies at most eight string pots", make<CompactKRXProbe>(), "ckrx_readings",
         call([](Server& s) { return s.set_ckrx_readings({1}, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0.5f); }),
         {"pressures [1]", "sensor 0", "pots [1 2 3 4 5 6 7 8 9 10]", "foil 0.5"},
         "[1 -7 -7 -7 -7 -7 -7 -7 -7 -7] 0 [1 2 3 4 5 6 7 8 -7 -7] 0.5"},
        {"LaserRangeFinder", make<LaserRangeFinderProbe>(), "scan0",
         call([](Server& s) {
             // Three ranges and no intensities, which must print as "[1 2 3]" and "[]". The rest
             // of the scan travels in the map under these keys; the next case leaves the map
             // empty.
             return s.set_scan0({1, 2, 3}, {}, QVariantMap{{"seq", 4}, {"stamp", 5}, {"angle_min", -1.5},
                                                            {"angle_max", 1.5}, {"angle_increment", 1.5},
                                                            {"time_increment", 0.25}, {"scan_time", 0.1},
                                                            {"range_min", 0.05}, {"range_max", 30},
                                                            {"frame_id", "laser"}});
         }),
         {"scan 4 5 -1.5 1.5 1.5 0.25 0.1 0.05 30 laser [1 2 3] []"}, "4 5 -1.5 1.5 1.5 0.25 0.1 0.05 30 laser [1 2 3] []"},
        {"LaserRangeFinder without parameters", make<LaserRangeFinderProbe>(), "scan0",
         call([](Server& s) { return s.set_scan0({1}, {7}, QVariantMap()); }),
         {"scan 0 0 0 0 0 0 0 0 0  [1] [7]"}, "0 0 0 0 0 0 0 0 0  [1] [7]"},
        {"SmartDockingVis", make<SmartDockingVisProbe>(), "smartdockingvis",
         publish<tiv_korvella_rpc_json_message_t>("smartdockingvis",
                                                   [](tiv_korvella_rpc_json_message_t& p) {
                                                       // The quotes and braces must come through unchanged,
                                                       // as the expected text repeats them exactly.
                                                       p.jsonData->value = "{\"dock\":1}";
                                                   }),
         {"docking {\"dock\":1}"}, QString()},
    };
}

} // namespace

// QtTest finds the slots by name: initTestCase runs first, cleanupTestCase last, and a slot ending
// in _data feeds the test of the same name. Renaming a test means renaming its data slot too.
class TestDeviceReadings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readingsReachGettersAndCallbacks_data();
    void readingsReachGettersAndCallbacks();
    void theLastDeviceOfAKindUnsubscribes_data();
    void theLastDeviceOfAKindUnsubscribes();
    void cleanupTestCase();

private:
    // Declared before m_com so that it is destroyed after it, in the same order as in
    // cleanupTestCase().
    std::unique_ptr<tivtest::RobotPeer> m_peer;
    std::unique_ptr<RecordingCom> m_com;
};

// The peer must exist first, since its address is what the com object connects to. If a check here
// fails, QtTest runs none of the tests.
void TestDeviceReadings::initTestCase()
{
    m_peer = std::make_unique<tivtest::RobotPeer>();
    m_com = std::make_unique<RecordingCom>(clientName.toLatin1().constData());
    // The probes never choose a com object themselves, so the test counts on this one having the
    // first id.
    QCOMPARE(m_com->id(), ComId(1));
    m_com->setAddress(m_peer->address().toLatin1().constData());
    QVERIFY(m_com->connectToServer(true));
}

// Makes one row per case and passes the index, since a ReadingCase holds functions and would need
// registering as a metatype to be a column.
void TestDeviceReadings::readingsReachGettersAndCallbacks_data()
{
    QTest::addColumn<int>("index");
    const QList<ReadingCase> cases = readingCases();
    for (int i = 0; i < cases.size(); ++i)
        QTest::newRow(cases.at(i).name) << i;
}

void TestDeviceReadings::readingsReachGettersAndCallbacks()
{
    QFETCH(int, index);
    const ReadingCase reading = readingCases().at(index);
    // Must be made before the probe, or the subscription could go by unseen. As it is declared
    // first, it also outlives the probe.
    TopicWatch watch(m_peer->peerServer(), clientName);
    std::unique_ptr<Probe> probe(reading.make());
    // Publishing must wait until the peer knows of the subscription; a message sent earlier could
    // be lost.
    QVERIFY(watch.waitFor("+tiv_korvella_rpc_" + QLatin1String(reading.topic)));

    // Pumps until one round gives exactly the expected list, or until the wait times out. The
    // result is the last round that brought anything, so a failed comparison shows what came
    // instead, or an empty list if nothing did.
    const auto expect = [&](const QStringList& events) {
        QStringList delivered;
        (void)QTest::qWaitFor([&] {
            // Cleared before each round, so callbacks of two rounds are never added together and a
            // delivery counted once cannot satisfy a later call.
            probe->events.clear();
            m_com->processEvents();
            if (!probe->events.isEmpty())
                delivered = probe->events;
            return delivered == events;
        });
        return delivered;
    };
    // The first value has to be confirmed as delivered before the short list is sent. Otherwise
    // the test could not tell a kept value from one that was never set.
    if (reading.before) {
        QVERIFY(reading.before(m_peer->peerServer()));
        QCOMPARE(expect(reading.events), reading.events);
    }

    QVERIFY(reading.publish(m_peer->peerServer()));
    // A permanent topic may first bring back a value of an earlier case: pump until one delivery is this one.
    QCOMPARE(expect(reading.events), reading.events);
    // Read after the matching round, so the getters show the state that this message left behind.
    QCOMPARE(probe->getters(), reading.getters);
}

// Passes the index in the full list, not a count of classes, because the test looks the case up
// there. With several topics per device, as for the charger, the topic of its first case is the
// one watched.
void TestDeviceReadings::theLastDeviceOfAKindUnsubscribes_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("topic");
    // One row per device class: the first case of each.
    QSet<QByteArray> classes;
    const QList<ReadingCase> cases = readingCases();
    for (int i = 0; i < cases.size(); ++i) {
        const QByteArray deviceClass = QByteArray(cases.at(i).name).split(' ').first();
        if (!classes.contains(deviceClass)) {
            classes.insert(deviceClass);
            QTest::newRow(deviceClass.constData()) << i << QString::fromLatin1(cases.at(i).topic);
        }
    }
}

// Devices of one kind share a topic, so the unsubscribe may reach the peer only after both are
// gone. Nothing is published here; the test looks only at the topic changes the peer sees.
void TestDeviceReadings::theLastDeviceOfAKindUnsubscribes()
{
    QFETCH(int, index);
    QFETCH(QString, topic);
    const QString wireName = "tiv_korvella_rpc_" + topic;
    const ReadingCase reading = readingCases().at(index);
    TopicWatch watch(m_peer->peerServer(), clientName);
    {
        // The inner block sets the lifetime: the first probe is deleted by hand and the second at
        // the closing brace, before the wait for the unsubscribe starts.
        std::unique_ptr<Probe> first(reading.make());
        std::unique_ptr<Probe> second(reading.make());
        QVERIFY(watch.waitFor("+" + wireName));
        // One of two leaves the topic on.
        first.reset();
    }
    QVERIFY(watch.waitFor("-" + wireName));
    // The two devices together may cause one unsubscribe; one for each deleted device would give
    // 2.
    QCOMPARE(watch.changes().count("-" + wireName), 1);
}

void TestDeviceReadings::cleanupTestCase()
{
    // The client goes first, while the peer it is connected to still exists.
    m_com.reset();
    m_peer.reset();
}

// Provides a main() with a QCoreApplication, so the test needs no display. The moc file has to be
// included below because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestDeviceReadings)
#include "tst_devicereadings.moc"
