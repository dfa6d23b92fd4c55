#pragma once

#include "tiv_korvella_api2_Device.h"

namespace tiv {
namespace korvella {
namespace api2 {

class PowerManagementImpl;

/// The robot's battery: voltage, current, external power, chargers and the battery type.
class PowerManagement : public Device<PowerManagement, PowerManagementImpl>
{
public:
    /// Binds to connection 1.
    PowerManagement();
    explicit PowerManagement(const ComId& id);
    ~PowerManagement() override;

    float current() const;
    float voltage() const;
    bool ext_power() const;
    int num_chargers() const;
    /// "Pb" until the first message; valid until the next call or callback.
    const char* batteryType() const;
    bool batteryLow() const;
    int batteryLowShutdownCounter() const;

    /// Delivers only the pending battery data of this connection.
    void processEvents();

    virtual void readingsEvent(float battery_voltage, float system_current, bool ext_power, int num_chargers,
                               const char* batteryType, bool batteryLow, int batteryLowShutdownCounter);
};

extern template class Device<PowerManagement, PowerManagementImpl>;

} // namespace api2
} // namespace korvella
} // namespace tiv
