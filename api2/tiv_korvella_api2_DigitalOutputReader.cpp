/*
 * Merges the echoes of single outputs and of whole arrays into one array of eight bytes and
 * reports it by event. The setters and the event method share that array under the guard.
 */
#include "tiv_korvella_api2_DigitalOutputReader.h"

#include "tiv_korvella_api2_Device_p.h"

namespace tiv {
namespace korvella {
namespace api2 {

namespace {

const int outputCount = 8;

} // namespace

/// DigitalOutputReader's reader: both echo topics applied in arrival order to the 8 outputs.
class DigitalOutputReaderImpl : public DeviceImpl<DigitalOutputReader, DigitalOutputReaderReader>
{
public:
    using DeviceImpl::DeviceImpl;

    void processDigitalOutputReaderEvent() override
    {
        QMutexLocker lock(&_guard);
        // The callback gets a pointer to _values itself, so the guard stays locked until it
        // returns.
        _device->digitalOutputReaderEvent(_values, outputCount);
    }

    void setDigitalOutput(int index, bool state) override
    {
        // An index outside 0 to 7 is dropped, as it would write outside _values.
        if (index < 0 || index >= outputCount)
            return;
        QMutexLocker lock(&_guard);
        _values[index] = state ? 1 : 0;
    }

    void setDigitalOutputArray(const QVector<bool>& states) override
    {
        QMutexLocker lock(&_guard);
        // A list shorter than eight leaves the remaining outputs at their earlier values.
        copyOut(states, _values, outputCount);
    }

private:
    unsigned char _values[outputCount] = {};
};

template class Device<DigitalOutputReader, DigitalOutputReaderImpl>;

DigitalOutputReader::DigitalOutputReader()
    : Device(this)
{
    bindAtConstruction(_comId);
}

DigitalOutputReader::DigitalOutputReader(const ComId& id)
    : Device(this)
{
    bindAtConstruction(id);
}

DigitalOutputReader::~DigitalOutputReader() = default;

void DigitalOutputReader::digitalOutputReaderEvent(const unsigned char*, unsigned int)
{
}

} // namespace api2
} // namespace korvella
} // namespace tiv
