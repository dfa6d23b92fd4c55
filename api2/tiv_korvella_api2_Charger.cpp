/*
 * Keeps the latest info, error and version of one charger and passes them to the virtual callbacks
 * of Charger. The reader's set methods store arriving data, its process methods report what is
 * stored, and the getters read the same members. One guard covers these members and is held during
 * callbacks. Texts are stored as QString and handed out as Latin-1 copies that the reader owns.
 */
#include "tiv_korvella_api2_Charger.h"

#include "tiv_korvella_api2_Device_p.h"

namespace tiv {
namespace korvella {
namespace api2 {

namespace {

const int chargerCount = 3;

} // namespace

/// Charger's reader of its charger number's info, error and version.
class ChargerImpl : public NumberedDeviceImpl<Charger, ChargerReader>
{
public:
    // Starts at -1, so no charger is chosen until setChargerNumber is called.
    explicit ChargerImpl(Charger* device)
        : NumberedDeviceImpl(device, -1)
    {
    }

    void processChargerInfoEvent() override
    {
        QMutexLocker lock(&_guard);
        _device->chargerInfoChanged(time, batteryVoltage, chargingCurrent, bat1temp, bat2temp, state_number,
                                    stateCopy());
    }
    void processChargerErrorEvent() override
    {
        QMutexLocker lock(&_guard);
        // Kept in a member, so the pointer given to the callback stays valid until the next error
        // is reported.
        _messageLatin1 = message.toLatin1();
        _device->chargerErrorChanged(time, _messageLatin1.constData());
    }
    void processChargerVersionEvent() override
    {
        QMutexLocker lock(&_guard);
        _device->chargerVersionChanged(major, minor, patch);
    }

    void setChargerInfo(unsigned int time, float batteryVoltage, float chargingCurrent, float bat1temp,
                        float bat2temp, int state_number, const QString& state) override
    {
        QMutexLocker lock(&_guard);
        this->time = time;
        this->batteryVoltage = batteryVoltage;
        this->chargingCurrent = chargingCurrent;
        this->bat1temp = bat1temp;
        this->bat2temp = bat2temp;
        this->state_number = state_number;
        this->state = state;
    }
    void setChargerError(unsigned int time, const QString& message) override
    {
        QMutexLocker lock(&_guard);
        // Info and error share this one field, so time() returns the time of whichever arrived
        // last.
        this->time = time;
        this->message = message;
    }
    void setChargerVersion(int major, int minor, int patch) override
    {
        QMutexLocker lock(&_guard);
        this->major = major;
        this->minor = minor;
        this->patch = patch;
    }

    /// Refreshes the Latin-1 copy of the state; call under the guard.
    const char* stateCopy() const
    {
        // The pointer must outlive this call, so the bytes live in a member. Each refresh replaces
        // them, which ends the life of pointers returned before.
        _stateLatin1 = state.toLatin1();
        return _stateLatin1.constData();
    }

    unsigned int time = 0;
    float batteryVoltage = 0;
    float chargingCurrent = 0;
    float bat1temp = 0;
    float bat2temp = 0;
    int state_number = 0;
    QString state;
    QString message;
    int major = 0;
    int minor = 0;
    int patch = 0;

private:
    // Mutable because the const state() refreshes it.
    mutable QByteArray _stateLatin1;
    QByteArray _messageLatin1;
};

template class Device<Charger, ChargerImpl>;

Charger::Charger()
    : Device(this)
{
    bindAtConstruction(_comId);
}

Charger::~Charger() = default;

int Charger::numChargers()
{
    return chargerCount;
}

void Charger::setChargerNumber(int n)
{
    n = qBound(-1, n, chargerCount - 1);
    // Compares after clamping: with charger 2 selected, asking for 7 also gives 2 and changes
    // nothing.
    if (!_impl->changeNumber(n))
        return;
    // The new number is already stored at this point, so a failing worker lookup does not undo it.
    try {
        WorkerThread* const worker = boundWorker();
        _impl->removeFrom(*worker);
        _impl->addTo(*worker);
    } catch (const KorvellaException&) {
        // Stays unregistered with the new number.
    }
}

int Charger::chargerNumber() const
{
    return _impl->number();
}

void Charger::clearError()
{
    // Looked up before the number is checked, so a missing connection is reported by an exception
    // even when no charger is selected.
    WorkerThread* const worker = boundWorker();
    const int n = _impl->number();
    if (n >= 0)
        worker->charger_clear_error(static_cast<unsigned int>(n));
}

unsigned int Charger::time() const
{
    QMutexLocker lock(&_impl->guard());
    return _impl->time;
}

float Charger::batteryVoltage() const
{
    QMutexLocker lock(&_impl->guard());
    return _impl->batteryVoltage;
}

float Charger::chargingCurrent() const
{
    QMutexLocker lock(&_impl->guard());
    return _impl->chargingCurrent;
}

float Charger::bat1temp() const
{
    QMutexLocker lock(&_impl->guard());
    return _impl->bat1temp;
}

float Charger::bat2temp() const
{
    QMutexLocker lock(&_impl->guard());
    return _impl->bat2temp;
}

int Charger::state_number() const
{
    QMutexLocker lock(&_impl->guard());
    return _impl->state_number;
}

const char* Charger::state() const
{
    QMutexLocker lock(&_impl->guard());
    return _impl->stateCopy();
}

void Charger::version(int* major, int* minor, int* patch) const
{
    // One lock covers all three reads, so the parts come from the same version report.
    QMutexLocker lock(&_impl->guard());
    *major = _impl->major;
    *minor = _impl->minor;
    *patch = _impl->patch;
}

void Charger::chargerInfoChanged(unsigned int, float, float, float, float, int, const char*)
{
}

void Charger::chargerErrorChanged(unsigned int, const char*)
{
}

void Charger::chargerVersionChanged(int, int, int)
{
}

} // namespace api2
} // namespace korvella
} // namespace tiv
