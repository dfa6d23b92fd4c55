#pragma once

#include "tiv_korvella_api2_Device.h"

namespace tiv {
namespace korvella {
namespace api2 {

class ElectricalGripperImpl;

/// An electric gripper on the fourth motor channel (motor 3); its state is 1 when opened, 2 when closed.
class ElectricalGripper : public Device<ElectricalGripper, ElectricalGripperImpl>
{
public:
    /// Binds to connection 1.
    ElectricalGripper();
    ~ElectricalGripper() override;

    void open();
    void close();
    bool isOpened() const;
    bool isClosed() const;

    /// Raised whenever a gripper state arrived.
    virtual void stateChangedEvent(int state);
};

extern template class Device<ElectricalGripper, ElectricalGripperImpl>;

} // namespace api2
} // namespace korvella
} // namespace tiv
