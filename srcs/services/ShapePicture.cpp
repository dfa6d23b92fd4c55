/*
 * Sets up pen, brush, opacity and smoothing on a fresh image, so that the callback only has to
 * draw the geometry.
 */
#include "ShapePicture.h"

#include <QPainter>

QImage shapePicture(int side, const QColor& color, qreal opacity,
                    const std::function<void(QPainter&, const QRectF&)>& drawShape)
{
    QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, which would show around the shape.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.setOpacity(opacity);
    drawShape(painter, QRectF(0, 0, side, side));
    return picture;
}
