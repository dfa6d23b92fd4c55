/*
 * Manages the lifetime side of the static instance pointer: null at start, and null again once the
 * registered container is destroyed.
 */
#include "JobContainer.h"

JobContainer* JobContainer::_impl = nullptr;

JobContainer::JobContainer(QObject* parent)
    : QObject(parent)
{
}

JobContainer::~JobContainer()
{
    if (_impl == this)
        _impl = nullptr;
}

void JobContainer::load(const QByteArray&) {}

int JobContainer::personTrackingEnabled(int) const
{
    return 0;
}

int JobContainer::uniqueJobId() const
{
    return 0;
}
