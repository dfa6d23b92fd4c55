/*
 * Passes relay selection, switching and connection changes to an OutputSwitch, which does the
 * locking and sending.
 */
#include "tiv_korvella_api2_Relay.h"

#include "tiv_korvella_api2_OutputSwitch_p.h"
#include "tiv_korvella_api2_WorkerThread.h"

namespace tiv {
namespace korvella {
namespace api2 {

Relay::Relay()
    : _switch(new OutputSwitch(_comId))
{
}

// Defaulted here because unique_ptr needs the complete OutputSwitch to delete it.
Relay::~Relay() = default;

unsigned int Relay::numRelays()
{
    return 2;
}

void Relay::setRelayNumber(unsigned int number)
{
    // Valid numbers are 0 and 1.
    _switch->select(number, numRelays(), "relay number out of range");
}

void Relay::setValue(bool on)
{
    _switch->send(&WorkerThread::set_set_relay, on);
}

void Relay::setComId(const ComId& id)
{
    _switch->setComId(id);
}

} // namespace api2
} // namespace korvella
} // namespace tiv
