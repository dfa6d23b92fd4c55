/*
 * Maintains the static instance pointer, which the destructor clears only when it refers to the
 * object being destroyed.
 */
#include "PathStatus.h"

PathStatus* PathStatus::_impl = nullptr;

PathStatus::PathStatus(QObject* parent)
    : QObject(parent)
{
}

PathStatus::~PathStatus()
{
    if (_impl == this)
        _impl = nullptr;
}

void PathStatus::setLayout(const char*, unsigned int) {}

void PathStatus::setStatus(const char*, unsigned int) {}
