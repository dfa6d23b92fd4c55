/*
 * Stores the last reported button state, which pressed() returns on request and a pump passes to
 * pressedChanged.
 */
#include "tiv_korvella_api2_PowerButton.h"

#include "tiv_korvella_api2_Device_p.h"

namespace tiv {
namespace korvella {
namespace api2 {

class PowerButtonImpl : public DeviceImpl<PowerButton, PowerButtonReader, bool>
{
public:
    using DeviceImpl::DeviceImpl;

    void processPowerButtonEvent() override { raise(&PowerButton::pressedChanged); }
    // Stores without comparing to the old state, so a repeated value is treated like a new one.
    void setPowerButton(bool pressed) override { store(pressed); }
};

template class Device<PowerButton, PowerButtonImpl>;

PowerButton::PowerButton()
    : Device(this)
{
    bindAtConstruction(_comId);
}

PowerButton::~PowerButton() = default;

bool PowerButton::pressed() const
{
    // The stored values form a tuple even for a single bool, hence the index 0.
    return std::get<0>(_impl->latest());
}

void PowerButton::pressedChanged(bool)
{
}

} // namespace api2
} // namespace korvella
} // namespace tiv
