#pragma once

namespace tiv {
namespace korvella {
namespace api2 {

/// One reading of the ceiling-spot localisation sensor.
struct NorthStarReadings
{
    unsigned int sequenceNumber = 0;
    unsigned int roomId = 0;
    unsigned int numSpotsVisible = 0;
    float posX = 0;
    float posY = 0;
    float posTheta = 0;
    unsigned int magSpot0 = 0;
    unsigned int magSpot1 = 0;
};

} // namespace api2
} // namespace korvella
} // namespace tiv
