/*
 * Keeps the docking document that the worker thread stores and, when the pump asks for it, passes
 * it to smartdockingvisEvent(), an empty hook for subclasses.
 */
#include "tiv_korvella_api2_SmartDockingVis.h"

#include "tiv_korvella_api2_Device_p.h"

namespace tiv {
namespace korvella {
namespace api2 {

class SmartDockingVisImpl : public DeviceImpl<SmartDockingVis, SmartDockingVisReader, QByteArray>
{
public:
    using DeviceImpl::DeviceImpl;

    void process_smartdockingvis_event() override
    {
        // The bytes belong to the stored array, so the pointer is good for this call only; the
        // size goes along because the receiver sees just a raw pointer.
        withLatest([this](const QByteArray& data) {
            _device->smartdockingvisEvent(data.constData(), static_cast<unsigned int>(data.size()));
        });
    }
    void set_smartdockingvis(const QByteArray& data) override { store(data); }
};

template class Device<SmartDockingVis, SmartDockingVisImpl>;

SmartDockingVis::SmartDockingVis()
    : Device(this)
{
    bindAtConstruction(_comId);
}

SmartDockingVis::SmartDockingVis(const ComId& id)
    : Device(this)
{
    bindAtConstruction(id);
}

SmartDockingVis::~SmartDockingVis() = default;

void SmartDockingVis::smartdockingvisEvent(const char*, unsigned int)
{
}

} // namespace api2
} // namespace korvella
} // namespace tiv
