#pragma once

#include <QColor>
#include <QQuickItem>

class PathStatusData;
class PathStatusLayer;

/// A status point of the fleet's layout on the map: a square in the colour of its status, centred on the item's
/// place, which is the point's. Drawn with a picture that all points of a colour share.
class PathStatusNodeItem : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(PathStatusData* pathStatusData READ pathStatusData CONSTANT)
    Q_PROPERTY(QColor color READ color NOTIFY colorChanged)
public:
    static constexpr qreal side = 30;

    PathStatusNodeItem(PathStatusData* point, PathStatusLayer* layer);

    PathStatusData* pathStatusData() const { return m_point; }
    QColor color() const { return m_color; }

    /// Takes the point's place and the colour of its status; a status outside the table keeps the colour it had.
    void showPoint();

signals:
    void colorChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*) override;

private:
    PathStatusData* const m_point;
    PathStatusLayer* const m_layer;
    QColor m_color = Qt::black;
};
