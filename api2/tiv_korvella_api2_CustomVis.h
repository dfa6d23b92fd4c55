#pragma once

#include "tiv_korvella_api2_Device.h"

namespace tiv {
namespace korvella {
namespace api2 {

class CustomVisImpl;

/// Custom drawings for the map view: received and sent as JSON documents with a data part on JSON-with-data
/// topic 34.
class CustomVis : public Device<CustomVis, CustomVisImpl>
{
public:
    /// Binds to connection 1.
    CustomVis();
    explicit CustomVis(const ComId& id);
    ~CustomVis() override;

    /// Sends both parts as one message on topic 34; the bytes are copied before the call returns.
    void setCustomVisData(const char* jsonData, unsigned int jsonDataSize, const char* data,
                          unsigned int dataSize);

    /// The latest document; the pointers are valid during the call only.
    virtual void customVisEvent(const char* jsonData, unsigned int jsonDataSize, const char* data,
                                unsigned int dataSize);
};

extern template class Device<CustomVis, CustomVisImpl>;

} // namespace api2
} // namespace korvella
} // namespace tiv
