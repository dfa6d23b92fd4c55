#pragma once

#include "tiv_korvella_api2_Device.h"

namespace tiv {
namespace korvella {
namespace api2 {

class PoseImpl;

/// The robot's pose as its localisation reports it: x and y in metres, phi in radians, with the localisation's
/// error estimates in the same units and the message's sequence number.
class Pose : public Device<Pose, PoseImpl>
{
public:
    /// Binds to connection 1.
    Pose();
    explicit Pose(const ComId& id);
    ~Pose() override;

    /// The latest pose; x, y and phi must not be null, a null pointer for the others skips that value.
    void readings(double* x, double* y, double* phi, double* errx, double* erry, double* errphi,
                  unsigned int* sequence) const;

    /// Raised by a pump of the connection with the latest pose.
    virtual void readingsEvent(double x, double y, double phi, double errx, double erry, double errphi,
                               unsigned int sequence);
};

extern template class Device<Pose, PoseImpl>;

} // namespace api2
} // namespace korvella
} // namespace tiv
