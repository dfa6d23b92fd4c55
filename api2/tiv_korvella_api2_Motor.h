#pragma once

#include "tiv_korvella_api2_Device.h"

namespace tiv {
namespace korvella {
namespace api2 {

class MotorImpl;

/// One of the robot's three drive motors (0 to 2): its readings and its commands, with a brake that holds
/// the set-point at 0.
class Motor : public Device<Motor, MotorImpl>
{
public:
    /// Motor 0 on connection 1.
    Motor();
    ~Motor() override;

    static unsigned int numMotors();
    /// 3 or more throws "Invalid motor number".
    void setMotorNumber(unsigned int motor);
    /// Sends nothing while the brake is on.
    void setSpeedSetPoint(float speed);
    void resetPosition(int position);
    /// Braking sends a set-point of 0 first; releasing sends nothing.
    void setBrake(bool brake);
    void setPID(float kp, float ki, float kd);

    float actualVelocity() const;
    int actualPosition() const;
    float motorCurrent() const;

    /// Raised whenever motor readings arrived, changed or not.
    virtual void motorReadingsChanged(float velocity, int position, float current);
};

extern template class Device<Motor, MotorImpl>;

} // namespace api2
} // namespace korvella
} // namespace tiv
