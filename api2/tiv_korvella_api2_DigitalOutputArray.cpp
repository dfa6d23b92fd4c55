/*
 * Sends a whole set of output states as one command, keeping none of them.
 */
#include "tiv_korvella_api2_DigitalOutputArray.h"

#include "tiv_korvella_api2_DigitalOutput.h"
#include "tiv_korvella_api2_OutputSwitch_p.h"
#include "tiv_korvella_api2_WorkerThread.h"

namespace tiv {
namespace korvella {
namespace api2 {

DigitalOutputArray::DigitalOutputArray() = default;

DigitalOutputArray::~DigitalOutputArray() = default;

unsigned int DigitalOutputArray::numDigitalOutputs()
{
    return DigitalOutput::numDigitalOutputs();
}

void DigitalOutputArray::setValues(const int* values, unsigned int size)
{
    // The worker is looked up on each call, so an id from setComId applies to the next command.
    // {2, 0, -1} is sent as on, off, off.
    WorkerThread::instance(_comId)->set_set_digital_output_array(positiveStates(values, size));
}

void DigitalOutputArray::setComId(const ComId& id)
{
    _comId = id;
}

} // namespace api2
} // namespace korvella
} // namespace tiv
