/*
 * Fills in a circle drawing: update stores all the values before it calls changed, so the watcher
 * and the slots read a complete circle.
 */
#include "CircleDebugObject.h"

CircleDebugObject::CircleDebugObject(const QString& key, int robotId, const QString& cs)
    : DebugObject(CircleType, key, robotId, cs)
{
}

void CircleDebugObject::update(double x, double y, double radius, double lineWidth, const QString& color,
                               const QString& fillColor)
{
    m_x = x;
    m_y = y;
    m_radius = radius;
    m_lineWidth = lineWidth;
    m_fillColor = fillColor;
    setColor(color);
    changed();
}
