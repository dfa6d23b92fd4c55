#pragma once

#include "tiv_korvella_api2_Device.h"

namespace tiv {
namespace korvella {
namespace api2 {

class PowerOutputImpl;

/// A power output driven through the fourth motor channel (motor 3).
class PowerOutput : public Device<PowerOutput, PowerOutputImpl>
{
public:
    /// Binds to connection 1.
    PowerOutput();
    ~PowerOutput() override;

    /// Puts motor 3 in mode "free" and sends value * 2.55 as its set-point (100 gives 255).
    void setValue(float value);
    float current() const;

    /// Raised whenever motor readings arrived.
    virtual void readingsEvent(float current);
};

extern template class Device<PowerOutput, PowerOutputImpl>;

} // namespace api2
} // namespace korvella
} // namespace tiv
