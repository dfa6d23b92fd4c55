/*
 * Stores the robot's pose and velocity, reports them through readingsEvent and forwards pose
 * resets to the worker. Polling with readings() yields pose and sequence; the velocities reach
 * subclasses through the event.
 */
#include "tiv_korvella_api2_Odometry.h"

#include "tiv_korvella_api2_Device_p.h"

namespace tiv {
namespace korvella {
namespace api2 {

/// Odometry's reader: the fields of the odometry payload, in wire order.
class OdometryImpl
    : public DeviceImpl<Odometry, OdometryReader, double, double, double, float, float, float, unsigned int>
{
public:
    using DeviceImpl::DeviceImpl;

    void processOdometryEvent() override { raise(&Odometry::readingsEvent); }
    void setOdometryReadings(double x, double y, double phi, float vx, float vy, float omega,
                             unsigned int sequence) override
    {
        // The order must match the template arguments of DeviceImpl and the parameters of
        // readingsEvent; readings() also picks fields by position, with index 6 being the
        // sequence.
        store(x, y, phi, vx, vy, omega, sequence);
    }
};

template class Device<Odometry, OdometryImpl>;

Odometry::Odometry()
    : Device(this)
{
    bindAtConstruction(_comId);
}

Odometry::~Odometry() = default;

void Odometry::readings(double* x, double* y, double* phi, unsigned int* sequence) const
{
    // Fetched once, so that pose and sequence come from the same message.
    const auto latest = _impl->latest();
    *x = std::get<0>(latest);
    *y = std::get<1>(latest);
    *phi = std::get<2>(latest);
    if (sequence)
        *sequence = std::get<6>(latest);
}

bool Odometry::set(double x, double y, double phi, int timeout)
{
    // No guard while waiting: the wait belongs to the worker.
    return boundWorker()->set_set_odometry(x, y, phi, timeout);
}

void Odometry::readingsEvent(double, double, double, float, float, float, unsigned int)
{
}

void Odometry::mapFrameCoordinatesEvent(double, double, double)
{
}

void Odometry::mapImagePixelCoordinatesEvent(int, int, double)
{
}

} // namespace api2
} // namespace korvella
} // namespace tiv
