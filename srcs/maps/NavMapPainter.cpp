/*
 * Holds the picture being edited and changes it in place. startEditing() or resetNavMap() loads it
 * from MapProvider, drawPoint() and filterNavMap() alter it, and each of these ends in notify() so
 * that the view fetches it again. acceptChanges() hands it to the compressor, whose mapChanged
 * signal brings back the bytes that go to MyPlant4. Until then the edits stay in this object.
 */
#include "NavMapPainter.h"

#include "MapProvider.h"
#include "MapProviderNotifier.h"
#include "MyPlant4.h"

#include <QDebug>
#include <QPainter>

NavMapPainter* NavMapPainter::_impl = nullptr;

namespace {
// Cells are compared as whole 32-bit values, alpha included, which is one reason the working image
// is kept in ARGB32.
const QRgb freeCell = 0xFFFFFFFF;
const QRgb forbiddenCell = 0xFFFF0000;
const int brushSize = 10;
} // namespace

NavMapPainter::NavMapPainter(QObject* parent)
    : QObject(parent)
{
    connect(&m_mapCompressor, &MapCompressor::mapChanged, this, &NavMapPainter::on_mapCompressor_mapChanged);
}

NavMapPainter::~NavMapPainter()
{
    qDebug() << "NavMapPainter::~NavMapPainter()";
    if (_impl == this)
        _impl = nullptr;
}

QImage NavMapPainter::image() const
{
    return m_image;
}

void NavMapPainter::notify()
{
    if (MapProviderNotifier::_impl)
        MapProviderNotifier::_impl->emitNavEditorMapChanged();
}

void NavMapPainter::takeServedMap(QImage (MapProvider::*map)() const)
{
    m_image = MapProvider::_impl ? (MapProvider::_impl->*map)() : QImage();
    // Shared until the first paint, which detaches it; the placeholder picture may come in another format.
    if (!m_image.isNull() && m_image.format() != QImage::Format_ARGB32)
        m_image.convertTo(QImage::Format_ARGB32);
}

void NavMapPainter::startEditing()
{
    takeServedMap(&MapProvider::navigationMap);
    // The provider has no built-in navigation map, so the image loaded here is either one that was
    // set or null.
    m_isPlaceholder = false;
    qDebug() << "NavMapPainter::startEditing " << m_image.width() << "/" << m_image.height();
    notify();
}

void NavMapPainter::resetNavMap()
{
    takeServedMap(&MapProvider::localisationMap);
    m_isPlaceholder = !MapProvider::_impl || !MapProvider::_impl->hasLocalisationMap();
    notify();
}

void NavMapPainter::drawPoint(double x, double y, bool forbidden)
{
    qDebug() << "NavMapPainter::drawPoint " << x << "/" << y << " forbidden:" << (forbidden ? "true" : "false");
    QPainter painter(&m_image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // With a square cap a single point comes out as a filled square of brushSize pixels a side.
    // Antialiasing stays off because blended edge pixels would be neither free nor forbidden.
    painter.setPen(QPen(QBrush(QColor::fromRgba(forbidden ? forbiddenCell : freeCell)), brushSize, Qt::SolidLine,
                        Qt::SquareCap, Qt::BevelJoin));
    painter.drawPoint(QPoint(static_cast<int>(x), static_cast<int>(y)));
    painter.end();
    notify();
}

void NavMapPainter::filterNavMap()
{
    qDebug() << "NavMapPainter::filterNavMap " << m_image.width() << "/" << m_image.height();
    const int width = m_image.width();
    const int height = m_image.height();
    // The outermost rows and columns are skipped so that the 3 x 3 block stays inside the image;
    // an image less than 3 pixels wide or high is left alone.
    for (int r = 1; r < height - 1; ++r) {
        for (int c = 1; c < width - 1; ++c) {
            // Reading through constScanLine() does not detach the shared image. The pointer is
            // fetched anew for each pixel because the first write below may detach it and move the
            // data.
            if (reinterpret_cast<const QRgb*>(m_image.constScanLine(r))[c] == freeCell)
                continue;
            // The count includes the pixel itself and sees pixels already whitened in this pass. A
            // one-pixel-wide horizontal line in open space therefore vanishes whatever its length:
            // its left end counts 2 and is cleared, which leaves the next pixel with 2 as well.
            // Counting stops at 3, which is enough to keep the pixel.
            int notFree = 0;
            for (int dr = -1; dr <= 1 && notFree <= 2; ++dr) {
                const QRgb* row = reinterpret_cast<const QRgb*>(m_image.constScanLine(r + dr));
                for (int dc = -1; dc <= 1 && notFree <= 2; ++dc) {
                    if (row[c + dc] != freeCell)
                        ++notFree;
                }
            }
            if (notFree <= 2)
                reinterpret_cast<QRgb*>(m_image.scanLine(r))[c] = freeCell;
        }
    }
    notify();
}

void NavMapPainter::acceptChanges()
{
    // The fleet server would take an empty map or the placeholder picture as the new navigation map.
    if (m_image.isNull() || m_isPlaceholder) {
        qDebug() << "NavMapPainter::acceptChanges nothing to send";
        return;
    }
    m_mapCompressor.setMap(m_image, QVariantMap());
}

// The working image stays as it is until startEditing() or resetNavMap() replaces it.
void NavMapPainter::rejectChanges() {}

void NavMapPainter::on_mapCompressor_mapChanged(QByteArray data, QVariantMap)
{
    // The link is checked again because the compressed map arrives by signal, apart from the call
    // that asked for it.
    if (data.isEmpty() || !MyPlant4::_impl)
        return;
    MyPlant4::_impl->setMapPlanner(data.constData(), static_cast<unsigned int>(data.size()));
}
