#pragma once

#include "tiv_korvella_api2_Device.h"

namespace tiv {
namespace korvella {
namespace api2 {

class SmartDockingVisImpl;

/// The robot's docking visualisation, one JSON document on the topic "smartdockingvis".
class SmartDockingVis : public Device<SmartDockingVis, SmartDockingVisImpl>
{
public:
    /// Binds to connection 1.
    SmartDockingVis();
    explicit SmartDockingVis(const ComId& id);
    ~SmartDockingVis() override;

    /// The latest document; the pointer is valid during the call only.
    virtual void smartdockingvisEvent(const char* data, unsigned int dataSize);
};

extern template class Device<SmartDockingVis, SmartDockingVisImpl>;

} // namespace api2
} // namespace korvella
} // namespace tiv
