#pragma once

#include "EntryMarker.h"
#include "LayoutEntryWatcher.h"

#include <QPointer>
#include <QStringList>

#include <memory>

class DockingLine;
class GoalPoseMarker;
class QQmlComponent;
class Station;

/// A station on the map: its belts or manual square and its id, linked to the marker of its docking goal pose by a
/// docking line. A shown station that goes plays a burst first.
class StationMarker : public EntryMarker, private LayoutEntryWatcher
{
    Q_OBJECT
    /// Null once the station is gone.
    Q_PROPERTY(Station* station READ station NOTIFY stationChanged)
    Q_PROPERTY(QQuickItem* goalPoseItem READ goalPoseItem NOTIFY goalPoseItemChanged)
    /// Null until the line first shows.
    Q_PROPERTY(QQuickItem* dockingLine READ dockingLine NOTIFY dockingLineChanged)
    /// Per belt that the item's height makes room for, the picture it shows; empty where that belt shows none.
    Q_PROPERTY(QStringList belts READ belts NOTIFY beltsChanged)
public:
    StationMarker(EntryMarkerLayer& layer, Station* station);
    ~StationMarker() override;

    Station* station() const { return m_station; }
    QQuickItem* goalPoseItem() const;
    QQuickItem* dockingLine() const;
    QStringList belts() const;

    /// Links the station to the marker of its docking goal pose, if that has one now.
    void linkDockingPose();
    /// Plays the burst made from `component` over the marker, which goes when it ends.
    void explode(QQmlComponent& component);

    // From the marker of the docking goal pose.
    void dockingPoseMoved() { drawDockingLine(); }
    void dockingPoseShownChanged() { showDockingLine(); }
    void dockingPoseMarkerGone();

signals:
    void stationChanged();
    void goalPoseItemChanged();
    void dockingLineChanged();
    void beltsChanged();

protected:
    QPointF labelPosition(QSizeF size) const override;
    void draw(QSGNode& root) const override;
    void entryRemoved() override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    class Burst;

    void entryChanged(Change change) override;
    void entryGone() override { entryRemoved(); }

    bool manual() const;
    int beltsShown() const;
    void resize();
    void place();
    void setGoalPoseItem(GoalPoseMarker* marker);
    void drawDockingLine();
    void showDockingLine();

    Station* m_station;
    QPointer<GoalPoseMarker> m_goalPoseItem;
    DockingLine* m_dockingLine = nullptr;
    std::unique_ptr<Burst> m_burst;
};
