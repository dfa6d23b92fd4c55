#include "MapDecompressorImpl.h"

#include "PeerImageReader.h"

#include <QDebug>
#include <QVector>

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

} // namespace

MapDecompressorImpl::MapDecompressorImpl(const QString& name)
    : m_name(name)
{
    qDebug() << "MapDecompressorImpl" << " name:" << m_name;
}

QImage MapDecompressorImpl::toMapImage(const QImage& decoded)
{
    if (decoded.isNull())
        return QImage();
    if (decoded.format() == QImage::Format_Indexed8 || decoded.format() == QImage::Format_Mono
        || decoded.format() == QImage::Format_MonoLSB) {
        QImage palette = decoded;
        palette.setColorTable(withUnknownTransparent(decoded.colorTable()));
        return palette.convertToFormat(QImage::Format_ARGB32);
    }
    if (decoded.format() == QImage::Format_Grayscale8) {
        // The same bytes read as palette indices into a table of greys.
        QImage indexed(decoded.constBits(), decoded.width(), decoded.height(), decoded.bytesPerLine(),
                       QImage::Format_Indexed8);
        static const QVector<QRgb> greys = withUnknownTransparent(greyTable());
        indexed.setColorTable(greys);
        return indexed.convertToFormat(QImage::Format_ARGB32);
    }
    QImage image = decoded;
    // RGB32 becomes ARGB32 in place: its padding byte is already 0xFF.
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
    const QImage decoded = PeerImageReader::read(data, "png", PeerImageReader::maxMapSide);
    qDebug() << "MapDecompressorImpl::setCompressedMap " << m_name << decoded.width() << decoded.height()
             << parameters;
    emit mapChanged(toMapImage(decoded), parameters);
}
