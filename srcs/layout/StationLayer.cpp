/*
 * Supplies the marker layer with the container's stations and a StationMarker for each, and links
 * the markers to their goal poses. Stations and goal poses may get their markers in either order,
 * so linking is tried again each time the goal pose layer reports markersMade.
 */
#include "StationLayer.h"

#include "StationMarker.h"
#include "StationsContainer.h"

#include <QQmlComponent>
#include <QQmlEngine>

StationLayer::StationLayer(QQuickItem* parent)
    : EntryMarkerLayer(parent)
{
    if (StationsContainer::_impl)
        connect(StationsContainer::_impl, &StationsContainer::countChanged, this, &StationLayer::takeEntries);
}

void StationLayer::setGoalPoseLayer(EntryMarkerLayer* layer)
{
    if (layer == m_goalPoseLayer)
        return;
    if (m_goalPoseLayer)
        disconnect(m_goalPoseLayer, nullptr, this, nullptr);
    m_goalPoseLayer = layer;
    if (layer)
        connect(layer, &EntryMarkerLayer::markersMade, this, &StationLayer::linkDockingPoses);
    // The new layer may have made its markers before the connection, and their signal will not
    // come again.
    linkDockingPoses();
    emit goalPoseLayerChanged();
}

QVector<QObject*> StationLayer::entries() const
{
    QVector<QObject*> stations;
    if (StationsContainer::_impl) {
        for (Station* station : StationsContainer::_impl->allStations())
            stations << station;
    }
    return stations;
}

EntryMarker* StationLayer::makeMarker(QObject* entry)
{
    // The cast holds because entries() lists stations only.
    return new StationMarker(*this, static_cast<Station*>(entry));
}

void StationLayer::retire(EntryMarker* marker)
{
    QQmlEngine* engine = qmlEngine(this);
    // A burst nobody would see is spared, and without an engine there is no component to make it
    // from.
    if (!marker->isVisible() || !engine) {
        EntryMarkerLayer::retire(marker);
        return;
    }
    // Made at the first burst and kept for later ones, as the layer's child.
    if (!m_explosion)
        m_explosion = new QQmlComponent(engine, QUrl(QStringLiteral("qrc:/qml/Explosion.qml")), this);
    static_cast<StationMarker*>(marker)->explode(*m_explosion);
}

void StationLayer::componentComplete()
{
    EntryMarkerLayer::componentComplete();
    // The first fill waits until QML has set the layer's initial properties.
    takeEntries();
}

// Goal poses whose markers came after their stations' markers.
void StationLayer::linkDockingPoses()
{
    for (EntryMarker* marker : markers()) {
        auto* station = static_cast<StationMarker*>(marker);
        if (!station->goalPoseItem())
            station->linkDockingPose();
    }
}
