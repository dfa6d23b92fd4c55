/*
 * Starts the static instance pointer at null and clears it with its object.
 */
#include "PathNetwork.h"

PathNetwork* PathNetwork::_impl = nullptr;

PathNetwork::PathNetwork(QObject* parent)
    : QObject(parent)
{
}

PathNetwork::~PathNetwork()
{
    if (_impl == this)
        _impl = nullptr;
}

void PathNetwork::setNetwork(const QByteArray&) {}
