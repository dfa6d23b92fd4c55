/*
 * Keeps the latest angle and turn rate of the gyroscope and reports them to subclasses. A message
 * enters through setGyroscope, which stores it; processGyroscopeEvent later hands the stored pair
 * to gyroscopeEvent.
 */
#include "tiv_korvella_api2_Gyroscope.h"

#include "tiv_korvella_api2_GyroscopeDevice_p.h"

namespace tiv {
namespace korvella {
namespace api2 {

class GyroscopeImpl : public GyroscopeImplBase<Gyroscope, GyroscopeReader>
{
public:
    using DeviceImpl::DeviceImpl;

    // GyroscopeDevice::processEvents passes this member pointer on, so that call pumps gyroscope
    // events alone.
    static constexpr void (WorkerThread::*processKind)() = &WorkerThread::processGyroscopeEvents;

    void processGyroscopeEvent() override { raise(&Gyroscope::gyroscopeEvent); }
    void setGyroscope(float phi, float rate) override { store(phi, rate); }
};

template class Device<Gyroscope, GyroscopeImpl>;
template class GyroscopeDevice<Gyroscope, GyroscopeImpl>;

Gyroscope::Gyroscope()
    : GyroscopeDevice(this)
{
    bindAtConstruction(_comId);
}

Gyroscope::~Gyroscope() = default;

void Gyroscope::gyroscopeEvent(float, float)
{
}

} // namespace api2
} // namespace korvella
} // namespace tiv
