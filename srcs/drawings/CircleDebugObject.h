#pragma once

#include "DebugObject.h"

/// A circle drawing: centre, radius and outline width in metres, with a fill colour.
class CircleDebugObject : public DebugObject
{
    Q_OBJECT
    Q_PROPERTY(double x READ x)
    Q_PROPERTY(double y READ y)
    Q_PROPERTY(double radius READ radius)
    Q_PROPERTY(double lineWidth READ lineWidth)
    Q_PROPERTY(QString fillColor READ fillColor)
public:
    CircleDebugObject(const QString& key, int robotId, const QString& cs);

    double x() const { return m_x; }
    double y() const { return m_y; }
    double radius() const { return m_radius; }
    double lineWidth() const { return m_lineWidth; }
    QString fillColor() const { return m_fillColor; }
    /// Sets every value and announces the update.
    void update(double x, double y, double radius, double lineWidth, const QString& color, const QString& fillColor);

private:
    double m_x = 0;
    double m_y = 0;
    double m_radius = 0;
    double m_lineWidth = 0;
    QString m_fillColor = QStringLiteral("red");
};
