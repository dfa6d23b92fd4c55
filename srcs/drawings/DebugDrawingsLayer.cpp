#include "DebugDrawingsLayer.h"

#include "CircleDebugObject.h"
#include "DebugCircleItem.h"
#include "DebugLineItem.h"
#include "DebugObjects.h"
#include "LineDebugObject.h"
#include "DebugTextItem.h"
#include "MapViewCuller.h"
#include "TextDebugObject.h"

DebugDrawingsLayer::DebugDrawingsLayer(QQuickItem* parent)
    : QQuickItem(parent)
    , m_queue([this](DebugObject* drawing) { makeItem(drawing); }, this)
{
}

void DebugDrawingsLayer::setDrawings(DebugObjects* drawings)
{
    if (m_drawings == drawings)
        return;
    if (m_drawings)
        disconnect(m_drawings, nullptr, this, nullptr);
    m_drawings = drawings;
    if (m_drawings)
        connect(m_drawings, &DebugObjects::objectAdded, this, &DebugDrawingsLayer::drawingAdded);
    emit drawingsChanged();
}

void DebugDrawingsLayer::setViewCuller(MapViewCuller* culler)
{
    if (m_viewCuller == culler)
        return;
    m_viewCuller = culler;
    emit viewCullerChanged();
}

void DebugDrawingsLayer::drawingAdded(int robotId, const QString& key)
{
    if (auto* drawing = m_drawings->getObject(robotId, key).value<DebugObject*>())
        m_queue.add(drawing);
}

void DebugDrawingsLayer::makeItem(DebugObject* drawing)
{
    DebugDrawingItem* item = nullptr;
    if (auto* line = qobject_cast<LineDebugObject*>(drawing))
        item = new DebugLineItem(line, this);
    else if (auto* circle = qobject_cast<CircleDebugObject*>(drawing))
        item = new DebugCircleItem(circle, this);
    else if (auto* text = qobject_cast<TextDebugObject*>(drawing))
        item = new DebugTextItem(text, this);
    if (item)
        item->refresh();
    else if (drawing->type() == DebugObject::ImageType)
        emit imageAdded(drawing);
}
