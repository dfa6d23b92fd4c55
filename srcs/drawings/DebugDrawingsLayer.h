#pragma once

#include "CirclePictures.h"
#include "DebugObjects.h"
#include "FrameSlicer.h"
#include "MapViewCuller.h"

#include <QPointer>
#include <QQuickItem>

/// The map layer of the drawings: it makes the item of each new line, circle and text drawing as its child, a slice
/// per frame; the item then follows its drawing and goes with it. New image drawings are announced for the views of
/// their own.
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

protected:
    void updatePolish() override;

private:
    void drawingAdded(int robotId, const QString& key);
    bool makeItem(DebugObject* drawing);

    QPointer<DebugObjects> m_drawings;
    QPointer<MapViewCuller> m_viewCuller;
    CirclePictures m_circlePictures;
    FrameSlicer m_slicer;
};
