#pragma once

#include "EntryMarker.h"

#include <QPointer>

class GoalPose;

/// A goal pose on the map: its looping marker, the sign of its kind and its id, both upright in the window.
class GoalPoseMarker : public EntryMarker
{
    Q_OBJECT
    /// Null once the goal pose is gone.
    Q_PROPERTY(GoalPose* goalPose READ goalPose NOTIFY goalPoseChanged)
    /// The station that docks here and draws the line to it, if any.
    Q_PROPERTY(QQuickItem* stationItem READ stationItem WRITE setStationItem NOTIFY stationItemChanged)
public:
    GoalPoseMarker(EntryMarkerLayer& layer, GoalPose* goalPose);

    GoalPose* goalPose() const { return m_goalPose; }
    QQuickItem* stationItem() const { return m_stationItem; }
    void setStationItem(QQuickItem* stationItem);

signals:
    void goalPoseChanged();
    void stationItemChanged();
    /// The marker stands at its goal pose's new place.
    void moved();

protected:
    QPointF labelPosition(QSizeF size) const override;
    void draw(QSGNode& root) const override;
    void entryRemoved() override;

private:
    void place();

    GoalPose* m_goalPose;
    QPointer<QQuickItem> m_stationItem;
};
