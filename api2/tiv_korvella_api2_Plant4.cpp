/*
 * Forwards fleet requests to the worker of the bound connection and gives the callbacks empty
 * bodies, so a subclass overrides just those it wants. Each request looks its worker up again
 * through worker(), so it follows a changed connection id, and does nothing when the lookup gives
 * null. Byte data passes through bytes() first, which detaches it from the caller's buffer.
 */
#include "tiv_korvella_api2_Plant4.h"

#include "tiv_korvella_api2_Plant4Impl.h"

namespace tiv {
namespace korvella {
namespace api2 {

// Instantiated here, where Plant4Impl is a complete type; the header's extern declaration keeps
// other units from doing it again.
template class Device<Plant4, Plant4Impl>;

namespace {

// A null pointer gives no bytes.
QByteArray bytes(const char* data, unsigned int size)
{
    // The explicit size lets the data contain zero bytes, which a NUL-terminated conversion would
    // cut off.
    return data ? QByteArray(data, static_cast<int>(size)) : QByteArray();
}

} // namespace

Plant4::Plant4()
    : Device(this)
{
    bindAtConstruction(_comId);
}

Plant4::~Plant4() = default;

void Plant4::mclayoutEvent(const char*, unsigned int)
{
}

void Plant4::mcstatusEvent(const char*, unsigned int)
{
}

void Plant4::pathnetworkEvent(const char*, unsigned int)
{
}

void Plant4::localizationModeEvent(const char*, unsigned int)
{
}

void Plant4::smartlogEvent(const char*, unsigned int)
{
}

void Plant4::smartnavigationplanEvent(const char*, unsigned int)
{
}

void Plant4::smartlocationsEvent(const char*, unsigned int)
{
}

void Plant4::smartstationsEvent(const char*, unsigned int)
{
}

void Plant4::smartrobotinfoEvent(const char*, unsigned int)
{
}

void Plant4::smartmyrobotidEvent(const char*, unsigned int)
{
}

void Plant4::smartjoblistEvent(const char*, unsigned int)
{
}

void Plant4::mapDirEvent(const char*, unsigned int)
{
}

void Plant4::mapDirWithDataEvent(const char*, unsigned int, const char*, unsigned int)
{
}

void Plant4::fleetcom_responseEvent(const char*, unsigned int)
{
}

void Plant4::mapDir_responseEvent(const char*, unsigned int, const char*, unsigned int)
{
}

void Plant4::mapEvent(const char*, unsigned int, const Plant4MapInfo&)
{
}

void Plant4::mapPlannerEvent(const char*, unsigned int, const Plant4MapInfo&)
{
}

void Plant4::processEvents()
{
    processOwnKind(&WorkerThread::processPlant4Events);
}

void Plant4::sendMessage(const char* message)
{
    // The conversion stops at the terminating zero. A null message becomes an empty string and is
    // still handed to the worker.
    if (WorkerThread* const target = worker())
        target->set_fleetcom_request(QString::fromLatin1(message));
}

void Plant4::mapDirRequest(const char* jsonData, unsigned int jsonSize, const char* data, unsigned int dataSize)
{
    if (WorkerThread* const target = worker())
        target->set_mapDir_request(bytes(jsonData, jsonSize), bytes(data, dataSize));
}

void Plant4::mapDirRequest(const char* jsonData, unsigned int jsonSize)
{
    // Shares the path of the four-argument form; the null pointer reaches bytes() and becomes an
    // empty data part.
    mapDirRequest(jsonData, jsonSize, nullptr, 0);
}

void Plant4::savePathNetwork(const char* data, unsigned int size)
{
    if (WorkerThread* const target = worker())
        target->set_pathnetwork_edited(bytes(data, size));
}

void Plant4::setSmartLocations(const char* data, unsigned int size)
{
    if (WorkerThread* const target = worker())
        target->set_smartlocations_edited(bytes(data, size));
}

void Plant4::setSmartStations(const char* data, unsigned int size)
{
    if (WorkerThread* const target = worker())
        target->set_smartstations_edited(bytes(data, size));
}

void Plant4::setMapPlanner(const char* data, unsigned int size)
{
    if (WorkerThread* const target = worker())
        target->set_mapPlannerEdited(bytes(data, size));
}

WorkerThread* Plant4::worker() const
{
    // An id that names no connection makes the lookup throw. Turning that into null here is what
    // keeps the requests from throwing; exceptions of other types still pass through.
    try {
        return WorkerThread::instance(boundComId());
    } catch (const KorvellaException&) {
        return nullptr;
    }
}

} // namespace api2
} // namespace korvella
} // namespace tiv
