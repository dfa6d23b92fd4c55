#pragma once

#include "tiv_korvella_api2_ComObject.h"

namespace tiv {
namespace korvella {
namespace api2 {

/// The robot's eight digital outputs, switched together by one command.
class DigitalOutputArray : public ComObject
{
public:
    /// Binds to connection 1.
    DigitalOutputArray();
    ~DigitalOutputArray() override;

    static unsigned int numDigitalOutputs();
    /// Sends size states, entry i on exactly when values[i] > 0; the size is not checked against the count.
    void setValues(const int* values, unsigned int size);
    void setComId(const ComId& id);
};

} // namespace api2
} // namespace korvella
} // namespace tiv
