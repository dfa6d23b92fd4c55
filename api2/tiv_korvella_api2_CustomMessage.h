#pragma once

#include "tiv_korvella_api2_Device.h"

namespace tiv {
namespace korvella {
namespace api2 {

class CustomMessageImpl;

/// Free-form messages between a program and the robot: an id and bytes each way.
class CustomMessage : public Device<CustomMessage, CustomMessageImpl>
{
public:
    /// Binds to connection 1.
    CustomMessage();
    ~CustomMessage() override;

    /// Sends id with a copy of the size bytes at data.
    void setCustomMessage(unsigned int id, const char* data, unsigned int size);
    /// Delivers only the pending custom message of this connection.
    void processEvents();

    /// The latest message; the pointer is valid during the call only.
    virtual void customMessageEvent(unsigned int id, const char* data, unsigned int size);
};

extern template class Device<CustomMessage, CustomMessageImpl>;

} // namespace api2
} // namespace korvella
} // namespace tiv
