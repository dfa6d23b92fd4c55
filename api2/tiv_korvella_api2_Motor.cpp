/*
 * Gives access to one drive motor, chosen by number. Incoming motor lists are reduced to this
 * motor's entries and reported through motorReadingsChanged; commands go to the bound worker,
 * through tables of member functions indexed by the motor number where each motor has its own
 * function. Number, brake flag and readings share the Impl's guard.
 */
#include "tiv_korvella_api2_Motor.h"

#include "tiv_korvella_api2_Device_p.h"

namespace tiv {
namespace korvella {
namespace api2 {

namespace {

const unsigned int motorCount = 3;
const char* const invalidMotor = "Invalid motor number";

// Indexed by motor number, so the order of entries matters in both tables; check the number
// against motorCount before indexing.
void (WorkerThread::*const setPoints[motorCount])(float) = {
    &WorkerThread::set_motor0_setpoint, &WorkerThread::set_motor1_setpoint, &WorkerThread::set_motor2_setpoint};
void (WorkerThread::*const resetPositions[motorCount])(int) = {
    &WorkerThread::motor0_reset_position, &WorkerThread::motor1_reset_position, &WorkerThread::motor2_reset_position};

} // namespace

/// Motor's reader: its motor's entries of the motor readings.
class MotorImpl : public DeviceImpl<Motor, MotorReader>
{
public:
    using DeviceImpl::DeviceImpl;

    void processMotorEvent() override
    {
        QMutexLocker lock(&_guard);
        _device->motorReadingsChanged(velocity, position, current);
    }

    void setMotorReadings(const QVector<float>& speeds, const QVector<int>& positions, const QVector<float>& currents,
                          float) override
    {
        QMutexLocker lock(&_guard);
        // Takes the entry at index number from each list: with number 1, the second speed,
        // position and current.
        takeEntry(speeds, number, velocity);
        takeEntry(positions, number, position);
        takeEntry(currents, number, current);
    }

    // Motor reads and writes these fields directly, holding guard().
    int number = 0;
    bool brake = false;
    float velocity = 0;
    int position = 0;
    float current = 0;
};

template class Device<Motor, MotorImpl>;

Motor::Motor()
    : Device(this)
{
    bindAtConstruction(_comId);
}

Motor::~Motor() = default;

unsigned int Motor::numMotors()
{
    return motorCount;
}

void Motor::setMotorNumber(unsigned int motor)
{
    checkChannel(motor, motorCount, invalidMotor);
    QMutexLocker lock(&_impl->guard());
    // Changes the number alone: the brake flag stays, and the stored readings follow with the next
    // setMotorReadings.
    _impl->number = static_cast<int>(motor);
}

void Motor::setSpeedSetPoint(float speed)
{
    // Held from the brake test until the command is handed over, so another thread cannot set the
    // brake in between.
    QMutexLocker lock(&_impl->guard());
    if (_impl->brake)
        return;
    WorkerThread* const worker = boundWorker();
    const unsigned int motor = static_cast<unsigned int>(_impl->number);
    checkChannel(motor, motorCount, invalidMotor);
    (worker->*setPoints[motor])(speed);
}

void Motor::resetPosition(int position)
{
    WorkerThread* const worker = boundWorker();
    unsigned int motor = 0;
    {
        // Only to read the number: the command goes out without the guard.
        QMutexLocker lock(&_impl->guard());
        motor = static_cast<unsigned int>(_impl->number);
    }
    checkChannel(motor, motorCount, invalidMotor);
    (worker->*resetPositions[motor])(position);
}

void Motor::setBrake(bool brake)
{
    QMutexLocker lock(&_impl->guard());
    if (brake) {
        // The zero has to go out before the flag is set, because setSpeedSetPoint returns early
        // while brake is true. For the same reason a second setBrake(true) sends nothing. The
        // nested call locks the guard again, which requires a recursive guard.
        setSpeedSetPoint(0);
        _impl->brake = true;
    } else {
        _impl->brake = false;
    }
}

void Motor::setPID(float kp, float ki, float kd)
{
    QMutexLocker lock(&_impl->guard());
    // Sent whether or not the brake is on.
    boundWorker()->set_set_pid_parameters(static_cast<unsigned int>(_impl->number), kp, ki, kd);
}

float Motor::actualVelocity() const
{
    QMutexLocker lock(&_impl->guard());
    return _impl->velocity;
}

int Motor::actualPosition() const
{
    QMutexLocker lock(&_impl->guard());
    return _impl->position;
}

float Motor::motorCurrent() const
{
    QMutexLocker lock(&_impl->guard());
    return _impl->current;
}

void Motor::motorReadingsChanged(float, int, float)
{
}

} // namespace api2
} // namespace korvella
} // namespace tiv
