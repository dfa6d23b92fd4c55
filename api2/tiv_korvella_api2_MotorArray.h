#pragma once

#include "tiv_korvella_api2_Device.h"

namespace tiv {
namespace korvella {
namespace api2 {

class MotorArrayImpl;

/// The robot's three drive motors at once: their readings and one set-point command for all of them.
class MotorArray : public Device<MotorArray, MotorArrayImpl>
{
public:
    /// Binds to connection 1.
    MotorArray();
    ~MotorArray() override;

    static unsigned int numMotors();
    /// Sizes 1 to 3 send the given speeds and 0 for the rest; any other size sends three zeros.
    void setSpeedSetPoints(const float* speeds, unsigned int size);
    // Copy the latest list, at most numMotors() entries; the caller provides room for three.
    void actualVelocities(float* out) const;
    void actualPositions(int* out) const;
    void motorCurrents(float* out) const;

    // Raised whenever motor readings arrived, with the lists as the robot sent them.
    virtual void velocitiesChangedEvent(const float* velocities, unsigned int size);
    virtual void positionsChangedEvent(const int* positions, unsigned int size);
    virtual void currentsChangedEvent(const float* currents, unsigned int size);
};

extern template class Device<MotorArray, MotorArrayImpl>;

} // namespace api2
} // namespace korvella
} // namespace tiv
