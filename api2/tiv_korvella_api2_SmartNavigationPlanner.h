#pragma once

#include "tiv_korvella_api2_Device.h"

namespace tiv {
namespace korvella {
namespace api2 {

class SmartNavigationPlannerImpl;

/// The robot's navigation planner: its plans (JSON-with-data topic 32), its answers to requests (topic 0)
/// and its cost maps (topic 36); requests go out on topic 48.
class SmartNavigationPlanner : public Device<SmartNavigationPlanner, SmartNavigationPlannerImpl>
{
public:
    /// Binds to connection 1.
    SmartNavigationPlanner();
    explicit SmartNavigationPlanner(const ComId& id);
    ~SmartNavigationPlanner() override;

    /// Sends the JSON with an empty data part on topic 48; the bytes are copied before the call returns.
    void sendRequest(const char* jsonData, unsigned int jsonDataSize);

    // The latest document of each topic; the pointers are valid during the call only.
    virtual void smartNavigationPlannerEvent(const char* jsonData, unsigned int jsonDataSize, const char* data,
                                             unsigned int dataSize);
    virtual void smartNavigationPlanner_responseEvent(const char* jsonData, unsigned int jsonDataSize,
                                                      const char* data, unsigned int dataSize);
    virtual void smartNavigationCostMapEvent(const char* jsonData, unsigned int jsonDataSize, const char* data,
                                             unsigned int dataSize);
};

extern template class Device<SmartNavigationPlanner, SmartNavigationPlannerImpl>;

} // namespace api2
} // namespace korvella
} // namespace tiv
