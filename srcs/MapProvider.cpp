/*
 * Answers image requests by id. The localisation and navigation maps are stored here by their
 * setters; the other images are fetched on request from the singletons that hold them, and an
 * unknown id gives a null image.
 */
#include "MapProvider.h"

#include "MyPlant4.h"
#include "NavMapPainter.h"
#include "RobotContainer.h"

#include <QDebug>

MapProvider* MapProvider::_impl = nullptr;

namespace {
const QString costMapPrefix = QStringLiteral("costMap");
const QString previewPrefix = QStringLiteral("preview-");
} // namespace

MapProvider::MapProvider()
    : QQuickImageProvider(QQmlImageProviderBase::Image)
    , m_localisationMap(QStringLiteral(":/defaultmap"))
{
    qDebug() << "default map size: " << m_localisationMap.size();
}

MapProvider::~MapProvider()
{
    qDebug() << "MapProvider::~MapProvider()";
    if (_impl == this)
        _impl = nullptr;
}

void MapProvider::setLocalisationMap(const QImage& image)
{
    m_localisationMap = image;
    m_hasLocalisationMap = true;
}

void MapProvider::setNavigationMap(const QImage& image)
{
    m_navigationMap = image;
}

bool MapProvider::hasLocalisationMap() const
{
    return m_hasLocalisationMap;
}

QImage MapProvider::requestImage(const QString& id, QSize*, const QSize&)
{
    if (id == QLatin1String("localisationMap"))
        return m_localisationMap;
    if (id == QLatin1String("navigationMap"))
        return m_navigationMap;
    // While the singleton behind an id does not exist, the request gets a null image.
    if (id == QLatin1String("navEditor"))
        return NavMapPainter::_impl ? NavMapPainter::_impl->image() : QImage();
    if (id.startsWith(costMapPrefix)) {
        // The robot id follows the prefix: "costMap12" asks for robot 12. A rest that is not a
        // number reads as 0.
        const int robotId = QString(id).remove(costMapPrefix).toInt();
        return RobotContainer::_impl ? RobotContainer::_impl->costMap(robotId) : QImage();
    }
    // The text after the prefix is the lookup key: "preview-hall" looks up "hall".
    if (id.startsWith(previewPrefix))
        return MyPlant4::_impl ? MyPlant4::_impl->mapPreviews().value(id.mid(previewPrefix.size())) : QImage();
    return QImage();
}
