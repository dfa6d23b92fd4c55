/*
 * Keeps the two map layers pushed in through the setters and answers image requests by id. A
 * request runs through image(), which finds the picture here or asks the singleton that owns it,
 * and then through forScene(), which settles the pixel format. The results share their data with
 * the stored picture where they can. The setters tell no view to reload, so whoever calls them has
 * to do that afterwards.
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

// Premultiplying scales each colour by its alpha, so it leaves an opaque pixel and an all-zero
// pixel as they are. A value such as 0x00FFFFFF fails the test: it is just as invisible, but its
// colour bytes would have to become 0.
bool opaqueOrClear(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* pixel = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const QRgb* const end = pixel + image.width();
        for (; pixel != end; ++pixel) {
            if (*pixel != 0 && qAlpha(*pixel) != 255)
                return false;
        }
    }
    return true;
}

QImage transparentPixel()
{
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    pixel.fill(0);
    return pixel;
}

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
    // Another instance may be the registered one, and destroying this one must not unregister it.
    if (_impl == this)
        _impl = nullptr;
}

void MapProvider::setLocalisationMap(const QImage& image)
{
    m_localisationMap = image;
    // Nothing sets this back, so the placeholder counts as served only until the first call.
    m_hasLocalisationMap = true;
}

void MapProvider::setNavigationMap(const QImage& image)
{
    m_navigationMap = image;
}

QImage MapProvider::localisationMap() const
{
    return m_localisationMap;
}

QImage MapProvider::navigationMap() const
{
    return m_navigationMap;
}

bool MapProvider::hasLocalisationMap() const
{
    return m_hasLocalisationMap;
}

QImage MapProvider::forScene(const QImage& image)
{
    if (image.format() != QImage::Format_ARGB32 || !opaqueOrClear(image))
        return image;
    // A read-only image over the same pixels, which keeps a shared copy of the original alive as long as it lives.
    auto* owner = new QImage(image);
    return QImage(owner->constBits(), owner->width(), owner->height(), owner->bytesPerLine(),
                  QImage::Format_ARGB32_Premultiplied, [](void* info) { delete static_cast<QImage*>(info); }, owner);
}

QImage MapProvider::requestImage(const QString& id, QSize*, const QSize&)
{
    const QImage stored = image(id);
    // A null answer would be logged by the view as a failure; nothing is to be shown yet.
    return stored.isNull() ? transparentPixel() : forScene(stored);
}

QImage MapProvider::image(const QString& id) const
{
    if (id == QLatin1String("localisationMap"))
        return m_localisationMap;
    if (id == QLatin1String("navigationMap"))
        return m_navigationMap;
    if (id == QLatin1String("navEditor"))
        return NavMapPainter::_impl ? NavMapPainter::_impl->image() : QImage();
    if (id.startsWith(costMapPrefix)) {
        // "costMap12" asks for robot 12; a rest that is not a number becomes 0.
        const int robotId = QString(id).remove(costMapPrefix).toInt();
        return RobotContainer::_impl ? RobotContainer::_impl->costMap(robotId) : QImage();
    }
    if (id.startsWith(previewPrefix))
        return MyPlant4::_impl ? MyPlant4::_impl->mapPreviews().value(id.mid(previewPrefix.size())) : QImage();
    // An unknown id ends up as the transparent pixel in requestImage().
    return QImage();
}
