#pragma once

namespace tiv {
namespace korvella {
namespace api2 {

/// The state of up to 16 servos of the servo arm, one array entry per servo in the order the robot lists them.
class GrapplerReadings
{
public:
    GrapplerReadings();
    virtual ~GrapplerReadings();

    static constexpr int maxServos = 16;

    float positions[maxServos];
    float speeds[maxServos];
    /// Never written by the library.
    int reserved[maxServos];
    int channels[maxServos];
    int ids[maxServos];
    float params1[maxServos];
    float params2[maxServos];
    /// The number of entries the robot sent (may exceed maxServos).
    int numServos;
    /// Update counter.
    int sequence;
    /// Never written by the library.
    bool reservedFlag;
};

} // namespace api2
} // namespace korvella
} // namespace tiv
