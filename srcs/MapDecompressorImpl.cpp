#include "MapDecompressorImpl.h"

#include "PeerImageReader.h"

#include <QDebug>
#include <QVector>

#include <algorithm>
#include <cstdlib>
#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace {

const QRgb unknownCell = 0xFFCDCDCD;

QVector<QRgb> withUnknownTransparent(QVector<QRgb> table)
{
    for (QRgb& colour : table) {
        if (colour == unknownCell)
            colour = 0;
    }
    return table;
}

QVector<QRgb> greyTable()
{
    QVector<QRgb> table(256);
    for (int grey = 0; grey < 256; ++grey)
        table[grey] = qRgb(grey, grey, grey);
    return table;
}

/// A new ARGB image. A map of several thousand cells a side is tens of megabytes, and faulting that in page by
/// page costs more than filling it: on Linux the buffer asks for large pages.
QImage newArgbImage(int width, int height)
{
#ifdef Q_OS_LINUX
    const size_t largePage = size_t(2) << 20;
    const size_t bytes = size_t(width) * size_t(height) * 4;
    if (bytes >= largePage) {
        const size_t length = (bytes + largePage - 1) / largePage * largePage;
        if (void* buffer = std::aligned_alloc(largePage, length)) {
            madvise(buffer, length, MADV_HUGEPAGE);
            return QImage(static_cast<uchar*>(buffer), width, height, width * 4, QImage::Format_ARGB32,
                          [](void* data) { std::free(data); }, buffer);
        }
    }
#endif
    return QImage(width, height, QImage::Format_ARGB32);
}

/// One pass over 8-bit indices (palette or grey), each looked up in a 256-entry table.
QImage lookUp(const QImage& indices, const QVector<QRgb>& table)
{
    QImage image = newArgbImage(indices.width(), indices.height());
    if (image.isNull())
        return image;
    QRgb lookUpTable[256] = {};
    std::copy(table.constBegin(), table.constBegin() + qMin(table.size(), 256), lookUpTable);
    const int width = indices.width();
    for (int y = 0; y < indices.height(); ++y) {
        const uchar* index = indices.constScanLine(y);
        QRgb* pixel = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            pixel[x] = lookUpTable[index[x]];
    }
    return image;
}

} // namespace

MapDecompressorImpl::MapDecompressorImpl(const QString& name)
    : m_name(name)
{
    qDebug() << "MapDecompressorImpl" << " name:" << m_name;
}

QImage MapDecompressorImpl::toMapImage(QImage decoded)
{
    if (decoded.isNull())
        return QImage();
    if (decoded.format() == QImage::Format_Indexed8)
        return lookUp(decoded, withUnknownTransparent(decoded.colorTable()));
    if (decoded.format() == QImage::Format_Grayscale8) {
        static const QVector<QRgb> greys = withUnknownTransparent(greyTable());
        return lookUp(decoded, greys);
    }
    if (decoded.format() == QImage::Format_Mono || decoded.format() == QImage::Format_MonoLSB) {
        QImage palette = decoded;
        palette.setColorTable(withUnknownTransparent(decoded.colorTable()));
        return palette.convertToFormat(QImage::Format_ARGB32);
    }
    // Not shared any more, so RGB32 becomes ARGB32 in place: its padding byte is already 0xFF.
    QImage image = std::move(decoded);
    image.convertTo(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* pixel = reinterpret_cast<QRgb*>(image.scanLine(y));
        QRgb* const end = pixel + image.width();
        for (; pixel != end; ++pixel) {
            if (*pixel == unknownCell)
                *pixel = 0;
        }
    }
    return image;
}

void MapDecompressorImpl::setCompressedMap(QByteArray data, QVariantMap parameters)
{
    QImage decoded = PeerImageReader::read(data, "png", PeerImageReader::maxMapSide);
    qDebug() << "MapDecompressorImpl::setCompressedMap " << m_name << decoded.width() << decoded.height()
             << parameters;
    emit mapChanged(toMapImage(std::move(decoded)), parameters);
}
