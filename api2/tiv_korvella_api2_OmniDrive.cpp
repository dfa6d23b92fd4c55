#include "tiv_korvella_api2_OmniDrive.h"

#include "tiv_korvella_api2_Device_p.h"

namespace tiv {
namespace korvella {
namespace api2 {

namespace {

double layoutValue(const QVariantMap& parameters, const char* name)
{
    // A missing key or a value that is no number reads as 0.
    return parameters.value(QStringLiteral("controld2/DriveLayout/") + QLatin1String(name)).toDouble();
}

} // namespace

/// OmniDrive's reader of the parameter map: rb, rw, fctrl, gear, mer.
class OmniDriveImpl : public DeviceImpl<OmniDrive, ParameterReader, double, double, double, double, double>
{
public:
    using DeviceImpl::DeviceImpl;

    void processParametersEvent() override { raise(&OmniDrive::driveLayoutChangedEvent); }
    void setParameters(const QVariantMap& parameters) override
    {
        store(layoutValue(parameters, "rb"), layoutValue(parameters, "rw"), layoutValue(parameters, "fctrl"),
              layoutValue(parameters, "gear"), layoutValue(parameters, "mer"));
    }
};

template class Device<OmniDrive, OmniDriveImpl>;

OmniDrive::OmniDrive()
    : Device(this)
{
    bindAtConstruction(_comId);
}

OmniDrive::OmniDrive(const ComId& id)
    : Device(this)
{
    bindAtConstruction(id);
}

OmniDrive::~OmniDrive() = default;

void OmniDrive::setVelocity(float vx, float vy, float omega)
{
    boundWorker()->set_omnidrive(vx, vy, omega);
}

void OmniDrive::getDriveLayout(double* rb, double* rw, double* fctrl, double* gear, double* mer)
{
    std::tie(*rb, *rw, *fctrl, *gear, *mer) = _impl->latest();
}

void OmniDrive::driveLayoutChangedEvent(double, double, double, double, double)
{
}

} // namespace api2
} // namespace korvella
} // namespace tiv
