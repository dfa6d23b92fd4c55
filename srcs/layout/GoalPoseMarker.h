#pragma once

#include "EntryMarker.h"
#include "LayoutEntryWatcher.h"

#include <QHash>

#include <list>

class GoalPose;
class StationMarker;

/// A goal pose on the map: its looping marker, the sign of its kind and its id, both upright in the window.
class GoalPoseMarker : public EntryMarker, private LayoutEntryWatcher
{
    Q_OBJECT
    /// Null once the goal pose is gone.
    Q_PROPERTY(GoalPose* goalPose READ goalPose NOTIFY goalPoseChanged)
    /// The station that docks here and draws the line to it, if any; the one linked last of several.
    Q_PROPERTY(QQuickItem* stationItem READ stationItem NOTIFY stationItemChanged)
public:
    GoalPoseMarker(EntryMarkerLayer& layer, GoalPose* goalPose);
    ~GoalPoseMarker() override;

    GoalPose* goalPose() const { return m_goalPose; }
    QQuickItem* stationItem() const;
    /// The markers of the stations that dock here hear of its moves, its showing and its going straight from it:
    /// thousands of stations would otherwise each need three signal connections to their goal pose's marker.
    void linkStation(StationMarker* station);
    void unlinkStation(StationMarker* station);

signals:
    void goalPoseChanged();
    void stationItemChanged();

protected:
    QPointF labelPosition(QSizeF size) const override;
    void draw(QSGNode& root) const override;
    void entryRemoved() override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void entryChanged(Change change) override;
    void entryGone() override { entryRemoved(); }
    void place();

    GoalPose* m_goalPose;
    // In the order linked, each with its place in that order: thousands of stations may share one goal pose, and
    // a resend of the stations document unlinks them all, each without a search.
    std::list<StationMarker*> m_stations;
    QHash<StationMarker*, std::list<StationMarker*>::iterator> m_stationPlaces;
};
