/*
 * Presents a single channel out of the float lists that arrive for the analog inputs: the
 * implementation object stores each list and raises the selected entry, while the device class
 * chooses that entry and reads it back.
 */
#include "tiv_korvella_api2_AnalogInput.h"

#include "tiv_korvella_api2_Device_p.h"

namespace tiv {
namespace korvella {
namespace api2 {

class AnalogInputImpl : public SelectedEntryImpl<AnalogInput, AnalogInputReader, float>
{
public:
    using SelectedEntryImpl::SelectedEntryImpl;

    void processAnalogInputEvent() override { raiseValue(&AnalogInput::valueChangedEvent); }
    void setAnalogInput(const QVector<float>& values) override { storeEntry(values); }
};

template class Device<AnalogInput, AnalogInputImpl>;

AnalogInput::AnalogInput()
    : Device(this)
{
    bindAtConstruction(_comId);
}

AnalogInput::~AnalogInput() = default;

unsigned int AnalogInput::numAnalogInputs()
{
    return 8;
}

void AnalogInput::setInputNumber(unsigned int number)
{
    // The count is passed as the limit, so 7 is the last number that can be selected.
    _impl->select(number, numAnalogInputs(), "Invalid input number");
}

float AnalogInput::value() const
{
    return _impl->value();
}

void AnalogInput::processEvents()
{
    // Unlike the other inputs, an unknown connection is reported here.
    boundWorker()->processAnalogInputEvents();
}

void AnalogInput::valueChangedEvent(float)
{
}

} // namespace api2
} // namespace korvella
} // namespace tiv
