#pragma once

#include <QColor>
#include <QPointF>
#include <QQuickItem>
#include <QVariantList>
#include <QVector>

/// A robot's navigation plan in scene coordinates, drawn by one item: a bar per segment coloured by its cost and a
/// green disc per point above all bars. Its scene-graph nodes are the toolkit's rectangles and images, which every
/// renderer draws.
class NavigationPlanShape : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(int maxItems READ maxItems CONSTANT)
    Q_PROPERTY(int pointCount READ pointCount NOTIFY planChanged)
    Q_PROPERTY(int segmentCount READ segmentCount NOTIFY planChanged)
public:
    explicit NavigationPlanShape(QQuickItem* parent = nullptr);

    int maxItems() const { return maxPoints; }
    int pointCount() const { return m_points.size(); }
    int segmentCount() const { return qMax(0, m_points.size() - 1); }

    /// Shows a plan of {x, y, cost} entries in metres, cut at `maxItems` points.
    Q_INVOKABLE void setPlan(const QVariantList& plan);
    /// Where point `index` is drawn, in the item's coordinates.
    Q_INVOKABLE QPointF pointAt(int index) const;
    /// The colour of segment `index`, which ends at point `index` + 1 and takes that point's cost.
    Q_INVOKABLE QColor segmentColor(int index) const;

signals:
    void planChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*) override;

private:
    struct Point
    {
        QPointF position;
        double cost = 0;
    };

    static constexpr int maxPoints = 600;

    QVector<Point> m_points;
};
