#pragma once

#include "tiv_korvella_api2_Device.h"

namespace tiv {
namespace korvella {
namespace api2 {

class OdometryImpl;

/// The robot's dead-reckoning pose and velocity, and the command that resets it.
class Odometry : public Device<Odometry, OdometryImpl>
{
public:
    /// Binds to connection 1.
    Odometry();
    ~Odometry() override;

    /// x, y and phi must not be null; a null sequence is skipped.
    void readings(double* x, double* y, double* phi, unsigned int* sequence) const;
    /// Resets the odometry to (x, y, phi). A timeout of 0 returns true at once; otherwise waits (ms; negative:
    /// without limit) until the robot's odometry restarts and tells whether it did. Never call it with a
    /// timeout from a callback of the same connection.
    bool set(double x, double y, double phi, int timeout);

    /// Raised whenever odometry arrived, changed or not.
    virtual void readingsEvent(double x, double y, double phi, float vx, float vy, float omega,
                               unsigned int sequence);
    /// Not raised by the library; for subclasses.
    virtual void mapFrameCoordinatesEvent(double x, double y, double phi);
    /// Not raised by the library; for subclasses.
    virtual void mapImagePixelCoordinatesEvent(int x, int y, double phi);
};

extern template class Device<Odometry, OdometryImpl>;

} // namespace api2
} // namespace korvella
} // namespace tiv
