/*
 * Keeps the battery payload in named fields, so the reader and each getter take the guard
 * themselves. setBattery replaces all seven values under one lock and the event passes them on
 * under one lock, so a callback sees a single message. Getters lock one call at a time, so
 * voltage() followed by current() may span two messages.
 */
#include "tiv_korvella_api2_PowerManagement.h"

#include "tiv_korvella_api2_Device_p.h"

namespace tiv {
namespace korvella {
namespace api2 {

/// PowerManagement's reader of the battery payload.
class PowerManagementImpl : public DeviceImpl<PowerManagement, PowerManagementReader>
{
public:
    using DeviceImpl::DeviceImpl;

    void processPowerManagementEvent() override
    {
        QMutexLocker lock(&_guard);
        // Voltage comes before current here, the reverse of the field declarations; both are
        // floats, so a mix-up would compile.
        _device->readingsEvent(voltage, current, ext_power, num_chargers, batteryTypeCopy(), batteryLow,
                               batteryLowShutdownCounter);
    }

    void setBattery(float battery_voltage, float system_current, bool ext_power, int num_chargers,
                    const QString& batteryType, bool batteryLow, int batteryLowShutdownCounter) override
    {
        QMutexLocker lock(&_guard);
        voltage = battery_voltage;
        current = system_current;
        // From here on the parameters carry the fields' names, so this-> is required: a plain
        // ext_power = ext_power would assign the parameter to itself and leave the field
        // unchanged.
        this->ext_power = ext_power;
        this->num_chargers = num_chargers;
        this->batteryType = batteryType;
        this->batteryLow = batteryLow;
        this->batteryLowShutdownCounter = batteryLowShutdownCounter;
    }

    /// Refreshes the Latin-1 copy; call under the guard.
    const char* batteryTypeCopy() const
    {
        // toLatin1() returns a temporary, so the bytes are kept in a member to let the returned
        // pointer outlive this call. Characters outside Latin-1 are not preserved.
        _batteryTypeLatin1 = batteryType.toLatin1();
        return _batteryTypeLatin1.constData();
    }

    float current = 0;
    float voltage = 0;
    bool ext_power = false;
    int num_chargers = 0;
    QString batteryType = QStringLiteral("Pb");
    bool batteryLow = false;
    int batteryLowShutdownCounter = 0;

private:
    // Mutable because the const batteryTypeCopy() refreshes it.
    mutable QByteArray _batteryTypeLatin1;
};

template class Device<PowerManagement, PowerManagementImpl>;

PowerManagement::PowerManagement()
    : Device(this)
{
    bindAtConstruction(_comId);
}

PowerManagement::PowerManagement(const ComId& id)
    : Device(this)
{
    bindAtConstruction(id);
}

PowerManagement::~PowerManagement() = default;

float PowerManagement::current() const
{
    QMutexLocker lock(&_impl->guard());
    return _impl->current;
}

float PowerManagement::voltage() const
{
    QMutexLocker lock(&_impl->guard());
    return _impl->voltage;
}

bool PowerManagement::ext_power() const
{
    QMutexLocker lock(&_impl->guard());
    return _impl->ext_power;
}

int PowerManagement::num_chargers() const
{
    QMutexLocker lock(&_impl->guard());
    return _impl->num_chargers;
}

const char* PowerManagement::batteryType() const
{
    // The lock covers the refresh only. It ends on return, while the pointer goes on referring to
    // the member that the next refresh replaces.
    QMutexLocker lock(&_impl->guard());
    return _impl->batteryTypeCopy();
}

bool PowerManagement::batteryLow() const
{
    QMutexLocker lock(&_impl->guard());
    return _impl->batteryLow;
}

int PowerManagement::batteryLowShutdownCounter() const
{
    QMutexLocker lock(&_impl->guard());
    return _impl->batteryLowShutdownCounter;
}

void PowerManagement::processEvents()
{
    processOwnKind(&WorkerThread::processPowerManagementEvents);
}

void PowerManagement::readingsEvent(float, float, bool, int, const char*, bool, int)
{
}

} // namespace api2
} // namespace korvella
} // namespace tiv
