#pragma once

#include "tiv_korvella_api2_Device.h"

namespace tiv {
namespace korvella {
namespace api2 {

class AnalogInputImpl;

/// One of the robot's eight analog inputs.
class AnalogInput : public Device<AnalogInput, AnalogInputImpl>
{
public:
    /// Input 0 on connection 1.
    AnalogInput();
    ~AnalogInput() override;

    static unsigned int numAnalogInputs();
    /// 8 or more throws "Invalid input number".
    void setInputNumber(unsigned int number);
    float value() const;
    /// Delivers only the pending analog inputs of this connection; throws "Invalid comID" without one.
    void processEvents();

    /// Raised whenever analog inputs arrived, changed or not.
    virtual void valueChangedEvent(float value);
};

extern template class Device<AnalogInput, AnalogInputImpl>;

} // namespace api2
} // namespace korvella
} // namespace tiv
