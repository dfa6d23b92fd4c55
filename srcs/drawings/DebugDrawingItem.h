#pragma once

#include "DebugObjectWatcher.h"

#include <QQuickItem>

class DebugDrawingsLayer;
class DebugObject;

/// The map item of one drawing of the layer: it follows its drawing's changes and goes with it. Drawn with the
/// scene graph's own nodes, so that thousands of them cost little to make, to move and to keep.
class DebugDrawingItem : public QQuickItem, private DebugObjectWatcher
{
    Q_OBJECT
public:
    DebugDrawingItem(DebugObject* drawing, DebugDrawingsLayer* layer);
    ~DebugDrawingItem() override;

    /// Takes the drawing's values and is then shown only where it reaches into the window.
    void refresh();
    /// When the drawing was made among the others: items stack in this order.
    quint64 serial() const { return m_serial; }

protected:
    /// Takes the drawing's values: the place and look of the item.
    virtual void sync() = 0;
    /// A hidden item holds no nodes: of thousands of drawings, only those in the window cost the scene graph.
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    DebugDrawingsLayer* layer() const { return m_layer; }

private:
    void drawingChanged(DebugObject& drawing) override;
    void drawingRemoved(DebugObject& drawing) override;

    // Null once the drawing is gone.
    DebugObject* m_drawing;
    DebugDrawingsLayer* const m_layer;
    const quint64 m_serial;
};
