#pragma once

#include "tiv_korvella_api2_Device.h"

namespace tiv {
namespace korvella {
namespace api2 {

class DistanceSensorArrayImpl;

/// The robot's nine distance sensors at once: voltages, distances and their directions on the robot.
class DistanceSensorArray : public Device<DistanceSensorArray, DistanceSensorArrayImpl>
{
public:
    /// Binds to connection 1.
    DistanceSensorArray();
    ~DistanceSensorArray() override;

    static unsigned int numDistanceSensors();
    // Copy at most 9 values, never more than the list holds; the caller provides room for nine.
    void voltages(float* out) const;
    /// Metres, computed from the latest voltages.
    void distances(float* out) const;
    /// Radians, always nine.
    void headings(float* out) const;
    /// Delivers only the pending distance sensor values of this connection.
    void processEvents();

    /// Raised whenever sensor values arrived: the voltages first, then their distances.
    virtual void voltagesChangedEvent(const float* voltages, unsigned int size);
    virtual void distancesChangedEvent(const float* distances, unsigned int size);
};

extern template class Device<DistanceSensorArray, DistanceSensorArrayImpl>;

} // namespace api2
} // namespace korvella
} // namespace tiv
