/*
 * Forwards the choice of output, the connection and the on/off state to one OutputSwitch, which
 * this object owns.
 */
#include "tiv_korvella_api2_DigitalOutput.h"

#include "tiv_korvella_api2_OutputSwitch_p.h"
#include "tiv_korvella_api2_WorkerThread.h"

namespace tiv {
namespace korvella {
namespace api2 {

DigitalOutput::DigitalOutput()
    : _switch(new OutputSwitch(_comId))
{
}

// Defined here because the unique_ptr needs the complete OutputSwitch to delete it, and the header
// only declares that class.
DigitalOutput::~DigitalOutput() = default;

unsigned int DigitalOutput::numDigitalOutputs()
{
    return 8;
}

void DigitalOutput::setOutputNumber(unsigned int number)
{
    _switch->select(number, numDigitalOutputs(), "digital output number out of range");
}

void DigitalOutput::setValue(bool on)
{
    _switch->send(&WorkerThread::set_set_digital_output, on);
}

void DigitalOutput::setComId(const ComId& id)
{
    _switch->setComId(id);
}

} // namespace api2
} // namespace korvella
} // namespace tiv
