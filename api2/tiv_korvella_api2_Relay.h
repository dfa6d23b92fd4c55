#pragma once

#include "tiv_korvella_api2_ComObject.h"

#include <memory>

namespace tiv {
namespace korvella {
namespace api2 {

class OutputSwitch;

/// One of the robot's two relays, switched by command.
class Relay : public ComObject
{
public:
    /// Output 0 on connection 1.
    Relay();
    ~Relay() override;
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    static unsigned int numRelays();
    /// 2 or more throws "relay number out of range".
    void setRelayNumber(unsigned int number);
    void setValue(bool on);
    void setComId(const ComId& id);

private:
    const std::unique_ptr<OutputSwitch> _switch;
};

} // namespace api2
} // namespace korvella
} // namespace tiv
