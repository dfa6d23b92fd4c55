/*
 * Keeps the latest bumper state as a single bool, which the event raises and value() reads, and
 * binds to a connection in the body of each constructor.
 */
#include "tiv_korvella_api2_Bumper.h"

#include "tiv_korvella_api2_Device_p.h"

namespace tiv {
namespace korvella {
namespace api2 {

class BumperImpl : public DeviceImpl<Bumper, BumperReader, bool>
{
public:
    using DeviceImpl::DeviceImpl;

    void processBumperEvent() override { raise(&Bumper::bumperEvent); }
    void setBumper(bool hit) override { store(hit); }
};

template class Device<Bumper, BumperImpl>;

Bumper::Bumper()
    : Device(this)
{
    bindAtConstruction(_comId);
}

Bumper::Bumper(const ComId& id)
    : Device(this)
{
    bindAtConstruction(id);
}

Bumper::~Bumper() = default;

bool Bumper::value() const
{
    // The stored values come as a tuple, and the bool is its first element.
    return std::get<0>(_impl->latest());
}

void Bumper::processEvents()
{
    processOwnKind(&WorkerThread::processBumperEvents);
}

void Bumper::bumperEvent(bool)
{
}

} // namespace api2
} // namespace korvella
} // namespace tiv
