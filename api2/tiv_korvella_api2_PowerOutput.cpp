/*
 * Uses motor channel 3 as a plain output: setValue sends a mode and a scaled set-point to the
 * worker, and arriving motor readings are reduced to that channel's current.
 */
#include "tiv_korvella_api2_PowerOutput.h"

#include "tiv_korvella_api2_Device_p.h"

namespace tiv {
namespace korvella {
namespace api2 {

/// PowerOutput's reader: motor 3's current.
class PowerOutputImpl : public DeviceImpl<PowerOutput, MotorReader, float>
{
public:
    using DeviceImpl::DeviceImpl;

    void processMotorEvent() override { raise(&PowerOutput::readingsEvent); }
    void setMotorReadings(const QVector<float>&, const QVector<int>&, const QVector<float>& currents, float) override
    {
        // Updates the stored float in place; index 3 selects the fourth entry of the currents.
        withLatest([&](float& current) { takeEntry(currents, 3, current); });
    }
};

template class Device<PowerOutput, PowerOutputImpl>;

PowerOutput::PowerOutput()
    : Device(this)
{
    bindAtConstruction(_comId);
}

PowerOutput::~PowerOutput() = default;

void PowerOutput::setValue(float value)
{
    // Held over both commands, so two threads calling setValue on this object cannot interleave
    // mode and set-point.
    QMutexLocker lock(&_impl->guard());
    WorkerThread* const worker = boundWorker();
    worker->set_set_motor3_mode(QStringLiteral("free"));
    // A value of 40 gives 102; no limit is applied here.
    worker->set_motor3_setpoint(value * 2.55f);
}

float PowerOutput::current() const
{
    return std::get<0>(_impl->latest());
}

void PowerOutput::readingsEvent(float)
{
}

} // namespace api2
} // namespace korvella
} // namespace tiv
