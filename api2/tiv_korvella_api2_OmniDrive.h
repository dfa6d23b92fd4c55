#pragma once

#include "tiv_korvella_api2_Device.h"

namespace tiv {
namespace korvella {
namespace api2 {

class OmniDriveImpl;

/// The robot's omnidirectional drive: velocity commands, and the drive layout the robot publishes among its
/// parameters.
class OmniDrive : public Device<OmniDrive, OmniDriveImpl>
{
public:
    /// Binds to connection 1.
    OmniDrive();
    explicit OmniDrive(const ComId& id);
    ~OmniDrive() override;

    void setVelocity(float vx, float vy, float omega);
    /// All five pointers must be valid.
    void getDriveLayout(double* rb, double* rw, double* fctrl, double* gear, double* mer);

    /// Raised whenever a parameter message arrived, changed or not.
    virtual void driveLayoutChangedEvent(double rb, double rw, double fctrl, double gear, double mer);
};

extern template class Device<OmniDrive, OmniDriveImpl>;

} // namespace api2
} // namespace korvella
} // namespace tiv
