#pragma once

#include "tiv_korvella_api2_GyroscopeDevice.h"

namespace tiv {
namespace korvella {
namespace api2 {

class GyroscopeExtImpl;

/// The robot's external gyroscope: its angle and turn rate.
class GyroscopeExt : public GyroscopeDevice<GyroscopeExt, GyroscopeExtImpl>
{
public:
    /// Binds to connection 1.
    GyroscopeExt();
    ~GyroscopeExt() override;

    /// Raised whenever a value arrived, changed or not.
    virtual void gyroscopeExtEvent(float angle, float rate);
};

extern template class Device<GyroscopeExt, GyroscopeExtImpl>;
extern template class GyroscopeDevice<GyroscopeExt, GyroscopeExtImpl>;

} // namespace api2
} // namespace korvella
} // namespace tiv
