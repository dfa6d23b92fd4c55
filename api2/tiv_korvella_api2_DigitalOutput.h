#pragma once

#include "tiv_korvella_api2_ComObject.h"

#include <memory>

namespace tiv {
namespace korvella {
namespace api2 {

class OutputSwitch;

/// One of the robot's eight digital outputs, switched by command.
class DigitalOutput : public ComObject
{
public:
    /// Output 0 on connection 1.
    DigitalOutput();
    ~DigitalOutput() override;
    DigitalOutput(const DigitalOutput&) = delete;
    DigitalOutput& operator=(const DigitalOutput&) = delete;

    static unsigned int numDigitalOutputs();
    /// 8 or more throws "digital output number out of range".
    void setOutputNumber(unsigned int number);
    void setValue(bool on);
    void setComId(const ComId& id);

private:
    const std::unique_ptr<OutputSwitch> _switch;
};

} // namespace api2
} // namespace korvella
} // namespace tiv
