/*
 * Joins the fleet reader interface to Plant4's callbacks: the set_ overrides take in data, the
 * process_ overrides hand it out, and private helpers do the work for four shapes of data. Both
 * sides meet in _stored, one slot per kind, under the guard inherited from DeviceImpl. A further
 * kind needs its own FleetKind value, a set_ and process_ pair using helpers of the same shape,
 * and a callback in Plant4.
 */
#pragma once

#include "tiv_korvella_api2_Device_p.h"
#include "tiv_korvella_api2_Plant4.h"

#include <QByteArray>
#include <QList>

namespace tiv {
namespace korvella {
namespace api2 {

/// Plant4's reader: keeps the latest document of each fleet kind (a queue of at most 20 for the fleet log and
/// the command responses) and hands them to Plant4's callbacks.
class Plant4Impl : public DeviceImpl<Plant4, Plant4Reader>
{
public:
    // Applies to each queue separately, so a burst of log entries does not push out command
    // responses.
    static const int maxQueued = 20;

    using DeviceImpl::DeviceImpl;

    // The process_ overrides run on the pumping thread and call the device's callback before they
    // return.
    void process_mclayout_event() override;
    void process_mcstatus_event() override;
    void process_pathnetwork_event() override;
    void process_localizationMode_event() override;
    // Empties its queue, so a second call without new entries raises nothing; the same holds for
    // the command responses.
    void process_smartlog_event() override;
    void process_smartnavigationplan_event() override;
    void process_smartlocations_event() override;
    void process_smartstations_event() override;
    void process_smartrobotinfo_event() override;
    void process_smartmyrobotid_event() override;
    void process_smartjoblist_event() override;
    void process_mapDir_event() override;
    void process_mapDirWithData_event() override;
    void process_fleetcom_response_event() override;
    void process_mapDir_response_event() override;
    void process_map_event() override;
    void process_mapPlanner_event() override;
    // The set_ overrides run on the worker thread and only store; no callback is raised from them.
    void set_mclayout(const QByteArray& data) override;
    void set_mcstatus(const QByteArray& data) override;
    void set_pathnetwork(const QByteArray& data) override;
    void set_localizationMode(const QByteArray& data) override;
    void set_smartlog(const QByteArray& data) override;
    void set_smartnavigationplan(const QByteArray& data) override;
    void set_smartlocations(const QByteArray& data) override;
    void set_smartstations(const QByteArray& data) override;
    void set_smartrobotinfo(const QByteArray& data) override;
    void set_smartmyrobotid(const QByteArray& data) override;
    void set_smartjoblist(const QByteArray& data) override;
    void set_mapDir(const QByteArray& data) override;
    void set_mapDirWithData(const QByteArray& jsonData, const QByteArray& data) override;
    void set_fleetcom_response(const QByteArray& data) override;
    void set_mapDir_response(const QByteArray& jsonData, const QByteArray& data) override;
    void set_map(const QByteArray& data, int width, int height, float resolution, float offsetx,
                 float offsety) override;
    void set_mapPlanner(const QByteArray& data, int width, int height, float resolution, float offsetx,
                        float offsety) override;

private:
    using DocumentCallback = void (Plant4::*)(const char*, unsigned int);
    using PairCallback = void (Plant4::*)(const char*, unsigned int, const char*, unsigned int);
    using MapCallback = void (Plant4::*)(const char*, unsigned int, const Plant4MapInfo&);

    /// What is stored of one fleet kind: a document, a pair's two parts, a map with its geometry, or a queue.
    struct Stored
    {
        // Also holds the JSON part of a pair or the image bytes of a map.
        QByteArray document;
        // The second part of a pair; stays empty for the other shapes.
        QByteArray data;
        // Written by storeMap only, so it keeps its zeros in slots that hold no map.
        Plant4MapInfo info;
        // Oldest entry first; filled by enqueue and emptied by raiseQueue.
        QList<QByteArray> queue;
    };

    // The store helpers take the guard themselves, so the set_ methods call them without holding
    // it.
    void storeDocument(FleetKind kind, const QByteArray& document);
    void storePair(FleetKind kind, const QByteArray& jsonData, const QByteArray& data);
    void storeMap(FleetKind kind, const QByteArray& data, const Plant4MapInfo& info);
    void enqueue(FleetKind kind, const QByteArray& document);
    // The callback type ties each raise helper to one signature, so a pair callback does not
    // compile here. A wrong kind does compile and would deliver another slot's content.
    void raiseDocument(FleetKind kind, DocumentCallback callback);
    void raisePair(FleetKind kind, PairCallback callback);
    void raiseMap(FleetKind kind, MapCallback callback);
    void raiseQueue(FleetKind kind, DocumentCallback callback);

    // Indexed directly by FleetKind, so the kinds used must lie between 0 and FleetKindCount - 1.
    Stored _stored[FleetKindCount];
};

} // namespace api2
} // namespace korvella
} // namespace tiv
