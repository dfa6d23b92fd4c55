#include "DebugDrawingItem.h"

#include "DebugDrawingsLayer.h"
#include "DebugObject.h"
#include "MapViewCuller.h"

DebugDrawingItem::DebugDrawingItem(DebugObject* drawing, DebugDrawingsLayer* layer)
    : QQuickItem(layer)
    , m_layer(layer)
{
    setFlag(ItemHasContents);
    setZ(drawing->z());
    followDrawing(drawing);
}

void DebugDrawingItem::followDrawing(DebugObject* drawing)
{
    connect(drawing, &DebugObject::dataChanged, this, &DebugDrawingItem::refresh);
    // The drawing announces its end from its destructor: its item goes with it.
    connect(drawing, &DebugObject::removed, this, [this] { delete this; });
}

void DebugDrawingItem::refresh()
{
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
