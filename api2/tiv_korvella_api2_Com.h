#pragma once

#include "tiv_korvella_api2_ComId.h"

#include <memory>

namespace tiv {
namespace korvella {
namespace api2 {

class WorkerThread;

/// One connection to a robot-protocol server (the fleet server or a robot), served by a worker thread of its
/// own. Nothing arrives until the program pumps it with processEvents(); the callbacks then run in the pumping
/// thread. Derive from it and override the callbacks.
class Com
{
public:
    Com();
    /// Latin-1, NUL-terminated; null or empty gives the default client name.
    explicit Com(const char* name);
    Com(const char* name, bool multiThreadedSerialization);
    Com(const char* name, bool multiThreadedSerialization, bool localIPC);
    /// Ends the worker thread; the connection is closed.
    virtual ~Com();

    // Callbacks, raised only by processEvents() and processComEvents(); the texts live during the call.
    virtual void errorEvent(const char* errorString);
    virtual void connectedEvent();
    virtual void connectionClosedEvent();
    virtual void logEvent(const char* message, int level);

    ComId id() const;
    /// Blocking: returns true once connected, or throws KorvellaException("The connection has been refused.").
    /// Non-blocking: returns at once; the outcome arrives as callbacks.
    bool connectToServer(bool block);
    /// When connected, disconnects and waits until the connection is down.
    void disconnectFromServer();
    bool isConnected() const;
    /// Reconnects by itself every 200 ms after a loss while enabled.
    void setAutoReconnectEnabled(bool enable);
    /// "host" or "host:port"; takes effect with the next connect.
    void setAddress(const char* address);
    /// Valid until the same thread asks this connection again.
    const char* address() const;
    /// Whether the server address is a numeric address of this machine.
    bool isLocalConnection() const;
    void setName(const char* name);
    void setMultiThreadedSerializationEnabled(bool enable);
    /// Milliseconds since the connection came up; 0 while it is down.
    int msecsElapsed() const;

    /// Connection events, then the latest data of every kind.
    void processEvents();
    void processComEvents();
    void processPlant4Events();
    void processPowerButtonEvents();
    void processChargerEvents();

private:
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;

    const std::unique_ptr<WorkerThread> _worker;
};

} // namespace api2
} // namespace korvella
} // namespace tiv
