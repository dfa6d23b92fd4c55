#pragma once

#include "FrameSlicer.h"
#include "MapViewCuller.h"
#include "PathStatus.h"

#include <QHash>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QVariantList>

class PathStatusData;
class PathStatusNodeItem;

/// The map layer of the fleet's path status: one item per status point, keyed by the point, so that a point that
/// stays keeps its item and one that goes takes its item with it. The items of new points are made a slice per
/// frame, so that a layout of thousands of points never blocks the window. Labels with the points' ids are made
/// only while they show.
class PathStatusLayer : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(PathStatus* pathStatus READ pathStatus WRITE setPathStatus NOTIFY pathStatusChanged)
    Q_PROPERTY(MapViewCuller* culler READ culler WRITE setCuller NOTIFY cullerChanged)
    /// Made into each point's item as its label while labelsShown.
    Q_PROPERTY(QQmlComponent* labelComponent READ labelComponent WRITE setLabelComponent NOTIFY labelComponentChanged)
    Q_PROPERTY(bool labelsShown READ labelsShown WRITE setLabelsShown NOTIFY labelsShownChanged)
public:
    explicit PathStatusLayer(QQuickItem* parent = nullptr);

    PathStatus* pathStatus() const { return m_pathStatus; }
    void setPathStatus(PathStatus* pathStatus);
    MapViewCuller* culler() const { return m_culler; }
    void setCuller(MapViewCuller* culler);
    QQmlComponent* labelComponent() const { return m_labelComponent; }
    void setLabelComponent(QQmlComponent* component);
    bool labelsShown() const { return m_labelsShown; }
    void setLabelsShown(bool shown);

    /// Shows or hides the item as the culler finds it in or out of the window.
    void place(QQuickItem* item) const;

protected:
    void updatePolish() override;

signals:
    void pathStatusChanged();
    void cullerChanged();
    void labelComponentChanged();
    void labelsShownChanged();

private:
    void showLayout(const QVariantList& layout);
    /// Gives the point an item unless it has one.
    bool addItem(PathStatusData* point);
    void removeItem(PathStatusData* point);
    void updateLabels();
    void addLabel(PathStatusNodeItem* item) const;

    QPointer<PathStatus> m_pathStatus;
    QPointer<MapViewCuller> m_culler;
    QPointer<QQmlComponent> m_labelComponent;
    bool m_labelsShown = false;
    QHash<const PathStatusData*, PathStatusNodeItem*> m_items;
    FrameSlicer m_slicer;
};
