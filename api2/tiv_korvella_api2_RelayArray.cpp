/*
 * Sends relay states to the worker thread of the bound connection, which setValues() looks up anew
 * at each call.
 */
#include "tiv_korvella_api2_RelayArray.h"

#include "tiv_korvella_api2_Relay.h"
#include "tiv_korvella_api2_OutputSwitch_p.h"
#include "tiv_korvella_api2_WorkerThread.h"

namespace tiv {
namespace korvella {
namespace api2 {

RelayArray::RelayArray() = default;

RelayArray::~RelayArray() = default;

unsigned int RelayArray::numRelays()
{
    return Relay::numRelays();
}

void RelayArray::setValues(const int* values, unsigned int size)
{
    WorkerThread::instance(_comId)->set_set_relay_array(positiveStates(values, size));
}

void RelayArray::setComId(const ComId& id)
{
    // Not checked here; an id without a connection makes setValues() throw.
    _comId = id;
}

} // namespace api2
} // namespace korvella
} // namespace tiv
