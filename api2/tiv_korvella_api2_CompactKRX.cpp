/*
 * Keeps the latest readings of the arm and passes commands on to its connection's worker. Readings
 * enter through set() and leave either through the callbacks of processReadingsEvent() or through
 * the getters, which copy from the same stored tuple. Commands skip that store, so they do not
 * change what a getter returns.
 */
#include "tiv_korvella_api2_CompactKRX.h"

#include "tiv_korvella_api2_Device_p.h"

namespace tiv {
namespace korvella {
namespace api2 {

namespace {

// Pressure channels a command carries; also the most values a getter writes into the caller's array.
const int channelCount = 8;

} // namespace

class CompactKRXImpl : public DeviceImpl<CompactKRX, CompactKRXReader, QVector<float>, bool, QVector<float>, float>
{
public:
    using DeviceImpl::DeviceImpl;

    void processReadingsEvent() override
    {
        // The guard stays held across all four callbacks, so they describe one set of readings.
        // Being recursive, it lets a callback use this object's getters and commands.
        withLatest([this](const QVector<float>& pressures, bool pressureSensor, const QVector<float>& stringPots,
                          float foilPot) {
            _device->pressuresChangedEvent(pressures.constData(), static_cast<unsigned int>(pressures.size()));
            _device->pressureSensorChangedEvent(pressureSensor);
            _device->stringPotsChangedEvent(stringPots.constData(), static_cast<unsigned int>(stringPots.size()));
            _device->foilPotChangedEvent(foilPot);
        });
    }
    void set(const QVector<float>& pressures, bool pressureSensor, const QVector<float>& stringPots,
             float foilPot) override
    {
        store(pressures, pressureSensor, stringPots, foilPot);
    }

};

template class Device<CompactKRX, CompactKRXImpl>;

CompactKRX::CompactKRX()
    : Device(this)
{
    // _comId is 1 here, set by ComObject. Without such a connection the object stays unbound and
    // commands throw until setComId() succeeds.
    bindAtConstruction(_comId);
}

CompactKRX::~CompactKRX() = default;

// When 5 channels were reported, out[0] to out[4] are written and out[5] to out[7] keep what the
// caller had there.
void CompactKRX::pressures(float* out) const
{
    // The robot decides how many channels it reports; the caller's array holds 8.
    copyOut(std::get<0>(_impl->latest()), out, channelCount);
}

void CompactKRX::stringPots(float* out) const
{
    copyOut(std::get<2>(_impl->latest()), out, channelCount);
}

bool CompactKRX::pressureSensor() const
{
    return std::get<1>(_impl->latest());
}

float CompactKRX::foilPot() const
{
    return std::get<3>(_impl->latest());
}

void CompactKRX::setPressures(const float* pressures)
{
    // Held from the lookup to the send, so setComId() cannot change the id in between;
    // boundWorker() locks it again, which the recursive mutex allows.
    QMutexLocker lock(&_impl->guard());
    boundWorker()->set_ckrx_set_pressure(QVector<float>(pressures, pressures + channelCount));
}

void CompactKRX::setCompressorsEnabled(bool enabled)
{
    QMutexLocker lock(&_impl->guard());
    boundWorker()->set_ckrx_set_compressors_enabled(enabled);
}

void CompactKRX::setWaterDrainValve(bool open)
{
    QMutexLocker lock(&_impl->guard());
    boundWorker()->set_ckrx_set_water_drain_valve(open);
}

void CompactKRX::setGripperValve1(bool open)
{
    QMutexLocker lock(&_impl->guard());
    boundWorker()->set_ckrx_set_gripper_valve1(open);
}

void CompactKRX::setGripperValve2(bool open)
{
    QMutexLocker lock(&_impl->guard());
    boundWorker()->set_ckrx_set_gripper_valve2(open);
}

void CompactKRX::pressuresChangedEvent(const float*, unsigned int)
{
}

void CompactKRX::pressureSensorChangedEvent(bool)
{
}

void CompactKRX::stringPotsChangedEvent(const float*, unsigned int)
{
}

void CompactKRX::foilPotChangedEvent(float)
{
}

} // namespace api2
} // namespace korvella
} // namespace tiv
