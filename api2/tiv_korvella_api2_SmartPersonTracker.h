#pragma once

#include "tiv_korvella_api2_Device.h"

namespace tiv {
namespace korvella {
namespace api2 {

class SmartPersonTrackerImpl;

/// The persons the robot tracks, as a JSON document with a data part (JSON-with-data topic 2).
class SmartPersonTracker : public Device<SmartPersonTracker, SmartPersonTrackerImpl>
{
public:
    /// Binds to connection 1.
    SmartPersonTracker();
    explicit SmartPersonTracker(const ComId& id);
    ~SmartPersonTracker() override;

    /// The latest document; the pointers are valid during the call only.
    virtual void smartPersonTrackerEvent(const char* jsonData, unsigned int jsonDataSize, const char* data,
                                         unsigned int dataSize);
};

extern template class Device<SmartPersonTracker, SmartPersonTrackerImpl>;

} // namespace api2
} // namespace korvella
} // namespace tiv
