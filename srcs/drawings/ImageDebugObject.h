#pragma once

#include "DebugObject.h"

#include <QImage>

/// An image drawing: the picture, its position in metres and its opacity.
class ImageDebugObject : public DebugObject
{
    Q_OBJECT
    Q_PROPERTY(int width READ width)
    Q_PROPERTY(int height READ height)
    Q_PROPERTY(double opacity READ opacity)
    Q_PROPERTY(double x READ x)
    Q_PROPERTY(double y READ y)
public:
    ImageDebugObject(const QString& key, int robotId, const QString& cs);

    QImage image() const { return m_image; }
    int width() const { return m_image.width(); }
    int height() const { return m_image.height(); }
    double opacity() const { return m_opacity; }
    double x() const { return m_x; }
    double y() const { return m_y; }
    /// Sets every value and announces the update.
    void update(const QImage& image, double x, double y, double opacity);

private:
    QImage m_image;
    double m_opacity = 1.0;
    double m_x = 0;
    double m_y = 0;
};
