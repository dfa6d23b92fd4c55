/*
 * Keeps three records of a servo arm (servo table, readings and stored positions) and sends the
 * commands that move, power and relax it. Received lists fill the records under the guard; the
 * events and getters hand them out under the same guard. The servo table also feeds other paths:
 * its parameters are copied into the readings, and setAxis builds its command from it, so a table
 * must have arrived before setAxis can succeed.
 */
#include "tiv_korvella_api2_Grappler.h"

#include "tiv_korvella_api2_Device_p.h"

namespace tiv {
namespace korvella {
namespace api2 {

namespace {

using ServoInfo = tiv::korvella::rpc::GrapplerServoInfo;
using ServoList = QVector<ServoInfo>;

const unsigned int powerLines = 3;

/// Sets numServos and runs copy(index, entry) for the first 16 entries at most; later array entries keep
/// their values.
template<typename Copy>
void fillFrom(GrapplerReadings& record, const ServoList& list, Copy copy)
{
    // This is the full list size, not the number of entries copied: a list of 20 gives 20 here but
    // fills only entries 0 to 15, so loops over the arrays must also stop at maxServos.
    record.numServos = list.size();
    const int count = qMin(list.size(), GrapplerReadings::maxServos);
    for (int i = 0; i < count; ++i)
        copy(i, list.at(i));
}

} // namespace

class GrapplerImpl : public DeviceImpl<Grappler, GrapplerReader>
{
public:
    using DeviceImpl::DeviceImpl;

    void processGrapplerStorePositionsEvent() override
    {
        QMutexLocker lock(&_guard);
        _device->storePositionsEvent(storePositions);
    }
    void processGrapplerReadingsEvent() override
    {
        QMutexLocker lock(&_guard);
        _device->readingsEvent(readings);
    }
    void processGrapplerServosEvent() override
    {
        QMutexLocker lock(&_guard);
        _device->servoInfoEvent(servoInfo);
    }
    void processGrapplerToggleTorqueEvent() override
    {
        QMutexLocker lock(&_guard);
        // Unlike the three data events, this one is raised only if a toggle was stored since the
        // last report.
        if (!torqueToggled)
            return;
        torqueToggled = false;
        _device->toggleTorqueEvent();
    }

    void setGrapplerStorePositions(const ServoList& list) override
    {
        QMutexLocker lock(&_guard);
        fillFrom(storePositions, list, [this](int i, const ServoInfo& entry) {
            storePositions.positions[i] = entry.value1;
            storePositions.channels[i] = entry.number1;
            storePositions.ids[i] = entry.number2;
        });
        // Stored positions draw their number from the counter of the readings. With the readings
        // at 4, this record gets 5 and the next readings get 6; readings() shows the 5 too,
        // although its other data did not change.
        storePositions.sequence = ++readings.sequence;
    }
    void setGrapplerReadings(const ServoList& list) override
    {
        QMutexLocker lock(&_guard);
        fillFrom(readings, list, [this](int i, const ServoInfo& entry) {
            readings.positions[i] = entry.value1;
            readings.speeds[i] = entry.value2;
            readings.channels[i] = entry.number1;
            readings.ids[i] = entry.number2;
            // The parameters come from the last servo table, matched by index and not by id. A
            // newer table therefore shows up in the readings only with the next readings list.
            readings.params1[i] = servoInfo.params1[i];
            readings.params2[i] = servoInfo.params2[i];
        });
        ++readings.sequence;
    }
    void setGrapplerServos(const ServoList& list) override
    {
        QMutexLocker lock(&_guard);
        fillFrom(servoInfo, list, [this](int i, const ServoInfo& entry) {
            servoInfo.channels[i] = entry.number1;
            servoInfo.ids[i] = entry.number2;
            servoInfo.params1[i] = entry.value3;
            servoInfo.params2[i] = entry.value4;
        });
        ++servoInfo.sequence;
        // Kept whole, also beyond 16 entries, because setAxis sends back a complete entry and
        // servoInfo holds only some of its fields.
        servoTable = list;
    }
    void setGrapplerToggleTorque() override
    {
        QMutexLocker lock(&_guard);
        torqueToggled = true;
    }

    GrapplerReadings servoInfo;
    GrapplerReadings readings;
    GrapplerReadings storePositions;
    bool torqueToggled = false;
    ServoList servoTable;
};

template class Device<Grappler, GrapplerImpl>;

Grappler::Grappler()
    : Device(this)
{
    bindAtConstruction(_comId);
}

Grappler::~Grappler() = default;

GrapplerReadings Grappler::info() const
{
    QMutexLocker lock(&_impl->guard());
    return _impl->servoInfo;
}

GrapplerReadings Grappler::readings() const
{
    QMutexLocker lock(&_impl->guard());
    return _impl->readings;
}

bool Grappler::setAxis(unsigned int axis, float position, float speed)
{
    QMutexLocker lock(&_impl->guard());
    if (axis >= static_cast<unsigned int>(_impl->servoTable.size()))
        return false;
    // Works on a copy: the entry keeps its channel, id and other fields, only position and speed
    // are replaced, and the stored table stays as received.
    ServoInfo entry = _impl->servoTable.at(static_cast<int>(axis));
    entry.value1 = position;
    entry.value2 = speed;
    boundWorker()->set_grappler_set_positions(ServoList{entry});
    return true;
}

bool Grappler::setAxes(const float* positions, unsigned int numPositions, const float* speeds, unsigned int numSpeeds)
{
    QMutexLocker lock(&_impl->guard());
    // Two counts of 0 are equal, so an empty command is sent and the result is true.
    if (numPositions != numSpeeds)
        return false;
    ServoList targets;
    targets.reserve(static_cast<int>(numPositions));
    for (unsigned int i = 0; i < numPositions; ++i) {
        ServoInfo entry;
        // Nothing is looked up in servoTable here: each entry gets channel 0 and id -1, so only
        // its place in the list tells which servo is meant.
        entry.flag = true;
        entry.number1 = 0;
        entry.number2 = -1;
        entry.value1 = positions[i];
        entry.value2 = speeds[i];
        targets.append(entry);
    }
    boundWorker()->set_grappler_set_positions(targets);
    return true;
}

bool Grappler::setPowerEnabled(unsigned int line, bool enabled)
{
    // The line is unsigned, so a negative argument turns into a large number and is refused as
    // well.
    if (line >= powerLines)
        return false;
    boundWorker()->set_grappler_set_power(static_cast<int>(line), enabled);
    return true;
}

void Grappler::toggleTorque()
{
    // Only sends the command; torqueToggled is set when a toggle is received, not here.
    boundWorker()->set_grappler_toggle_torque();
}

void Grappler::processEvents()
{
    processOwnKind(&WorkerThread::processGrapplerEvents);
}

void Grappler::servoInfoEvent(const GrapplerReadings&)
{
}

void Grappler::readingsEvent(const GrapplerReadings&)
{
}

void Grappler::storePositionsEvent(const GrapplerReadings&)
{
}

void Grappler::toggleTorqueEvent()
{
}

} // namespace api2
} // namespace korvella
} // namespace tiv
