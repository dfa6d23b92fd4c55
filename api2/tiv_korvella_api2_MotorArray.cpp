/*
 * Handles the motors together: one message supplies three parallel lists, and one command carries
 * three set-points. setMotorReadings stores the lists as a unit, and processMotorEvent then raises
 * three events from them, velocities first, then positions, then currents.
 */
#include "tiv_korvella_api2_MotorArray.h"

#include "tiv_korvella_api2_Device_p.h"
#include "tiv_korvella_api2_Motor.h"

namespace tiv {
namespace korvella {
namespace api2 {

/// MotorArray's reader: the three lists of the motor readings.
class MotorArrayImpl : public DeviceImpl<MotorArray, MotorReader, QVector<float>, QVector<int>, QVector<float>>
{
public:
    using DeviceImpl::DeviceImpl;

    void processMotorEvent() override
    {
        withLatest([this](const QVector<float>& velocities, const QVector<int>& positions,
                          const QVector<float>& currents) {
            // The pointers lead into the stored lists, so a handler must copy what it wants to
            // keep. The size is the length the robot sent and may differ from numMotors().
            _device->velocitiesChangedEvent(velocities.constData(), static_cast<unsigned int>(velocities.size()));
            _device->positionsChangedEvent(positions.constData(), static_cast<unsigned int>(positions.size()));
            _device->currentsChangedEvent(currents.constData(), static_cast<unsigned int>(currents.size()));
        });
    }

    void setMotorReadings(const QVector<float>& speeds, const QVector<int>& positions, const QVector<float>& currents,
                          float) override
    {
        store(speeds, positions, currents);
    }
};

template class Device<MotorArray, MotorArrayImpl>;

MotorArray::MotorArray()
    : Device(this)
{
    bindAtConstruction(_comId);
}

MotorArray::~MotorArray() = default;

unsigned int MotorArray::numMotors()
{
    // Taken from Motor so that both classes report the same count.
    return Motor::numMotors();
}

void MotorArray::setSpeedSetPoints(const float* speeds, unsigned int size)
{
    // Starts at zero so that motors without a given speed are stopped. Speeds {10, 20} with size 2
    // send 10, 20, 0; size 4 skips the loop and sends 0, 0, 0.
    float setPoints[3] = {0, 0, 0};
    if (size >= 1 && size <= 3) {
        for (unsigned int i = 0; i < size; ++i)
            setPoints[i] = speeds[i];
    }
    QMutexLocker lock(&_impl->guard());
    boundWorker()->set_motor_setpoints(setPoints[0], setPoints[1], setPoints[2]);
}

void MotorArray::actualVelocities(float* out) const
{
    // Each of the three getters fetches the latest lists separately, so values from two calls may
    // stem from different messages.
    copyOut(std::get<0>(_impl->latest()), out, static_cast<int>(numMotors()));
}

void MotorArray::actualPositions(int* out) const
{
    copyOut(std::get<1>(_impl->latest()), out, static_cast<int>(numMotors()));
}

void MotorArray::motorCurrents(float* out) const
{
    copyOut(std::get<2>(_impl->latest()), out, static_cast<int>(numMotors()));
}

void MotorArray::velocitiesChangedEvent(const float*, unsigned int)
{
}

void MotorArray::positionsChangedEvent(const int*, unsigned int)
{
}

void MotorArray::currentsChangedEvent(const float*, unsigned int)
{
}

} // namespace api2
} // namespace korvella
} // namespace tiv
