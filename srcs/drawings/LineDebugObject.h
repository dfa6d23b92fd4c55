#pragma once

#include "DebugObject.h"

/// A line drawing: two end points and a width, in metres.
class LineDebugObject : public DebugObject
{
    Q_OBJECT
    Q_PROPERTY(double x0 READ x0)
    Q_PROPERTY(double y0 READ y0)
    Q_PROPERTY(double x1 READ x1)
    Q_PROPERTY(double y1 READ y1)
    Q_PROPERTY(double width READ width)
public:
    LineDebugObject(const QString& key, int robotId, const QString& cs);

    double x0() const { return m_x0; }
    double y0() const { return m_y0; }
    double x1() const { return m_x1; }
    double y1() const { return m_y1; }
    double width() const { return m_width; }
    /// Sets every value and announces the update.
    void update(double x0, double y0, double x1, double y1, const QString& color, double width);

private:
    double m_x0 = 0;
    double m_y0 = 0;
    double m_x1 = 0;
    double m_y1 = 0;
    double m_width = 0.1;
};
