#pragma once

#include <QObject>
#include <QPointF>
#include <QVariant>

#include <optional>

/// When a dragged path node or area vertex follows the pointer: only once the pointer has left a small circle
/// around the press point, so that a press that only selects never moves anything.
class DragRule : public QObject
{
    Q_OBJECT
public:
    /// The circle's radius, in metres.
    static constexpr double threshold = 0.05;

    using QObject::QObject;

    /// Where what stood at `start` goes for the pointer's displacement (metres); none while within the circle.
    static std::optional<QPointF> dragged(QPointF start, QPointF displacement);
    /// The same for the interface: the position, or null while within the circle.
    Q_INVOKABLE QVariant draggedPosition(QPointF start, double dxMetres, double dyMetres) const;
};
