#include "tiv_korvella_api2_Shutdown.h"

#include "tiv_korvella_api2_KorvellaException.h"
#include "tiv_korvella_api2_WorkerThread.h"

namespace tiv {
namespace korvella {
namespace api2 {

Shutdown::Shutdown()
    : Shutdown(ComId(1))
{
}

Shutdown::Shutdown(const ComId& id)
{
    try {
        setComId(id);
    } catch (const KorvellaException&) {
        // Kept with the id; shutdown() reports it.
    }
}

Shutdown::~Shutdown() = default;

void Shutdown::setComId(const ComId& id)
{
    _comId = id;
    if (!id.isNull())
        WorkerThread::instance(id);
}

void Shutdown::shutdown()
{
    WorkerThread::instance(_comId)->set_shutdown();
}

} // namespace api2
} // namespace korvella
} // namespace tiv
