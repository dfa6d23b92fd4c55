#pragma once

// The hidden half of the device pattern: included by the sources of the device classes only.

#include "tiv_korvella_api2_Device.h"
#include "tiv_korvella_api2_KorvellaException.h"
#include "tiv_korvella_api2_WorkerThread.h"

#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QVector>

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

    /// Hands the latest values to f under the guard, for a kind whose callback or store does more than pass
    /// the values through; returns what f returns.
    template<typename F>
    decltype(auto) withLatest(F f)
    {
        QMutexLocker lock(&_guard);
        return std::apply(f, _values);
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

/// Throws KorvellaException(text) for a channel number that is not below count.
inline void checkChannel(unsigned int number, unsigned int count, const char* text)
{
    if (number >= count)
        throw KorvellaException(text);
}

/// Copies at most max entries of list into the caller's array, never more than the list holds.
template<typename T, typename Out>
void copyOut(const QVector<T>& list, Out* out, int max)
{
    const int count = qMin(max, list.size());
    for (int i = 0; i < count; ++i)
        out[i] = list.at(i);
}

/// Takes entry n of list into value when the list is long enough; a shorter list keeps the old value.
template<typename T, typename Entry>
void takeEntry(const QVector<Entry>& list, int n, T& value)
{
    if (n >= 0 && n < list.size())
        value = list.at(n);
}

/// Base of the hidden object of a kind that has device numbers (cameras, scanners, chargers): registered
/// under its number, and not at all while the number is -1.
template<typename Public, typename Reader>
class NumberedDeviceImpl : public DeviceImpl<Public, Reader>
{
public:
    NumberedDeviceImpl(Public* device, int number)
        : DeviceImpl<Public, Reader>(device)
        , _number(number)
    {
    }

    void addTo(WorkerThread& worker)
    {
        const int n = number();
        if (n >= 0)
            worker.template addReader<Reader>(this, static_cast<unsigned int>(n));
    }

    int number() const
    {
        QMutexLocker lock(&this->_guard);
        return _number;
    }

    /// Stores n; false when it was the stored number already.
    bool changeNumber(int n)
    {
        QMutexLocker lock(&this->_guard);
        if (n == _number)
            return false;
        _number = n;
        return true;
    }

protected:
    int _number;
};

/// Base of the hidden object of a device that reads one entry, selected by number, of a list the robot sends
/// (one analog or digital input, one distance sensor).
template<typename Public, typename Reader, typename T>
class SelectedEntryImpl : public DeviceImpl<Public, Reader>
{
public:
    using DeviceImpl<Public, Reader>::DeviceImpl;

    /// Throws KorvellaException(text) for a number not below count, keeping the old one.
    void select(unsigned int number, unsigned int count, const char* text)
    {
        checkChannel(number, count, text);
        QMutexLocker lock(&this->_guard);
        _number = static_cast<int>(number);
    }

    int number() const
    {
        QMutexLocker lock(&this->_guard);
        return _number;
    }

    T value() const
    {
        QMutexLocker lock(&this->_guard);
        return _value;
    }

protected:
    /// A list too short for the selected number keeps the old value.
    template<typename Entry>
    void storeEntry(const QVector<Entry>& list)
    {
        QMutexLocker lock(&this->_guard);
        takeEntry(list, _number, _value);
    }

    /// Raises callback with the value under the guard.
    void raiseValue(void (Public::*callback)(T))
    {
        QMutexLocker lock(&this->_guard);
        (this->_device->*callback)(_value);
    }

    int _number = 0;
    T _value{};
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
WorkerThread* Device<Public, Impl>::boundWorker() const
{
    return WorkerThread::instance(boundComId());
}

template<typename Public, typename Impl>
template<typename... Params, typename... Args>
void Device<Public, Impl>::processOwnKind(void (WorkerThread::*process)(Params...), Args... args) const
{
    WorkerThread* worker = nullptr;
    try {
        worker = boundWorker();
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
