/*
 * Runs the external gyroscope as a channel separate from Gyroscope, with its own stored pair,
 * event and pump. setGyroscopeExt stores a message and processGyroscopeExtEvent raises it.
 */
#include "tiv_korvella_api2_GyroscopeExt.h"

#include "tiv_korvella_api2_GyroscopeDevice_p.h"

namespace tiv {
namespace korvella {
namespace api2 {

class GyroscopeExtImpl : public GyroscopeImplBase<GyroscopeExt, GyroscopeExtReader>
{
public:
    using DeviceImpl::DeviceImpl;

    static constexpr void (WorkerThread::*processKind)() = &WorkerThread::processGyroscopeExtEvents;

    void processGyroscopeExtEvent() override { raise(&GyroscopeExt::gyroscopeExtEvent); }
    void setGyroscopeExt(float phi, float rate) override { store(phi, rate); }
};

// The member templates are defined in the private header, so they are instantiated here, after the
// Impl class they use is complete.
template class Device<GyroscopeExt, GyroscopeExtImpl>;
template class GyroscopeDevice<GyroscopeExt, GyroscopeExtImpl>;

GyroscopeExt::GyroscopeExt()
    : GyroscopeDevice(this)
{
    bindAtConstruction(_comId);
}

GyroscopeExt::~GyroscopeExt() = default;

void GyroscopeExt::gyroscopeExtEvent(float, float)
{
}

} // namespace api2
} // namespace korvella
} // namespace tiv
