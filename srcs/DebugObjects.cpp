/*
 * Holds the class-wide instance pointer, which starts null and is reset when the object it points
 * to dies.
 */
#include "DebugObjects.h"

DebugObjects* DebugObjects::_impl = nullptr;

DebugObjects::DebugObjects(QObject* parent)
    : QObject(parent)
{
}

DebugObjects::~DebugObjects()
{
    // Another instance may be registered, so only the registered one clears the pointer.
    if (_impl == this)
        _impl = nullptr;
}

void DebugObjects::removeObjects(int) {}

void DebugObjects::loadData(int, const QByteArray&, const QByteArray&) {}
