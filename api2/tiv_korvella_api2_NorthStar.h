#pragma once

#include "tiv_korvella_api2_Device.h"
#include "tiv_korvella_api2_NorthStarReadings.h"

namespace tiv {
namespace korvella {
namespace api2 {

class NorthStarImpl;

/// The ceiling-spot localisation sensor: its readings, and its two settings (room id, ceiling calibration),
/// which are always sent together.
class NorthStar : public Device<NorthStar, NorthStarImpl>
{
public:
    /// Binds to connection 1; room 0, calibration 2.8.
    NorthStar();
    ~NorthStar() override;

    NorthStarReadings readings() const;
    /// Sends roomId with the stored calibration.
    void setRoomId(unsigned int roomId);
    /// Sends the stored room id with ceilingCal.
    void setCeilingCal(float ceilingCal);

    /// Raised whenever a reading arrived, changed or not.
    virtual void readingsEvent(const NorthStarReadings& readings);
};

extern template class Device<NorthStar, NorthStarImpl>;

} // namespace api2
} // namespace korvella
} // namespace tiv
