#include "MapCompressor.h"

#include <QBuffer>

MapCompressor::MapCompressor(QObject* parent)
    : QObject(parent)
{
}

void MapCompressor::setMap(QImage image, QVariantMap parameters)
{
    QByteArray bytes;
    if (!image.isNull()) {
        image.convertTo(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            QRgb* pixel = reinterpret_cast<QRgb*>(image.scanLine(y));
            QRgb* const end = pixel + image.width();
            for (; pixel != end; ++pixel) {
                if (*pixel == 0)
                    *pixel = 0xFFCDCDCD;
            }
        }
        // Alpha is dropped, the colour bits stay: a transparent pixel other than 0 goes out in its colour.
        image.reinterpretAsFormat(QImage::Format_RGB32);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    emit mapChanged(bytes, parameters);
}
