#pragma once

#include "tiv_korvella_api2_Device.h"

namespace tiv {
namespace korvella {
namespace api2 {

class DistanceSensorImpl;

/// One of the robot's nine distance sensors: its voltage, and the distance the calibration gives for it.
class DistanceSensor : public Device<DistanceSensor, DistanceSensorImpl>
{
public:
    /// Sensor 0 on connection 1.
    DistanceSensor();
    ~DistanceSensor() override;

    static unsigned int numDistanceSensors();
    /// 9 or more throws "distance sensor number out of range".
    void setSensorNumber(unsigned int number);
    float voltage() const;
    /// Metres.
    float distance() const;
    /// Radians; the angle grows with the sensor number.
    float heading() const;
    /// Delivers only the pending distance sensor values of this connection.
    void processEvents();

    /// Raised whenever sensor values arrived: the voltage first, then its distance.
    virtual void voltageChangedEvent(float voltage);
    virtual void distanceChangedEvent(float distance);
};

extern template class Device<DistanceSensor, DistanceSensorImpl>;

} // namespace api2
} // namespace korvella
} // namespace tiv
