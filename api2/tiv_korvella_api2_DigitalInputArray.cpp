/*
 * Keeps the latest digital input list of one connection and offers it by polling and by event.
 * Each received list is converted and stored; processDigitalInputEvent and values both read that
 * same stored list.
 */
#include "tiv_korvella_api2_DigitalInputArray.h"

#include "tiv_korvella_api2_Device_p.h"
#include "tiv_korvella_api2_DigitalInput.h"

namespace tiv {
namespace korvella {
namespace api2 {

class DigitalInputArrayImpl : public DeviceImpl<DigitalInputArray, DigitalInputReader, QVector<int>>
{
public:
    using DeviceImpl::DeviceImpl;

    void processDigitalInputEvent() override
    {
        withLatest([this](const QVector<int>& values) {
            _device->valuesChangedEvent(values.constData(), static_cast<unsigned int>(values.size()));
        });
    }
    void setDigitalInput(const QVector<bool>& states) override
    {
        // The states become ints before they are stored, so {true, false, true} is kept as {1, 0,
        // 1} and an empty list as an empty one.
        QVector<int> values(states.size());
        for (int i = 0; i < states.size(); ++i)
            values[i] = states.at(i) ? 1 : 0;
        store(values);
    }
};

template class Device<DigitalInputArray, DigitalInputArrayImpl>;

DigitalInputArray::DigitalInputArray()
    : Device(this)
{
    bindAtConstruction(_comId);
}

DigitalInputArray::~DigitalInputArray() = default;

unsigned int DigitalInputArray::numDigitalInputs()
{
    return DigitalInput::numDigitalInputs();
}

void DigitalInputArray::values(int* out) const
{
    // The input count limits only this copy; the event passes the stored list on at its full size.
    copyOut(std::get<0>(_impl->latest()), out, static_cast<int>(numDigitalInputs()));
}

void DigitalInputArray::processEvents()
{
    processOwnKind(&WorkerThread::processDigitalInputEvents);
}

void DigitalInputArray::valuesChangedEvent(const int*, unsigned int)
{
}

} // namespace api2
} // namespace korvella
} // namespace tiv
