#pragma once

#include "CirclePictures.h"
#include "DebugDrawingQueue.h"
#include "DebugObjects.h"
#include "MapViewCuller.h"

#include <QPointer>
#include <QQuickItem>

/// The map layer of the drawings: it makes the item of each new line, circle and text drawing as its child, a slice
/// per turn of the event loop; the item then follows its drawing and goes with it. New image drawings are announced for the views of their own.
class DebugDrawingsLayer : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(DebugObjects* drawings READ drawings WRITE setDrawings NOTIFY drawingsChanged)
    /// Shows only the items that reach into the window.
    Q_PROPERTY(MapViewCuller* viewCuller READ viewCuller WRITE setViewCuller NOTIFY viewCullerChanged)
public:
    explicit DebugDrawingsLayer(QQuickItem* parent = nullptr);

    DebugObjects* drawings() const { return m_drawings; }
    void setDrawings(DebugObjects* drawings);
    MapViewCuller* viewCuller() const { return m_viewCuller; }
    void setViewCuller(MapViewCuller* culler);
    CirclePictures& circlePictures() { return m_circlePictures; }

signals:
    void drawingsChanged();
    void imageAdded(DebugObject* drawing);
    void viewCullerChanged();

private:
    void drawingAdded(int robotId, const QString& key);
    void makeItem(DebugObject* drawing);

    QPointer<DebugObjects> m_drawings;
    QPointer<MapViewCuller> m_viewCuller;
    CirclePictures m_circlePictures;
    DebugDrawingQueue m_queue;
};
