#include "EntryMarkerLayer.h"

#include "EntryMarker.h"
#include "MapViewCuller.h"

namespace {

// Markers made in one turn of the event loop; at a few microseconds each, a document at the caps gets its
// markers in a few frames, and the window draws in between.
constexpr qint64 sliceNs = 30 * 1000 * 1000;

} // namespace

EntryMarkerLayer::EntryMarkerLayer(QQuickItem* parent)
    : QQuickItem(parent)
{
    m_slices.setInterval(1);
    connect(&m_slices, &QTimer::timeout, this, &EntryMarkerLayer::makeSlice);
}

void EntryMarkerLayer::setViewCuller(MapViewCuller* culler)
{
    if (culler == m_viewCuller)
        return;
    m_viewCuller = culler;
    emit viewCullerChanged();
}

void EntryMarkerLayer::setViewRotation(qreal rotation)
{
    if (qFuzzyCompare(rotation, m_viewRotation))
        return;
    m_viewRotation = rotation;
    for (EntryMarker* marker : qAsConst(m_markers))
        marker->layerChanged();
    emit viewRotationChanged();
}

void EntryMarkerLayer::setAnimationStep(int step)
{
    if (step == m_animationStep)
        return;
    m_animationStep = step;
    for (EntryMarker* marker : qAsConst(m_markers))
        marker->layerChanged();
    emit animationStepChanged();
}

void EntryMarkerLayer::setClickable(bool clickable)
{
    if (clickable == m_clickable)
        return;
    m_clickable = clickable;
    for (EntryMarker* marker : qAsConst(m_markers))
        marker->setClickable(clickable);
    emit clickableChanged();
}

void EntryMarkerLayer::cull(EntryMarker* marker)
{
    if (m_viewCuller)
        m_viewCuller->place(marker);
}

void EntryMarkerLayer::takeEntries()
{
    m_waiting.clear();
    m_next = 0;
    for (QObject* entry : entries()) {
        if (!m_markers.contains(entry))
            m_waiting << entry;
    }
    makeSlice();
}

void EntryMarkerLayer::makeSlice()
{
    QElapsedTimer clock;
    clock.start();
    bool made = false;
    while (m_next < m_waiting.size() && clock.nsecsElapsed() < sliceNs) {
        QObject* entry = m_waiting.at(m_next++);
        // Gone while it waited, or given a marker by an earlier list.
        if (!entry || m_markers.contains(entry))
            continue;
        m_markers.insert(entry, makeMarker(entry));
        made = true;
    }
    if (m_next < m_waiting.size()) {
        m_slices.start();
    } else {
        m_slices.stop();
        m_waiting.clear();
        m_next = 0;
    }
    if (made)
        emit markersMade();
}

void EntryMarkerLayer::entryRemoved(EntryMarker* marker)
{
    m_markers.remove(marker->entryKey());
    retire(marker);
}

void EntryMarkerLayer::retire(EntryMarker* marker)
{
    marker->setParentItem(nullptr);
    marker->deleteLater();
}
