#pragma once

#include "tiv_korvella_api2_Device.h"

namespace tiv {
namespace korvella {
namespace api2 {

class DigitalInputArrayImpl;

/// The robot's eight digital inputs at once, each as 1 or 0.
class DigitalInputArray : public Device<DigitalInputArray, DigitalInputArrayImpl>
{
public:
    /// Binds to connection 1.
    DigitalInputArray();
    ~DigitalInputArray() override;

    static unsigned int numDigitalInputs();
    /// Copies at most 8 values, never more than arrived; the caller provides room for 8.
    void values(int* out) const;
    /// Delivers only the pending digital inputs of this connection.
    void processEvents();

    /// Raised whenever digital inputs arrived, with the list as the robot sent it.
    virtual void valuesChangedEvent(const int* values, unsigned int size);
};

extern template class Device<DigitalInputArray, DigitalInputArrayImpl>;

} // namespace api2
} // namespace korvella
} // namespace tiv
