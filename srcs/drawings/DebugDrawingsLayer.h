#pragma once

#include "CirclePictures.h"
#include "DebugObjectWatcher.h"
#include "DebugObjects.h"
#include "FrameSlicer.h"
#include "MapViewCuller.h"

#include <QPointer>
#include <QQuickItem>
#include <QSet>

class DebugDrawingItem;

/// The map layer of the drawings: it makes the item of each new line, circle and text drawing as its child, a slice
/// per frame; the item then follows its drawing and goes with it. A line or circle outside the window gets its item
/// only once the view or the drawing brings it into the window: of a document of thousands, most never need one.
/// New image drawings are announced for the views of their own.
class DebugDrawingsLayer : public QQuickItem, private DebugObjectWatcher
{
    Q_OBJECT
    Q_PROPERTY(DebugObjects* drawings READ drawings WRITE setDrawings NOTIFY drawingsChanged)
    /// Shows only the items that reach into the window.
    Q_PROPERTY(MapViewCuller* viewCuller READ viewCuller WRITE setViewCuller NOTIFY viewCullerChanged)
public:
    explicit DebugDrawingsLayer(QQuickItem* parent = nullptr);
    ~DebugDrawingsLayer() override;

    DebugObjects* drawings() const { return m_drawings; }
    void setDrawings(DebugObjects* drawings);
    MapViewCuller* viewCuller() const { return m_viewCuller; }
    void setViewCuller(MapViewCuller* culler);
    CirclePictures& circlePictures() { return m_circlePictures; }
    /// Whether the drawing lies outside the window without an item.
    bool waitsOutside(DebugObject* drawing) const { return m_outside.contains(drawing); }
    /// How many drawings lie outside the window without an item.
    int outsideCount() const { return m_outside.size(); }
    /// The share of its full detail that a text's picture needs at the map's zoom: a power of two, at most 1.
    qreal textShare();

signals:
    void drawingsChanged();
    void imageAdded(DebugObject* drawing);
    void viewCullerChanged();

protected:
    void updatePolish() override;

private:
    void drawingAdded(int robotId, const QString& key);
    bool makeItem(DebugObject* drawing);
    /// Makes the item if the drawing reaches into the window; otherwise watches the drawing until it does.
    template<typename Item, typename Drawing>
    bool makeItemInWindow(Drawing* drawing);
    /// Whether a line or circle without an item reaches into the window.
    bool reachesWindow(const DebugObject& drawing);
    /// Drawings stack in the order they were made, also when one gets its item later than others.
    void stackInOrderMade(DebugDrawingItem* item);
    /// Hands the drawings outside that now reach into the window to the slicer.
    void takeDrawingsInWindow();
    /// Has each text drawn at the resolution that the view shows it at.
    void fitTextsToView();
    /// Hands a drawing that has come into the window to the slicer.
    void takeIntoWindow(DebugObject& drawing);
    void forgetDrawingsOutside();
    void drawingChanged(DebugObject& drawing) override;
    void drawingRemoved(DebugObject& drawing) override;

    QPointer<DebugObjects> m_drawings;
    QPointer<MapViewCuller> m_viewCuller;
    CirclePictures m_circlePictures;
    FrameSlicer m_slicer;
    QSet<DebugObject*> m_outside;
    // Worked out when first asked for after a change of the view; 0 until then.
    qreal m_textShare = 0;
};
