#include "EntryMarkerLayer.h"

#include "EntryMarker.h"
#include "MapViewCuller.h"

namespace {

// The time spent making markers before a frame: as long as the window took for everything else since the last
// slice, within these bounds. A slow frame (a large hall drawn by software) gets as long a slice, so that the
// markers come in a few frames; a fast one a short slice, so that frames keep coming.
constexpr qint64 shortestSliceNs = 8 * 1000 * 1000;
constexpr qint64 longestSliceNs = 200 * 1000 * 1000;
// Made in any case: the markers of a small document are there as soon as its entries are, however slow the machine.
constexpr int fewestInSlice = 32;

} // namespace

EntryMarkerLayer::EntryMarkerLayer(QQuickItem* parent)
    : QQuickItem(parent)
{
    m_clock.start();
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
    redrawMarkers();
    emit viewRotationChanged();
}

void EntryMarkerLayer::setAnimationStep(int step)
{
    if (step == m_animationStep)
        return;
    m_animationStep = step;
    redrawMarkers();
    emit animationStepChanged();
}

void EntryMarkerLayer::redrawMarkers()
{
    for (EntryMarker* marker : qAsConst(m_markers))
        marker->layerChanged();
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
    // The first slice now, a short one: the document itself took this turn.
    m_lastSliceEnd = m_clock.nsecsElapsed();
    makeSlice();
}

void EntryMarkerLayer::removeAllMarkers()
{
    m_waiting.clear();
    m_next = 0;
    const QList<EntryMarker*> all = m_markers.values();
    for (EntryMarker* marker : all)
        marker->entryRemoved();
}

void EntryMarkerLayer::updatePolish()
{
    makeSlice();
}

void EntryMarkerLayer::makeSlice()
{
    const qint64 start = m_clock.nsecsElapsed();
    const qint64 end = start + qBound(shortestSliceNs, start - m_lastSliceEnd, longestSliceNs);
    int made = 0;
    while (m_next < m_waiting.size() && (made < fewestInSlice || m_clock.nsecsElapsed() < end)) {
        QObject* entry = m_waiting.at(m_next++);
        // Gone while it waited, or given a marker by an earlier list.
        if (!entry || m_markers.contains(entry))
            continue;
        m_markers.insert(entry, makeMarker(entry));
        ++made;
    }
    if (m_next < m_waiting.size()) {
        // The next slice comes before the next frame; asked for now, it would run in this frame's polish.
        QMetaObject::invokeMethod(this, [this] { polish(); }, Qt::QueuedConnection);
    } else {
        m_waiting.clear();
        m_next = 0;
    }
    m_lastSliceEnd = m_clock.nsecsElapsed();
    if (made > 0)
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
