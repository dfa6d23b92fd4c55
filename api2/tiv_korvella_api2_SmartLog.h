#pragma once

#include "tiv_korvella_api2_Device.h"

namespace tiv {
namespace korvella {
namespace api2 {

class SmartLogImpl;

/// The robot's log service: requests go out on JSON-with-data topic 3, its answers arrive on topic 4.
class SmartLog : public Device<SmartLog, SmartLogImpl>
{
public:
    /// Binds to connection 1.
    SmartLog();
    explicit SmartLog(const ComId& id);
    ~SmartLog() override;

    /// Sends the JSON with an empty data part on topic 3; the bytes are copied before the call returns.
    void sendRequest(const char* jsonData, unsigned int jsonDataSize);

    /// The latest document; the pointers are valid during the call only.
    virtual void smartLogEvent(const char* jsonData, unsigned int jsonDataSize, const char* data,
                               unsigned int dataSize);
};

extern template class Device<SmartLog, SmartLogImpl>;

} // namespace api2
} // namespace korvella
} // namespace tiv
