/*
 * Carries fleet data from the worker thread to the pumping thread through one _stored slot per
 * kind, guarded by _guard. Each set_ method picks a store helper for its shape of data (document,
 * pair, map or queue) and its process_ method picks the matching raise helper, so the two must
 * agree on kind and shape. Single values are overwritten by the next store, so only the newest one
 * before a pump is seen, while queued kinds deliver each entry still waiting. Callbacks run with
 * _guard held, so a slow one delays stores from the worker thread.
 */
#include "tiv_korvella_api2_Plant4Impl.h"

namespace tiv {
namespace korvella {
namespace api2 {

namespace {

unsigned int sizeOf(const QByteArray& bytes)
{
    // A QByteArray's size is not negative, so the cast keeps its value.
    return static_cast<unsigned int>(bytes.size());
}

// Bundles the geometry so that it is stored and delivered as one value. The last three parameters
// are all floats, so swapped arguments would still compile.
Plant4MapInfo mapInfo(int width, int height, float resolution, float offsetx, float offsety)
{
    Plant4MapInfo info;
    info.width = width;
    info.height = height;
    info.resolution = resolution;
    info.offsetx = offsetx;
    info.offsety = offsety;
    return info;
}

} // namespace

// ---- stores, worker thread

void Plant4Impl::set_mclayout(const QByteArray& data)
{
    storeDocument(FleetMclayout, data);
}

void Plant4Impl::set_mcstatus(const QByteArray& data)
{
    storeDocument(FleetMcstatus, data);
}

void Plant4Impl::set_pathnetwork(const QByteArray& data)
{
    storeDocument(FleetPathnetwork, data);
}

void Plant4Impl::set_localizationMode(const QByteArray& data)
{
    storeDocument(FleetLocalizationMode, data);
}

void Plant4Impl::set_smartlog(const QByteArray& data)
{
    // Queued instead of overwritten, so two entries arriving between pumps are both delivered.
    enqueue(FleetSmartlog, data);
}

void Plant4Impl::set_smartnavigationplan(const QByteArray& data)
{
    storeDocument(FleetSmartnavigationplan, data);
}

void Plant4Impl::set_smartlocations(const QByteArray& data)
{
    storeDocument(FleetSmartlocations, data);
}

void Plant4Impl::set_smartstations(const QByteArray& data)
{
    storeDocument(FleetSmartstations, data);
}

void Plant4Impl::set_smartrobotinfo(const QByteArray& data)
{
    storeDocument(FleetSmartrobotinfo, data);
}

void Plant4Impl::set_smartmyrobotid(const QByteArray& data)
{
    storeDocument(FleetSmartmyrobotid, data);
}

void Plant4Impl::set_smartjoblist(const QByteArray& data)
{
    storeDocument(FleetSmartjoblist, data);
}

void Plant4Impl::set_mapDir(const QByteArray& data)
{
    storeDocument(FleetMapDir, data);
}

void Plant4Impl::set_mapDirWithData(const QByteArray& jsonData, const QByteArray& data)
{
    storePair(FleetMapDirWithData, jsonData, data);
}

void Plant4Impl::set_fleetcom_response(const QByteArray& data)
{
    // Queued like the log, so a second response does not replace one that is still waiting.
    enqueue(FleetFleetcomResponse, data);
}

void Plant4Impl::set_mapDir_response(const QByteArray& jsonData, const QByteArray& data)
{
    storePair(FleetMapDirResponse, jsonData, data);
}

void Plant4Impl::set_map(const QByteArray& data, int width, int height, float resolution, float offsetx,
                         float offsety)
{
    storeMap(FleetMap, data, mapInfo(width, height, resolution, offsetx, offsety));
}

void Plant4Impl::set_mapPlanner(const QByteArray& data, int width, int height, float resolution, float offsetx,
                                float offsety)
{
    storeMap(FleetMapPlanner, data, mapInfo(width, height, resolution, offsetx, offsety));
}

void Plant4Impl::storeDocument(FleetKind kind, const QByteArray& document)
{
    QMutexLocker lock(&_guard);
    // Replaces the previous document whether or not it was delivered. QByteArray shares its buffer
    // by reference count, so the lock is held only briefly.
    _stored[kind].document = document;
}

void Plant4Impl::storePair(FleetKind kind, const QByteArray& jsonData, const QByteArray& data)
{
    // One lock covers both parts, so raisePair cannot combine the JSON of one message with the
    // data of another.
    QMutexLocker lock(&_guard);
    _stored[kind].document = jsonData;
    _stored[kind].data = data;
}

void Plant4Impl::storeMap(FleetKind kind, const QByteArray& data, const Plant4MapInfo& info)
{
    QMutexLocker lock(&_guard);
    // The image bytes go into the document field, where raiseMap reads them; the data field is
    // used by pairs only.
    _stored[kind].document = data;
    _stored[kind].info = info;
}

void Plant4Impl::enqueue(FleetKind kind, const QByteArray& document)
{
    QMutexLocker lock(&_guard);
    QList<QByteArray>& queue = _stored[kind].queue;
    queue.append(document);
    // Drops the oldest entry after the append: with 20 waiting, the next makes 21 and the front
    // one goes, leaving 20. One removal is enough because each call adds a single entry.
    if (queue.size() > maxQueued)
        queue.removeFirst();
}

// ---- delivery, pumping thread

void Plant4Impl::process_mclayout_event()
{
    // The callbacks are virtual, so calling through the member pointer still reaches a subclass's
    // override.
    raiseDocument(FleetMclayout, &Plant4::mclayoutEvent);
}

void Plant4Impl::process_mcstatus_event()
{
    raiseDocument(FleetMcstatus, &Plant4::mcstatusEvent);
}

void Plant4Impl::process_pathnetwork_event()
{
    raiseDocument(FleetPathnetwork, &Plant4::pathnetworkEvent);
}

void Plant4Impl::process_localizationMode_event()
{
    raiseDocument(FleetLocalizationMode, &Plant4::localizationModeEvent);
}

void Plant4Impl::process_smartlog_event()
{
    // Raises once per waiting entry and not at all for an empty queue, whereas the document, pair
    // and map kinds raise even when nothing was stored.
    raiseQueue(FleetSmartlog, &Plant4::smartlogEvent);
}

void Plant4Impl::process_smartnavigationplan_event()
{
    raiseDocument(FleetSmartnavigationplan, &Plant4::smartnavigationplanEvent);
}

void Plant4Impl::process_smartlocations_event()
{
    raiseDocument(FleetSmartlocations, &Plant4::smartlocationsEvent);
}

void Plant4Impl::process_smartstations_event()
{
    raiseDocument(FleetSmartstations, &Plant4::smartstationsEvent);
}

void Plant4Impl::process_smartrobotinfo_event()
{
    raiseDocument(FleetSmartrobotinfo, &Plant4::smartrobotinfoEvent);
}

void Plant4Impl::process_smartmyrobotid_event()
{
    raiseDocument(FleetSmartmyrobotid, &Plant4::smartmyrobotidEvent);
}

void Plant4Impl::process_smartjoblist_event()
{
    raiseDocument(FleetSmartjoblist, &Plant4::smartjoblistEvent);
}

void Plant4Impl::process_mapDir_event()
{
    raiseDocument(FleetMapDir, &Plant4::mapDirEvent);
}

void Plant4Impl::process_mapDirWithData_event()
{
    raisePair(FleetMapDirWithData, &Plant4::mapDirWithDataEvent);
}

void Plant4Impl::process_fleetcom_response_event()
{
    raiseQueue(FleetFleetcomResponse, &Plant4::fleetcom_responseEvent);
}

void Plant4Impl::process_mapDir_response_event()
{
    raisePair(FleetMapDirResponse, &Plant4::mapDir_responseEvent);
}

void Plant4Impl::process_map_event()
{
    raiseMap(FleetMap, &Plant4::mapEvent);
}

void Plant4Impl::process_mapPlanner_event()
{
    raiseMap(FleetMapPlanner, &Plant4::mapPlannerEvent);
}

// The stored value stays and is delivered again whenever its kind is pending.
void Plant4Impl::raiseDocument(FleetKind kind, DocumentCallback callback)
{
    QMutexLocker lock(&_guard);
    // The local copy holds its own reference to the bytes, so the pointer stays valid throughout
    // the callback. Before the first store it is empty, and the callback gets a size of 0 with a
    // pointer that is not null.
    const QByteArray document = _stored[kind].document;
    (_device->*callback)(document.constData(), sizeOf(document));
}

void Plant4Impl::raisePair(FleetKind kind, PairCallback callback)
{
    QMutexLocker lock(&_guard);
    const Stored& stored = _stored[kind];
    const QByteArray jsonData = stored.document;
    const QByteArray data = stored.data;
    (_device->*callback)(jsonData.constData(), sizeOf(jsonData), data.constData(), sizeOf(data));
}

void Plant4Impl::raiseMap(FleetKind kind, MapCallback callback)
{
    QMutexLocker lock(&_guard);
    // Image and geometry are read under the same lock that storeMap takes, so width and height
    // belong to these bytes.
    const QByteArray data = _stored[kind].document;
    const Plant4MapInfo info = _stored[kind].info;
    (_device->*callback)(data.constData(), sizeOf(data), info);
}

void Plant4Impl::raiseQueue(FleetKind kind, DocumentCallback callback)
{
    QMutexLocker lock(&_guard);
    // Walks a copy from oldest to newest. Should a callback throw, the clear below is not reached
    // and the next pump starts again with the first entry.
    const QList<QByteArray> queue = _stored[kind].queue;
    for (const QByteArray& document : queue)
        (_device->*callback)(document.constData(), sizeOf(document));
    // Still under the lock taken above, so an entry that another thread is waiting to add lands in
    // the emptied queue and is kept for the next pump.
    _stored[kind].queue.clear();
}

} // namespace api2
} // namespace korvella
} // namespace tiv
