/*
 * Forwards the public connection API to one owned WorkerThread, converting text from Latin-1 on
 * the way in. Each constructor builds on the one with fewer arguments, so the worker exists before
 * a setting reaches it. The callbacks have empty bodies, so a program overrides just those it
 * needs.
 */
#include "tiv_korvella_api2_Com.h"

#include "tiv_korvella_api2_WorkerThread.h"

namespace tiv {
namespace korvella {
namespace api2 {

namespace {

// A function, so that initQt() can run before the worker is built while _worker stays a const
// member set in the initializer list. The owner is still under construction here: a virtual call
// through it would reach Com's empty callbacks, not an override.
WorkerThread* startWorker(Com* owner)
{
    WorkerThread::initQt();
    return new WorkerThread(owner);
}

} // namespace

Com::Com()
    : _worker(startWorker(this))
{
}

Com::Com(const char* name)
    : Com()
{
    setName(name);
}

Com::Com(const char* name, bool multiThreadedSerialization)
    : Com(name)
{
    setMultiThreadedSerializationEnabled(multiThreadedSerialization);
}

Com::Com(const char* name, bool multiThreadedSerialization, bool localIPC)
    : Com(name, multiThreadedSerialization)
{
    // Com has no setter for this, so the choice is made at construction.
    _worker->setLocalIPCEnabled(localIPC);
}

Com::~Com() = default;

void Com::errorEvent(const char*)
{
}

void Com::connectedEvent()
{
}

void Com::connectionClosedEvent()
{
}

void Com::logEvent(const char*, int)
{
}

ComId Com::id() const
{
    return _worker->id();
}

bool Com::connectToServer(bool block)
{
    return _worker->connectToServer(block);
}

void Com::disconnectFromServer()
{
    _worker->disconnectFromServer();
}

bool Com::isConnected() const
{
    return _worker->isConnected();
}

void Com::setAutoReconnectEnabled(bool enable)
{
    _worker->setAutoReconnectEnabled(enable);
}

void Com::setAddress(const char* address)
{
    _worker->setAddress(QString::fromLatin1(address));
}

const char* Com::address() const
{
    return _worker->address();
}

bool Com::isLocalConnection() const
{
    return _worker->isLocalConnection();
}

void Com::setName(const char* name)
{
    _worker->setName(QString::fromLatin1(name));
}

void Com::setMultiThreadedSerializationEnabled(bool enable)
{
    _worker->setMultiThreadedSerializationEnabled(enable);
}

int Com::msecsElapsed() const
{
    return _worker->elapsed();
}

void Com::processEvents()
{
    _worker->processEvents();
}

void Com::processComEvents()
{
    _worker->processComEvents();
}

void Com::processPlant4Events()
{
    _worker->processPlant4Events();
}

void Com::processPowerButtonEvents()
{
    _worker->processPowerButtonEvents();
}

void Com::processChargerEvents()
{
    _worker->processChargerEvents();
}

} // namespace api2
} // namespace korvella
} // namespace tiv
