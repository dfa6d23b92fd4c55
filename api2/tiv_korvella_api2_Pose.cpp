/*
 * Stores each pose message as one set of seven values and offers it in two ways: readings() copies
 * the latest set on request, and a pump passes it to readingsEvent.
 */
#include "tiv_korvella_api2_Pose.h"

#include "tiv_korvella_api2_Device_p.h"

namespace tiv {
namespace korvella {
namespace api2 {

/// Pose's reader: the fields of the pose payload, in wire order.
class PoseImpl : public DeviceImpl<Pose, PoseReader, double, double, double, double, double, double, unsigned int>
{
public:
    using DeviceImpl::DeviceImpl;

    void processPoseEvent() override { raise(&Pose::readingsEvent); }

    void setPoseReadings(double x, double y, double phi, double errx, double erry, double errphi,
                         unsigned int sequence) override
    {
        // The order must match the template arguments above and the std::get indices in
        // readings(). Six of the values are doubles, so a swap would compile unnoticed.
        store(x, y, phi, errx, erry, errphi, sequence);
    }
};

template class Device<Pose, PoseImpl>;

Pose::Pose()
    : Device(this)
{
    bindAtConstruction(_comId);
}

Pose::Pose(const ComId& id)
    : Device(this)
{
    bindAtConstruction(id);
}

Pose::~Pose() = default;

void Pose::readings(double* x, double* y, double* phi, double* errx, double* erry, double* errphi,
                    unsigned int* sequence) const
{
    // Taken once for all outputs; a separate call for each value could mix two messages.
    const auto latest = _impl->latest();
    *x = std::get<0>(latest);
    *y = std::get<1>(latest);
    *phi = std::get<2>(latest);
    // The error estimates and the sequence number are optional, so each pointer is tested on its
    // own.
    if (errx)
        *errx = std::get<3>(latest);
    if (erry)
        *erry = std::get<4>(latest);
    if (errphi)
        *errphi = std::get<5>(latest);
    if (sequence)
        *sequence = std::get<6>(latest);
}

void Pose::readingsEvent(double, double, double, double, double, double, unsigned int)
{
}

} // namespace api2
} // namespace korvella
} // namespace tiv
