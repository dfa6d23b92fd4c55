/*
 * Hands out the whole list of analog inputs: an arriving list is stored as it is, the event passes
 * it on at its own length, and values() copies it into the caller's array.
 */
#include "tiv_korvella_api2_AnalogInputArray.h"

#include "tiv_korvella_api2_AnalogInput.h"
#include "tiv_korvella_api2_Device_p.h"

namespace tiv {
namespace korvella {
namespace api2 {

class AnalogInputArrayImpl : public DeviceImpl<AnalogInputArray, AnalogInputReader, QVector<float>>
{
public:
    using DeviceImpl::DeviceImpl;

    void processAnalogInputEvent() override
    {
        // The callback gets a pointer into the list's own storage, so an override that needs the
        // values after it returns has to copy them.
        withLatest([this](const QVector<float>& values) {
            _device->valuesChangedEvent(values.constData(), static_cast<unsigned int>(values.size()));
        });
    }
    void setAnalogInput(const QVector<float>& values) override { store(values); }
};

template class Device<AnalogInputArray, AnalogInputArrayImpl>;

AnalogInputArray::AnalogInputArray()
    : Device(this)
{
    bindAtConstruction(_comId);
}

AnalogInputArray::~AnalogInputArray() = default;

unsigned int AnalogInputArray::numAnalogInputs()
{
    return AnalogInput::numAnalogInputs();
}

void AnalogInputArray::values(float* out) const
{
    copyOut(std::get<0>(_impl->latest()), out, static_cast<int>(numAnalogInputs()));
}

void AnalogInputArray::processEvents()
{
    processOwnKind(&WorkerThread::processAnalogInputEvents);
}

void AnalogInputArray::valuesChangedEvent(const float*, unsigned int)
{
}

} // namespace api2
} // namespace korvella
} // namespace tiv
