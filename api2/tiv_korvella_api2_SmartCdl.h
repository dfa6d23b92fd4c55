#pragma once

#include "tiv_korvella_api2_Device.h"

namespace tiv {
namespace korvella {
namespace api2 {

class SmartCdlImpl;

/// The corridor of the robot's current path, as a JSON document with a data part (JSON-with-data topic 1).
class SmartCdl : public Device<SmartCdl, SmartCdlImpl>
{
public:
    /// Binds to connection 1.
    SmartCdl();
    explicit SmartCdl(const ComId& id);
    ~SmartCdl() override;

    /// The latest document; the pointers are valid during the call only.
    virtual void smartCdlEvent(const char* jsonData, unsigned int jsonDataSize, const char* data,
                               unsigned int dataSize);
};

extern template class Device<SmartCdl, SmartCdlImpl>;

} // namespace api2
} // namespace korvella
} // namespace tiv
