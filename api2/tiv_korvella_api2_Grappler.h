#pragma once

#include "tiv_korvella_api2_Device.h"
#include "tiv_korvella_api2_GrapplerReadings.h"

namespace tiv {
namespace korvella {
namespace api2 {

class GrapplerImpl;

/// A servo arm of up to 16 servos on three power lines: its servo table, readings and stored positions, and
/// the commands that move, power and relax it.
class Grappler : public Device<Grappler, GrapplerImpl>
{
public:
    /// Binds to connection 1.
    Grappler();
    ~Grappler() override;

    /// The servo table.
    GrapplerReadings info() const;
    GrapplerReadings readings() const;

    /// Moves one servo of the stored servo table; false (nothing sent) for an axis beyond it.
    bool setAxis(unsigned int axis, float position, float speed);
    /// Moves servo i to positions[i] at speeds[i]; false (nothing sent) when the counts differ.
    bool setAxes(const float* positions, unsigned int numPositions, const float* speeds, unsigned int numSpeeds);
    /// Lines 0 to 2; false (nothing sent) for others.
    bool setPowerEnabled(unsigned int line, bool enabled);
    void toggleTorque();
    /// Delivers only the pending servo arm data of this connection.
    void processEvents();

    // Raised whenever their topic arrived, changed or not.
    virtual void servoInfoEvent(const GrapplerReadings& info);
    virtual void readingsEvent(const GrapplerReadings& readings);
    virtual void storePositionsEvent(const GrapplerReadings& storePositions);
    /// Once per pump however many toggles arrived.
    virtual void toggleTorqueEvent();
};

extern template class Device<Grappler, GrapplerImpl>;

} // namespace api2
} // namespace korvella
} // namespace tiv
