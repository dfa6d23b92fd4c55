#pragma once

#include "EntryMarkerLayer.h"

class QQmlComponent;

/// The stations of StationsContainer::_impl on the map, one StationMarker each, linked to the markers of their
/// docking goal poses as those come.
class StationLayer : public EntryMarkerLayer
{
    Q_OBJECT
    Q_PROPERTY(EntryMarkerLayer* goalPoseLayer READ goalPoseLayer WRITE setGoalPoseLayer NOTIFY goalPoseLayerChanged)
public:
    explicit StationLayer(QQuickItem* parent = nullptr);

    EntryMarkerLayer* goalPoseLayer() const { return m_goalPoseLayer; }
    void setGoalPoseLayer(EntryMarkerLayer* layer);

signals:
    void goalPoseLayerChanged();

protected:
    QVector<QObject*> entries() const override;
    EntryMarker* makeMarker(QObject* entry) override;
    /// A station that the window shows bursts before it goes.
    void retire(EntryMarker* marker) override;
    void componentComplete() override;

private:
    void linkDockingPoses();

    QPointer<EntryMarkerLayer> m_goalPoseLayer;
    QQmlComponent* m_explosion = nullptr;
};
