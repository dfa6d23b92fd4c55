/*
 * Creates the one container on the first init() call; later calls keep it, and singleton() returns
 * null before then.
 */
#include "NavAreaContainer.h"

NavAreaContainer* NavAreaContainer::s_singleton = nullptr;

void NavAreaContainer::init()
{
    if (!s_singleton)
        s_singleton = new NavAreaContainer;
}

NavAreaContainer* NavAreaContainer::singleton()
{
    return s_singleton;
}

void NavAreaContainer::setAreas(const QByteArray&) {}
