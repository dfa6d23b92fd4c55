/*
 * Sets both ends, the width and the colour before calling changed(), so that listeners see no
 * half-moved line.
 */
#include "LineDebugObject.h"

LineDebugObject::LineDebugObject(const QString& key, int robotId, const QString& cs)
    : DebugObject(LineType, key, robotId, cs)
{
}

void LineDebugObject::update(double x0, double y0, double x1, double y1, const QString& color, double width)
{
    m_x0 = x0;
    m_y0 = y0;
    m_x1 = x1;
    m_y1 = y1;
    m_width = width;
    setColor(color);
    changed();
}
