/*
 * Splits the id at the colon and asks the registry for the picture; an id without exactly two
 * parts, or no registry, gives a null image.
 */
#include "DebugObjectsImageProvider.h"

#include "DebugObjects.h"

#include <QStringList>

DebugObjectsImageProvider* DebugObjectsImageProvider::_impl = nullptr;

DebugObjectsImageProvider::DebugObjectsImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

QImage DebugObjectsImageProvider::requestImage(const QString& id, QSize*, const QSize&)
{
    const QStringList parts = id.split(QLatin1Char(':'));
    if (parts.size() != 2 || !DebugObjects::_impl)
        return QImage();
    return DebugObjects::_impl->getImage(parts.at(0).toInt(), parts.at(1));
}
