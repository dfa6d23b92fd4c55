#pragma once

#include "FrameSlicer.h"
#include "MapViewCuller.h"
#include "RetiredItems.h"

#include <QHash>
#include <QPointer>
#include <QQuickItem>
#include <QVector>

class EntryMarker;

/// A map layer with one marker item per entry of a hall-layout container: markers are made a slice per frame,
/// kept for the entries that stay (a resend moves them) and taken away with their entries. What every marker needs
/// from the map (its culler, turn and animation frame, whether clicks select) comes through the layer, so that a
/// marker holds no bindings of its own.
class EntryMarkerLayer : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(MapViewCuller* viewCuller READ viewCuller WRITE setViewCuller NOTIFY viewCullerChanged)
    /// The map's turn, in degrees; labels and signs stand upright against it.
    Q_PROPERTY(qreal viewRotation READ viewRotation WRITE setViewRotation NOTIFY viewRotationChanged)
    /// The frame that looping pictures show.
    Q_PROPERTY(int animationStep READ animationStep WRITE setAnimationStep NOTIFY animationStepChanged)
    /// Whether a click on a marker selects it.
    Q_PROPERTY(bool clickable READ clickable WRITE setClickable NOTIFY clickableChanged)
public:
    explicit EntryMarkerLayer(QQuickItem* parent = nullptr);

    MapViewCuller* viewCuller() const { return m_viewCuller; }
    void setViewCuller(MapViewCuller* culler);
    qreal viewRotation() const { return m_viewRotation; }
    void setViewRotation(qreal rotation);
    int animationStep() const { return m_animationStep; }
    void setAnimationStep(int step);
    bool clickable() const { return m_clickable; }
    void setClickable(bool clickable);

    /// Shows or hides the marker by whether it reaches into the window.
    void cull(EntryMarker* marker);
    /// The marker of an entry, if it has one yet.
    EntryMarker* markerOf(QObject* entry) const { return m_markers.value(entry, nullptr); }

signals:
    void viewCullerChanged();
    void viewRotationChanged();
    void animationStepChanged();
    void clickableChanged();
    void clicked(QQuickItem* marker);
    /// Markers were made for entries that had none.
    void markersMade();

protected:
    /// The entries of the container now.
    virtual QVector<QObject*> entries() const = 0;
    virtual EntryMarker* makeMarker(QObject* entry) = 0;
    /// Takes the marker of a removed entry off the map and destroys it.
    virtual void retire(EntryMarker* marker);

    /// Queues markers for the entries that have none; called whenever the container's entries change.
    void takeEntries();
    /// Queues markers for those of these entries that have none, after the ones waiting; called when only some of
    /// the container's entries changed.
    void takeChangedEntries(const QVector<QObject*>& changed);
    /// Takes every marker away, as if its entry were removed, and stops making the waiting ones.
    void removeAllMarkers();
    void updatePolish() override;
    const QHash<const QObject*, EntryMarker*>& markers() const { return m_markers; }
    /// Called by a marker whose entry is being removed.
    void entryRemoved(EntryMarker* marker);
    friend class EntryMarker;

private:
    /// The entries that have no marker yet, with room made for their markers.
    QVector<QObject*> withoutMarkers(const QVector<QObject*>& entries);
    /// Gives the entry a marker unless it has one.
    bool makeMarkerOf(QObject* entry);
    void makeSlice();
    void redrawMarkers();

    QPointer<MapViewCuller> m_viewCuller;
    qreal m_viewRotation = 0;
    int m_animationStep = 0;
    bool m_clickable = false;
    QHash<const QObject*, EntryMarker*> m_markers;
    FrameSlicer m_slicer;
    RetiredItems m_retired;
};
