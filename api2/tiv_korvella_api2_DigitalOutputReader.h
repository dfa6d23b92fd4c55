#pragma once

#include "tiv_korvella_api2_Device.h"

namespace tiv {
namespace korvella {
namespace api2 {

class DigitalOutputReaderImpl;

/// The robot's eight digital outputs as last commanded by any client (the echo of the output commands).
class DigitalOutputReader : public Device<DigitalOutputReader, DigitalOutputReaderImpl>
{
public:
    /// Binds to connection 1.
    DigitalOutputReader();
    explicit DigitalOutputReader(const ComId& id);
    ~DigitalOutputReader() override;

    /// values points at the 8 outputs, each 0 or 1; count is 8.
    virtual void digitalOutputReaderEvent(const unsigned char* values, unsigned int count);
};

extern template class Device<DigitalOutputReader, DigitalOutputReaderImpl>;

} // namespace api2
} // namespace korvella
} // namespace tiv
