#pragma once

#include "EntryMarkerLayer.h"

/// The goal poses of GoalPoseContainer::_impl on the map, one GoalPoseMarker each.
class GoalPoseLayer : public EntryMarkerLayer
{
    Q_OBJECT
public:
    explicit GoalPoseLayer(QQuickItem* parent = nullptr);

protected:
    QVector<QObject*> entries() const override;
    EntryMarker* makeMarker(QObject* entry) override;
    void componentComplete() override;
};
