#pragma once

#include "tiv_korvella_api2_Device.h"

namespace tiv {
namespace korvella {
namespace api2 {

class ChargerImpl;

/// One of up to three battery chargers (0 to 2): its state, errors and version. A new Charger has no number
/// and receives nothing until setChargerNumber.
class Charger : public Device<Charger, ChargerImpl>
{
public:
    /// No charger yet, on connection 1.
    Charger();
    ~Charger() override;

    static int numChargers();
    /// Clamped to -1 (none) .. 2; never fails: a connection that does not exist leaves it unregistered.
    void setChargerNumber(int n);
    int chargerNumber() const;
    /// Clears the stored charger's error; sends nothing without a number.
    void clearError();

    unsigned int time() const;
    float batteryVoltage() const;
    float chargingCurrent() const;
    float bat1temp() const;
    float bat2temp() const;
    int state_number() const;
    /// Valid until the next call or callback.
    const char* state() const;
    /// All three pointers must be valid.
    void version(int* major, int* minor, int* patch) const;

    virtual void chargerInfoChanged(unsigned int time, float batteryVoltage, float chargingCurrent, float bat1temp,
                                    float bat2temp, int state_number, const char* state);
    virtual void chargerErrorChanged(unsigned int time, const char* message);
    virtual void chargerVersionChanged(int major, int minor, int patch);
};

extern template class Device<Charger, ChargerImpl>;

} // namespace api2
} // namespace korvella
} // namespace tiv
