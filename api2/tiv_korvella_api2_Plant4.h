#pragma once

#include "tiv_korvella_api2_Device.h"

namespace tiv {
namespace korvella {
namespace api2 {

class Plant4Impl;

/// The geometry that travels with a map image.
struct Plant4MapInfo
{
    qint32 width = 0;      ///< cells
    qint32 height = 0;     ///< cells
    float resolution = 0;  ///< metres per cell
    float offsetx = 0;     ///< x of the map origin, metres
    float offsety = 0;     ///< y of the map origin, metres
};

/// The program's interface to the fleet server on one connection (by default connection 1): while it exists
/// the connection subscribes the fleet's documents and maps, which the connection's pump hands to the virtual
/// callbacks; the requests send text commands, map-directory requests and edited layout data.
class Plant4 : public Device<Plant4, Plant4Impl>
{
public:
    /// Binds to connection 1; when that connection does not exist yet, stays unbound until setComId.
    Plant4();
    ~Plant4() override;

    // Callbacks, raised by a pump of the connection; the pointers are valid during the call only.
    virtual void mclayoutEvent(const char* data, unsigned int size);
    virtual void mcstatusEvent(const char* data, unsigned int size);
    virtual void pathnetworkEvent(const char* data, unsigned int size);
    virtual void localizationModeEvent(const char* data, unsigned int size);
    /// Every queued fleet log document, oldest first (at most the 20 newest since the last pump).
    virtual void smartlogEvent(const char* data, unsigned int size);
    virtual void smartnavigationplanEvent(const char* data, unsigned int size);
    virtual void smartlocationsEvent(const char* data, unsigned int size);
    virtual void smartstationsEvent(const char* data, unsigned int size);
    virtual void smartrobotinfoEvent(const char* data, unsigned int size);
    virtual void smartmyrobotidEvent(const char* data, unsigned int size);
    virtual void smartjoblistEvent(const char* data, unsigned int size);
    virtual void mapDirEvent(const char* data, unsigned int size);
    virtual void mapDirWithDataEvent(const char* jsonData, unsigned int jsonSize, const char* data,
                                     unsigned int dataSize);
    /// Every queued command response, oldest first (at most the 20 newest since the last pump).
    virtual void fleetcom_responseEvent(const char* data, unsigned int size);
    virtual void mapDir_responseEvent(const char* jsonData, unsigned int jsonSize, const char* data,
                                      unsigned int dataSize);
    virtual void mapEvent(const char* data, unsigned int size, const Plant4MapInfo& info);
    virtual void mapPlannerEvent(const char* data, unsigned int size, const Plant4MapInfo& info);

    /// Delivers the pending fleet data of this object's connection to every Plant4 on it.
    void processEvents();

    // Requests: the bytes are copied at once. Nothing is sent while the object's connection does not exist;
    // none reports a failure.

    /// One text command line (Latin-1, NUL-terminated).
    void sendMessage(const char* message);
    /// A null data pointer or a size of 0 sends an empty data part.
    void mapDirRequest(const char* jsonData, unsigned int jsonSize, const char* data, unsigned int dataSize);
    void mapDirRequest(const char* jsonData, unsigned int jsonSize);
    void savePathNetwork(const char* data, unsigned int size);
    void setSmartLocations(const char* data, unsigned int size);
    void setSmartStations(const char* data, unsigned int size);
    /// The edited navigation map image; its map numbers go out as 0.
    void setMapPlanner(const char* data, unsigned int size);

private:
    /// The worker of the object's connection, or null when the id names no connection.
    WorkerThread* worker() const;
};

extern template class Device<Plant4, Plant4Impl>;

} // namespace api2
} // namespace korvella
} // namespace tiv
