/*
 * Keeps one marker per entry, in a hash keyed by the entry's pointer. New lists are filtered for
 * entries without a marker, queued in the slicer and given a first slice at once; later slices run
 * from updatePolish(). A removed entry comes back through entryRemoved(), which takes its marker
 * out of the hash before retiring it.
 */
#include "EntryMarkerLayer.h"

#include "EntryMarker.h"
#include "MapViewCuller.h"

// The callback ends in the pure virtual makeMarker(), so no slice may run until the derived class
// is constructed.
EntryMarkerLayer::EntryMarkerLayer(QQuickItem* parent)
    : QQuickItem(parent)
    , m_slicer(*this, [this](QObject* entry) { return makeMarkerOf(entry); })
{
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
    // Markers made later read the flag in their constructor, so only the present ones need
    // telling.
    for (EntryMarker* marker : qAsConst(m_markers))
        marker->setClickable(clickable);
    emit clickableChanged();
}

void EntryMarkerLayer::cull(EntryMarker* marker)
{
    // The pointer becomes null when the culler is destroyed; markers then keep the visibility they
    // have.
    if (m_viewCuller)
        m_viewCuller->place(marker);
}

void EntryMarkerLayer::takeEntries()
{
    m_slicer.replace(withoutMarkers(entries()));
    makeSlice();
}

void EntryMarkerLayer::takeChangedEntries(const QVector<QObject*>& changed)
{
    // Unlike replace(), this keeps what is already waiting. An entry can therefore be queued
    // twice, and makeMarkerOf() skips it the second time.
    m_slicer.append(withoutMarkers(changed));
    makeSlice();
}

QVector<QObject*> EntryMarkerLayer::withoutMarkers(const QVector<QObject*>& entries)
{
    QVector<QObject*> waiting;
    for (QObject* entry : entries) {
        if (!m_markers.contains(entry))
            waiting << entry;
    }
    // Only ever grown: shrinking while thousands of markers go, it would rehash again and again.
    const int needed = m_markers.size() + waiting.size();
    if (needed > m_markers.capacity())
        m_markers.reserve(needed);
    return waiting;
}

void EntryMarkerLayer::removeAllMarkers()
{
    // Emptied first, so that no later slice makes markers for the waiting entries.
    m_slicer.clear();
    // The loop runs over a copy because entryRemoved() erases from m_markers.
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
    if (m_slicer.takeSlice() > 0)
        emit markersMade();
}

bool EntryMarkerLayer::makeMarkerOf(QObject* entry)
{
    // Given a marker by an earlier list.
    if (m_markers.contains(entry))
        return false;
    m_markers.insert(entry, makeMarker(entry));
    return true;
}

void EntryMarkerLayer::entryRemoved(EntryMarker* marker)
{
    // Told once per marker: a marker retired twice would be deleted twice.
    const auto found = m_markers.find(marker->entryKey());
    if (found == m_markers.end() || found.value() != marker)
        return;
    m_markers.erase(found);
    retire(marker);
}

void EntryMarkerLayer::retire(EntryMarker* marker)
{
    m_retired.retire(marker);
}
