/*
 * Ties a map item to its drawing by registering as the drawing's watcher. Each change runs
 * refresh, which lets the subclass take the values and then has the culler place the item.
 */
#include "DebugDrawingItem.h"

#include "DebugDrawingsLayer.h"
#include "DebugObject.h"
#include "MapViewCuller.h"

DebugDrawingItem::DebugDrawingItem(DebugObject* drawing, DebugDrawingsLayer* layer)
    : QQuickItem(layer)
    , m_drawing(drawing)
    , m_layer(layer)
    , m_serial(drawing->serial())
{
    setFlag(ItemHasContents);
    setZ(drawing->z());
    drawing->setWatcher(this);
}

DebugDrawingItem::~DebugDrawingItem()
{
    if (m_drawing)
        m_drawing->setWatcher(nullptr);
}

void DebugDrawingItem::drawingChanged(DebugObject&)
{
    refresh();
}

// The drawing announces its end from its destructor: its item goes with it.
void DebugDrawingItem::drawingRemoved(DebugObject&)
{
    // Cleared before the delete, so that the destructor does not call back into a drawing that is
    // itself being destroyed.
    m_drawing = nullptr;
    delete this;
}

void DebugDrawingItem::refresh()
{
    // The culler comes second, as it must judge the item by its new place and size.
    sync();
    if (MapViewCuller* culler = m_layer->viewCuller())
        culler->place(this);
}

void DebugDrawingItem::itemChange(ItemChange change, const ItemChangeData& value)
{
    if (change == ItemVisibleHasChanged)
        update();
    QQuickItem::itemChange(change, value);
}
