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
    , m_slicer(*this, [this](QObject* drawing) { return makeItem(static_cast<DebugObject*>(drawing)); })
{
}

void DebugDrawingsLayer::setDrawings(DebugObjects* drawings)
{
    if (m_drawings == drawings)
        return;
    if (m_drawings)
        disconnect(m_drawings, nullptr, this, nullptr);
    m_drawings = drawings;
    if (m_drawings) {
        connect(m_drawings, &DebugObjects::objectAdded, this, &DebugDrawingsLayer::drawingAdded);
        connect(m_drawings, &DebugObjects::dataLoaded, this, [this] { m_slicer.takeSlice(); });
    }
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
    DebugObject* drawing = m_drawings->object(robotId, key);
    if (!drawing)
        return;
    // A document's drawings are taken once it is applied; a drawing set on its own comes with the next frame.
    m_slicer.append({drawing});
    polish();
}

void DebugDrawingsLayer::updatePolish()
{
    m_slicer.takeSlice();
}

bool DebugDrawingsLayer::makeItem(DebugObject* drawing)
{
    DebugDrawingItem* item = nullptr;
    if (auto* line = qobject_cast<LineDebugObject*>(drawing))
        item = new DebugLineItem(line, this);
    else if (auto* circle = qobject_cast<CircleDebugObject*>(drawing))
        item = new DebugCircleItem(circle, this);
    else if (auto* text = qobject_cast<TextDebugObject*>(drawing))
        item = new DebugTextItem(text, this);
    if (item) {
        item->refresh();
        return true;
    }
    if (drawing->type() != DebugObject::ImageType)
        return false;
    emit imageAdded(drawing);
    return true;
}
