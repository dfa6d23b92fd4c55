/*
 * Keeps the static pointer from outliving its object: the destructor clears it only if it points
 * here.
 */
#include "StationsContainer.h"

StationsContainer* StationsContainer::_impl = nullptr;

StationsContainer::StationsContainer(QObject* parent)
    : QObject(parent)
{
}

StationsContainer::~StationsContainer()
{
    if (_impl == this)
        _impl = nullptr;
}

void StationsContainer::load(const QByteArray&) {}
