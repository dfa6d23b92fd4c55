#pragma once

// The hidden half of the device pattern: included by the sources of the device classes only.

#include "tiv_korvella_api2_Device.h"
#include "tiv_korvella_api2_KorvellaException.h"
#include "tiv_korvella_api2_WorkerThread.h"

#include <QMutexLocker>
#include <QRecursiveMutex>

#include <tuple>

namespace tiv {
namespace korvella {
namespace api2 {

/// Base of a device's hidden object: a reader of its kind with a back pointer to its device, the guard, and
/// optionally the latest values of the kind (Values, in the order of the payload's fields).
template<typename Public, typename Reader, typename... Values>
class DeviceImpl : public Reader
{
public:
    explicit DeviceImpl(Public* device)
        : _device(device)
    {
    }

    /// Recursive: a callback runs under it and may call its own object's getters and commands.
    QRecursiveMutex& guard() const { return _guard; }

    // Registration with a worker; a numbered kind's hidden class hides these with its own, which pass its
    // number. Never called with the guard held: the registry takes the worker's reader lock first.
    void addTo(WorkerThread& worker) { worker.addReader<Reader>(this); }
    void removeFrom(WorkerThread& worker) { worker.removeReader<Reader>(this); }

    /// A consistent copy of the latest values.
    std::tuple<Values...> latest() const
    {
        QMutexLocker lock(&_guard);
        return _values;
    }

protected:
    /// Replaces the latest values; for the set operations (worker thread).
    void store(const Values&... values)
    {
        QMutexLocker lock(&_guard);
        _values = std::tuple<Values...>(values...);
    }

    /// Calls the device's callback with the latest values; for the process operations (pumping thread).
    template<typename... Params>
    void raise(void (Public::*callback)(Params...))
    {
        QMutexLocker lock(&_guard);
        std::apply([this, callback](const Values&... values) { (_device->*callback)(values...); }, _values);
    }

    Public* const _device;
    mutable QRecursiveMutex _guard;
    std::tuple<Values...> _values{};
};

template<typename Public, typename Impl>
Device<Public, Impl>::Device(Public* self)
    : _impl(new Impl(self))
{
}

template<typename Public, typename Impl>
Device<Public, Impl>::~Device()
{
    unregister();
    delete _impl;
}

template<typename Public, typename Impl>
void Device<Public, Impl>::setComId(const ComId& id)
{
    unregister();
    {
        QMutexLocker lock(&_impl->guard());
        _comId = id;
    }
    if (!id.isNull())
        _impl->addTo(*WorkerThread::instance(id));
}

template<typename Public, typename Impl>
void Device<Public, Impl>::bindAtConstruction(const ComId& id)
{
    try {
        setComId(id);
    } catch (const KorvellaException&) {
        // Unbound until setComId is called again.
    }
}

template<typename Public, typename Impl>
ComId Device<Public, Impl>::boundComId() const
{
    QMutexLocker lock(&_impl->guard());
    return _comId;
}

template<typename Public, typename Impl>
template<typename... Params, typename... Args>
void Device<Public, Impl>::processOwnKind(void (WorkerThread::*process)(Params...), Args... args) const
{
    WorkerThread* worker = nullptr;
    try {
        worker = WorkerThread::instance(boundComId());
    } catch (const KorvellaException&) {
        return;
    }
    (worker->*process)(args...);
}

template<typename Public, typename Impl>
void Device<Public, Impl>::unregister()
{
    WorkerThread* worker = nullptr;
    try {
        worker = WorkerThread::instance(boundComId());
    } catch (const KorvellaException&) {
        return;
    }
    _impl->removeFrom(*worker);
}

} // namespace api2
} // namespace korvella
} // namespace tiv
