/*
 * Stores the picture and its values first and calls changed() last, so that listeners read the
 * whole update.
 */
#include "ImageDebugObject.h"

ImageDebugObject::ImageDebugObject(const QString& key, int robotId, const QString& cs)
    : DebugObject(ImageType, key, robotId, cs)
{
}

void ImageDebugObject::update(const QImage& image, double x, double y, double opacity)
{
    m_image = image;
    m_x = x;
    m_y = y;
    m_opacity = opacity;
    changed();
}
