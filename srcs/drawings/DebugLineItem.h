#pragma once

#include "DebugDrawingItem.h"
#include "LineDebugObject.h"

#include <QColor>

/// A line drawing on the map: a bar whose centre line runs between the line's two points, turned about its centre.
class DebugLineItem : public DebugDrawingItem
{
    Q_OBJECT
    Q_PROPERTY(QObject* debugLineData READ drawing CONSTANT)
    Q_PROPERTY(QColor color READ color NOTIFY colorChanged)
public:
    DebugLineItem(LineDebugObject* line, DebugDrawingsLayer* layer);

    /// The rectangle of the line's item before its turn, in the map's scene.
    static QRectF rectOf(const LineDebugObject& line);

    LineDebugObject* drawing() const { return m_line; }
    QColor color() const { return m_color; }

signals:
    void colorChanged();

protected:
    void sync() override;
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*) override;

private:
    LineDebugObject* const m_line;
    QColor m_color;
};
