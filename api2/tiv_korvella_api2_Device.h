#pragma once

#include "tiv_korvella_api2_ComObject.h"

#include <memory>

namespace tiv {
namespace korvella {
namespace api2 {

class WorkerThread;

/// Base of every device object (and of Plant4): owns the hidden object, which is a reader, and keeps it
/// registered with the worker thread of the connection the object is bound to. Public is the device class,
/// Impl its hidden class (a DeviceImpl). The members are defined in tiv_korvella_api2_Device_p.h; each device's
/// source instantiates them for its class.
template<typename Public, typename Impl>
class Device : public ComObject
{
public:
    /// Unregisters the hidden object (a connection that no longer exists is ignored) and deletes it.
    ~Device() override;

    /// Rebinds to another connection; the null id leaves the object unbound. Throws
    /// KorvellaException("Invalid comID") when id names no connection: the id stays stored, the object unbound.
    void setComId(const ComId& id);

    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

protected:
    /// Creates the hidden object for self, the device under construction; it is not registered yet.
    explicit Device(Public* self);

    /// Binds as the constructors do: an id that names no connection leaves the object unbound with the id
    /// stored, and it is not bound later by itself.
    void bindAtConstruction(const ComId& id);
    /// The stored connection id, read under the hidden object's guard.
    ComId boundComId() const;
    /// The worker of the stored connection; throws KorvellaException("Invalid comID") when it names none.
    WorkerThread* boundWorker() const;
    /// Delivers one kind alone on this object's connection, in the calling thread; an id that names no
    /// connection does nothing.
    template<typename... Params, typename... Args>
    void processOwnKind(void (WorkerThread::*process)(Params...), Args... args) const;

    const std::unique_ptr<Impl> _impl;

private:
    void unregister();
};

} // namespace api2
} // namespace korvella
} // namespace tiv
