#include "tiv_korvella_api2_EncoderInput.h"

#include "tiv_korvella_api2_Device_p.h"

#include <climits>
#include <cmath>

namespace tiv {
namespace korvella {
namespace api2 {

namespace {

const int encoderMotor = 3;

// Stores entry 3 of list when it differs (for floats: whenever it does not compare equal, so NaN counts).
template<typename T>
bool takeChange(const QVector<T>& list, T& value)
{
    if (list.size() <= encoderMotor)
        return false;
    const T received = list.at(encoderMotor);
    if (received == value)
        return false;
    value = received;
    return true;
}

// Truncation toward zero; a peer's NaN or out-of-range value gives 0 or the nearest int instead of undefined
// behaviour.
int truncated(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(value);
}

} // namespace

/// EncoderInput's reader: motor 3's entries, with a flag for a change since the last report.
class EncoderInputImpl : public DeviceImpl<EncoderInput, MotorReader>
{
public:
    using DeviceImpl::DeviceImpl;

    void processMotorEvent() override
    {
        QMutexLocker lock(&_guard);
        if (!changed)
            return;
        changed = false;
        _device->readingsChangedEvent(truncated(velocity), position, current);
    }

    void setMotorReadings(const QVector<float>& speeds, const QVector<int>& positions, const QVector<float>& currents,
                          float) override
    {
        QMutexLocker lock(&_guard);
        // Each list on its own: no short-circuit.
        const bool positionChanged = takeChange(positions, position);
        const bool velocityChanged = takeChange(speeds, velocity);
        const bool currentChanged = takeChange(currents, current);
        changed = changed || positionChanged || velocityChanged || currentChanged;
    }

    int position = 0;
    float velocity = 0;
    float current = 0;
    bool changed = false;
};

template class Device<EncoderInput, EncoderInputImpl>;

EncoderInput::EncoderInput()
    : Device(this)
{
    bindAtConstruction(_comId);
}

EncoderInput::~EncoderInput() = default;

void EncoderInput::resetPosition(int position)
{
    boundWorker()->motor3_reset_position(position);
}

int EncoderInput::position() const
{
    QMutexLocker lock(&_impl->guard());
    return _impl->position;
}

int EncoderInput::velocity() const
{
    QMutexLocker lock(&_impl->guard());
    return truncated(_impl->velocity);
}

void EncoderInput::setPosition(int, int)
{
    throw KorvellaException("EncoderInput::setPosition not implemented yet");
}

void EncoderInput::setVelocity(int velocity)
{
    QMutexLocker lock(&_impl->guard());
    boundWorker()->set_motor3_setpoint(static_cast<float>(velocity));
}

void EncoderInput::readingsChangedEvent(int, int, float)
{
}

} // namespace api2
} // namespace korvella
} // namespace tiv
