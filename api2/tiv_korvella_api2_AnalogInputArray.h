#pragma once

#include "tiv_korvella_api2_Device.h"

namespace tiv {
namespace korvella {
namespace api2 {

class AnalogInputArrayImpl;

/// The robot's eight analog inputs at once.
class AnalogInputArray : public Device<AnalogInputArray, AnalogInputArrayImpl>
{
public:
    /// Binds to connection 1.
    AnalogInputArray();
    ~AnalogInputArray() override;

    static unsigned int numAnalogInputs();
    /// Copies at most 8 values, never more than arrived; the caller provides room for 8.
    void values(float* out) const;
    /// Delivers only the pending analog inputs of this connection.
    void processEvents();

    /// Raised whenever analog inputs arrived, with the list as the robot sent it.
    virtual void valuesChangedEvent(const float* values, unsigned int size);
};

extern template class Device<AnalogInputArray, AnalogInputArrayImpl>;

} // namespace api2
} // namespace korvella
} // namespace tiv
