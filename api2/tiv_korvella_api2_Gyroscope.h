#pragma once

#include "tiv_korvella_api2_GyroscopeDevice.h"

namespace tiv {
namespace korvella {
namespace api2 {

class GyroscopeImpl;

/// The robot's gyroscope: its angle and turn rate.
class Gyroscope : public GyroscopeDevice<Gyroscope, GyroscopeImpl>
{
public:
    /// Binds to connection 1.
    Gyroscope();
    ~Gyroscope() override;

    /// Raised whenever a value arrived, changed or not.
    virtual void gyroscopeEvent(float angle, float rate);
};

extern template class Device<Gyroscope, GyroscopeImpl>;
extern template class GyroscopeDevice<Gyroscope, GyroscopeImpl>;

} // namespace api2
} // namespace korvella
} // namespace tiv
