/*
 * Drives the gripper through motor 3 and reports the state received from the robot. Opening and
 * closing only send commands; isOpened and isClosed look at the last stored state, so they do not
 * change until a new state arrives.
 */
#include "tiv_korvella_api2_ElectricalGripper.h"

#include "tiv_korvella_api2_Device_p.h"

namespace tiv {
namespace korvella {
namespace api2 {

namespace {

const int opened = 1;
const int closed = 2;

} // namespace

/// ElectricalGripper's reader: the gripper state.
class ElectricalGripperImpl : public DeviceImpl<ElectricalGripper, ElectricalGripperReader, int>
{
public:
    using DeviceImpl::DeviceImpl;

    void processEvent() override { raise(&ElectricalGripper::stateChangedEvent); }
    void set(int state) override { store(state); }

    /// Sets motor 3 to gripper mode, then drives it with setPoint.
    void move(WorkerThread& worker, float setPoint)
    {
        worker.set_set_motor3_mode(QStringLiteral("gripper"));
        worker.set_motor3_setpoint(setPoint);
    }
};

template class Device<ElectricalGripper, ElectricalGripperImpl>;

ElectricalGripper::ElectricalGripper()
    : Device(this)
{
    bindAtConstruction(_comId);
}

ElectricalGripper::~ElectricalGripper() = default;

void ElectricalGripper::open()
{
    // Held over both messages of move, so that an open and a close from two threads on this object
    // cannot mix their mode and set point.
    QMutexLocker lock(&_impl->guard());
    _impl->move(*boundWorker(), 1.0f);
}

void ElectricalGripper::close()
{
    QMutexLocker lock(&_impl->guard());
    _impl->move(*boundWorker(), -1.0f);
}

bool ElectricalGripper::isOpened() const
{
    return std::get<0>(_impl->latest()) == opened;
}

bool ElectricalGripper::isClosed() const
{
    // Any state other than 1 and 2 makes both queries false, so neither is the opposite of the
    // other.
    return std::get<0>(_impl->latest()) == closed;
}

void ElectricalGripper::stateChangedEvent(int)
{
}

} // namespace api2
} // namespace korvella
} // namespace tiv
