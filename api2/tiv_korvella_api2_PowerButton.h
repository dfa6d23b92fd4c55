#pragma once

#include "tiv_korvella_api2_Device.h"

namespace tiv {
namespace korvella {
namespace api2 {

class PowerButtonImpl;

/// The robot's power button.
class PowerButton : public Device<PowerButton, PowerButtonImpl>
{
public:
    /// Binds to connection 1.
    PowerButton();
    ~PowerButton() override;

    bool pressed() const;

    /// Raised whenever a button state arrived, changed or not.
    virtual void pressedChanged(bool pressed);
};

extern template class Device<PowerButton, PowerButtonImpl>;

} // namespace api2
} // namespace korvella
} // namespace tiv
