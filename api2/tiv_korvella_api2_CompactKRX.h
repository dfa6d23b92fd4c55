#pragma once

#include "tiv_korvella_api2_Device.h"

namespace tiv {
namespace korvella {
namespace api2 {

class CompactKRXImpl;

/// A pneumatic arm: pressure channels, a pressure sensor, string and foil potentiometers, compressors and
/// valves.
class CompactKRX : public Device<CompactKRX, CompactKRXImpl>
{
public:
    /// Binds to connection 1.
    CompactKRX();
    ~CompactKRX() override;

    // Copy the latest values, at most 8; the caller provides room for 8.
    void pressures(float* out) const;
    void stringPots(float* out) const;
    bool pressureSensor() const;
    float foilPot() const;

    /// Reads exactly eight values.
    void setPressures(const float* pressures);
    void setCompressorsEnabled(bool enabled);
    void setWaterDrainValve(bool open);
    void setGripperValve1(bool open);
    void setGripperValve2(bool open);

    // Raised in this order whenever readings arrived, changed or not.
    virtual void pressuresChangedEvent(const float* pressures, unsigned int size);
    virtual void pressureSensorChangedEvent(bool on);
    virtual void stringPotsChangedEvent(const float* stringPots, unsigned int size);
    virtual void foilPotChangedEvent(float value);
};

extern template class Device<CompactKRX, CompactKRXImpl>;

} // namespace api2
} // namespace korvella
} // namespace tiv
