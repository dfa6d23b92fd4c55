#pragma once

#include "FrameSlicer.h"
#include "MapViewCuller.h"
#include "PathStatus.h"
#include "RetiredItems.h"

#include <QColor>
#include <QHash>
#include <QPointF>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QSet>
#include <QVariant>
#include <QVariantList>
#include <QVector>

class PathStatusData;

/// The map layer of the fleet's path status: draws a square per status point in the colour of its status, all in
/// one item, and in each frame changes only the squares of the points that came, moved, changed colour or went.
/// Labels with the points' ids are its children, made only while they show, a slice per frame, so that thousands
/// of them never block the window.
class PathStatusLayer : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(PathStatus* pathStatus READ pathStatus WRITE setPathStatus NOTIFY pathStatusChanged)
    /// Shows a label only while it lies in the window.
    Q_PROPERTY(MapViewCuller* culler READ culler WRITE setCuller NOTIFY cullerChanged)
    /// Made per point as its label while labelsShown; its `pointId` is set to the point's id, and it is placed by
    /// its own x and y from the point's place.
    Q_PROPERTY(QQmlComponent* labelComponent READ labelComponent WRITE setLabelComponent NOTIFY labelComponentChanged)
    Q_PROPERTY(bool labelsShown READ labelsShown WRITE setLabelsShown NOTIFY labelsShownChanged)
public:
    /// The side of a point's square, in scene pixels.
    static constexpr qreal side = 30;

    explicit PathStatusLayer(QQuickItem* parent = nullptr);

    PathStatus* pathStatus() const { return m_pathStatus; }
    void setPathStatus(PathStatus* pathStatus);
    MapViewCuller* culler() const { return m_culler; }
    void setCuller(MapViewCuller* culler);
    QQmlComponent* labelComponent() const { return m_labelComponent; }
    void setLabelComponent(QQmlComponent* component);
    bool labelsShown() const { return m_labelsShown; }
    void setLabelsShown(bool shown);

    // What the next frame draws, for tests and measurements.
    Q_INVOKABLE int shownPointCount() const { return m_points.size(); }
    /// The centre of the point's square in the layer; undefined for a point that is not drawn.
    Q_INVOKABLE QVariant shownPlaceOf(int id) const;
    /// The colour of the point's square; undefined for a point that is not drawn.
    Q_INVOKABLE QVariant shownColorOf(int id) const;

protected:
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*) override;
    void updatePolish() override;

signals:
    void pathStatusChanged();
    void cullerChanged();
    void labelComponentChanged();
    void labelsShownChanged();

private:
    struct ShownPoint
    {
        // The model's point, for its label.
        PathStatusData* data = nullptr;
        // The centre of the square.
        QPointF place;
        // Until the point has a status of the table.
        QColor color = Qt::black;
        QQuickItem* label = nullptr;
        // The number of the layout that last named the point.
        unsigned layout = 0;
    };

    void showLayout(const QVariantList& layout);
    void showStatuses(const QVector<PathStatusData*>& points);
    void updateLabels();
    void removeLabels();
    /// Takes the labels off the map now and deletes them once the window has synchronised the next frame.
    void retireLabels(const QSet<QQuickItem*>& labels);
    /// Gives the point a label unless it has one.
    bool addLabel(PathStatusData* data);
    void moveLabel(QQuickItem& label, QPointF by) const;

    QPointer<PathStatus> m_pathStatus;
    QPointer<MapViewCuller> m_culler;
    QPointer<QQmlComponent> m_labelComponent;
    bool m_labelsShown = false;
    QHash<int, ShownPoint> m_points;
    // The points whose squares the next frame adds, changes or removes.
    QSet<int> m_changed;
    unsigned m_layoutCount = 0;
    FrameSlicer m_slicer;
    RetiredItems m_retired;
};
