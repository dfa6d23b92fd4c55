/*
 * Picks one entry out of each list of digital inputs and keeps it for value() and the callback.
 * The value is false until a list with that entry arrives.
 */
#include "tiv_korvella_api2_DigitalInput.h"

#include "tiv_korvella_api2_Device_p.h"

namespace tiv {
namespace korvella {
namespace api2 {

class DigitalInputImpl : public SelectedEntryImpl<DigitalInput, DigitalInputReader, bool>
{
public:
    using SelectedEntryImpl::SelectedEntryImpl;

    void processDigitalInputEvent() override { raiseValue(&DigitalInput::valueChangedEvent); }
    // With input 6 selected, a list of 4 entries leaves the value as it was.
    void setDigitalInput(const QVector<bool>& values) override { storeEntry(values); }
};

template class Device<DigitalInput, DigitalInputImpl>;

DigitalInput::DigitalInput()
    : Device(this)
{
    bindAtConstruction(_comId);
}

DigitalInput::~DigitalInput() = default;

unsigned int DigitalInput::numDigitalInputs()
{
    return 8;
}

void DigitalInput::setInputNumber(unsigned int number)
{
    // Selecting does not refresh the value: after a change from 0 to 3, value() still returns
    // input 0 until the next list.
    _impl->select(number, numDigitalInputs(), "digital input number out of range");
}

bool DigitalInput::value() const
{
    return _impl->value();
}

void DigitalInput::processEvents()
{
    processOwnKind(&WorkerThread::processDigitalInputEvents);
}

void DigitalInput::valueChangedEvent(bool)
{
}

} // namespace api2
} // namespace korvella
} // namespace tiv
