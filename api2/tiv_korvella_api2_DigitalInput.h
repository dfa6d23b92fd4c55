#pragma once

#include "tiv_korvella_api2_Device.h"

namespace tiv {
namespace korvella {
namespace api2 {

class DigitalInputImpl;

/// One of the robot's eight digital inputs.
class DigitalInput : public Device<DigitalInput, DigitalInputImpl>
{
public:
    /// Input 0 on connection 1.
    DigitalInput();
    ~DigitalInput() override;

    static unsigned int numDigitalInputs();
    /// 8 or more throws "digital input number out of range".
    void setInputNumber(unsigned int number);
    bool value() const;
    /// Delivers only the pending digital inputs of this connection.
    void processEvents();

    /// Raised whenever digital inputs arrived, changed or not.
    virtual void valueChangedEvent(bool value);
};

extern template class Device<DigitalInput, DigitalInputImpl>;

} // namespace api2
} // namespace korvella
} // namespace tiv
