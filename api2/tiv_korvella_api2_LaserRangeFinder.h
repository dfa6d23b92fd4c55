#pragma once

#include "tiv_korvella_api2_Device.h"
#include "tiv_korvella_api2_LaserRangeFinderReadings.h"

namespace tiv {
namespace korvella {
namespace api2 {

class LaserRangeFinderImpl;

/// One of the robot's laser scanners (0 to 3): its latest scan.
class LaserRangeFinder : public Device<LaserRangeFinder, LaserRangeFinderImpl>
{
public:
    /// Scanner 0 on connection 1.
    LaserRangeFinder();
    /// Scanner 0 on id.
    explicit LaserRangeFinder(const ComId& id);
    ~LaserRangeFinder() override;

    static int numLaserRangeFinders();
    /// A negative number gives -1 (no scanner); 4 or more throws "rangefinder number out of range". A new
    /// number starts with empty readings, reported at once.
    void setLaserRangeFinderNumber(int n);
    int laserRangeFinderNumber() const;

    LaserRangeFinderReadings readings() const;

    /// The latest scan; valid during the call only.
    virtual void scanEvent(const LaserRangeFinderReadings& scan);
};

extern template class Device<LaserRangeFinder, LaserRangeFinderImpl>;

} // namespace api2
} // namespace korvella
} // namespace tiv
