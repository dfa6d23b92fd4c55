/*
 * Keeps the static instance pointer from dangling: the destructor resets it, but only if it points
 * to the dying container.
 */
#include "GoalPoseContainer.h"

GoalPoseContainer* GoalPoseContainer::_impl = nullptr;

GoalPoseContainer::GoalPoseContainer(QObject* parent)
    : QObject(parent)
{
}

GoalPoseContainer::~GoalPoseContainer()
{
    if (_impl == this)
        _impl = nullptr;
}

void GoalPoseContainer::load(const QByteArray&) {}

int GoalPoseContainer::findFirstFreeId() const
{
    return 1;
}
