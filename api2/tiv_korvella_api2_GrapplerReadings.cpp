/*
 * Sets up a servo snapshot in which every array entry has a defined value before the first update.
 * numServos may exceed maxServos, so loops over the arrays must stop at the smaller of the two.
 */
#include "tiv_korvella_api2_GrapplerReadings.h"

#include <algorithm>

namespace tiv {
namespace korvella {
namespace api2 {

GrapplerReadings::GrapplerReadings()
    : numServos(0)
    , sequence(0)
    , reservedFlag(false)
{
    std::fill_n(positions, maxServos, 0.0f);
    std::fill_n(speeds, maxServos, 0.0f);
    std::fill_n(reserved, maxServos, -1);
    std::fill_n(channels, maxServos, -1);
    std::fill_n(ids, maxServos, -1);
    std::fill_n(params1, maxServos, 0.0f);
    std::fill_n(params2, maxServos, 0.0f);
}

GrapplerReadings::~GrapplerReadings() = default;

} // namespace api2
} // namespace korvella
} // namespace tiv
