#include "DebugDrawingsLayer.h"

#include "CircleDebugObject.h"
#include "DebugCircleItem.h"
#include "DebugLineItem.h"
#include "DebugObjects.h"
#include "LineDebugObject.h"
#include "DebugTextItem.h"
#include "MapViewCuller.h"
#include "TextDebugObject.h"

#include <QLineF>
#include <QQuickWindow>

#include <cmath>

namespace {

// Of a map zoomed out further, a text shows as a few dots at most.
constexpr qreal smallestTextShare = 1.0 / 256;

} // namespace

DebugDrawingsLayer::DebugDrawingsLayer(QQuickItem* parent)
    : QQuickItem(parent)
    , m_slicer(*this, [this](QObject* drawing) { return makeItem(static_cast<DebugObject*>(drawing)); })
{
}

DebugDrawingsLayer::~DebugDrawingsLayer()
{
    forgetDrawingsOutside();
}

void DebugDrawingsLayer::setDrawings(DebugObjects* drawings)
{
    if (m_drawings == drawings)
        return;
    if (m_drawings)
        disconnect(m_drawings, nullptr, this, nullptr);
    forgetDrawingsOutside();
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
    if (m_viewCuller)
        disconnect(m_viewCuller, nullptr, this, nullptr);
    m_viewCuller = culler;
    if (m_viewCuller) {
        connect(m_viewCuller, &MapViewCuller::viewCulled, this, &DebugDrawingsLayer::takeDrawingsInWindow);
        connect(m_viewCuller, &MapViewCuller::viewCulled, this, &DebugDrawingsLayer::fitTextsToView);
        // Without a culler every drawing is in the window.
        connect(m_viewCuller, &QObject::destroyed, this, &DebugDrawingsLayer::takeDrawingsInWindow);
    }
    takeDrawingsInWindow();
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
    if (auto* line = qobject_cast<LineDebugObject*>(drawing))
        return makeItemInWindow<DebugLineItem>(line);
    if (auto* circle = qobject_cast<CircleDebugObject*>(drawing))
        return makeItemInWindow<DebugCircleItem>(circle);
    // A text's item keeps the look and place of earlier documents that a later one leaves out: it is made at once.
    if (auto* text = qobject_cast<TextDebugObject*>(drawing)) {
        auto* item = new DebugTextItem(text, this);
        item->refresh();
        stackInOrderMade(item);
        return true;
    }
    if (drawing->type() != DebugObject::ImageType)
        return false;
    emit imageAdded(drawing);
    return true;
}

template<typename Item, typename Drawing>
bool DebugDrawingsLayer::makeItemInWindow(Drawing* drawing)
{
    if (m_viewCuller && !m_viewCuller->reaches(Item::rectOf(*drawing), this)) {
        m_outside.insert(drawing);
        drawing->setWatcher(this);
        return false;
    }
    auto* item = new Item(drawing, this);
    item->refresh();
    stackInOrderMade(item);
    return true;
}

void DebugDrawingsLayer::stackInOrderMade(DebugDrawingItem* item)
{
    const QList<QQuickItem*> children = childItems();
    // The drawings' items before the new last one stand in that order already; image views between them are
    // skipped. The search finds the first item made after the new one.
    int low = 0, high = children.size() - 1;
    while (low < high) {
        const int middle = (low + high) / 2;
        int probe = middle;
        const DebugDrawingItem* other = nullptr;
        while (probe < high && !(other = qobject_cast<const DebugDrawingItem*>(children.at(probe))))
            ++probe;
        if (!other || other->serial() > item->serial())
            high = middle;
        else
            low = probe + 1;
    }
    if (low < children.size() - 1)
        item->stackBefore(children.at(low));
}

bool DebugDrawingsLayer::reachesWindow(const DebugObject& drawing)
{
    if (!m_viewCuller)
        return true;
    if (auto* line = qobject_cast<const LineDebugObject*>(&drawing))
        return m_viewCuller->reaches(DebugLineItem::rectOf(*line), this);
    if (auto* circle = qobject_cast<const CircleDebugObject*>(&drawing))
        return m_viewCuller->reaches(DebugCircleItem::rectOf(*circle), this);
    return true;
}

void DebugDrawingsLayer::takeDrawingsInWindow()
{
    for (auto drawing = m_outside.begin(); drawing != m_outside.end();) {
        if (reachesWindow(**drawing)) {
            takeIntoWindow(**drawing);
            drawing = m_outside.erase(drawing);
        } else {
            ++drawing;
        }
    }
}

void DebugDrawingsLayer::fitTextsToView()
{
    m_textShare = 0;
    for (QQuickItem* child : childItems()) {
        if (auto* text = qobject_cast<DebugTextItem*>(child))
            text->followView();
    }
}

// The same for every text of the layer, so worked out once per view. Rounded up to a power of two, so that a zoom
// makes the pictures again only where it halves or doubles the texts.
qreal DebugDrawingsLayer::textShare()
{
    if (m_textShare > 0)
        return m_textShare;
    const QPointF origin = mapToScene(QPointF(0, 0));
    const qreal scale = qMax(QLineF(origin, mapToScene(QPointF(1, 0))).length(),
                             QLineF(origin, mapToScene(QPointF(0, 1))).length());
    const qreal shown = scale * (window() ? window()->effectiveDevicePixelRatio() : 1);
    m_textShare =
        shown > smallestTextShare ? qMin<qreal>(1, std::exp2(std::ceil(std::log2(shown)))) : smallestTextShare;
    return m_textShare;
}

void DebugDrawingsLayer::takeIntoWindow(DebugObject& drawing)
{
    drawing.setWatcher(nullptr);
    m_slicer.append({&drawing});
    polish();
}

void DebugDrawingsLayer::forgetDrawingsOutside()
{
    for (DebugObject* drawing : qAsConst(m_outside))
        drawing->setWatcher(nullptr);
    m_outside.clear();
}

void DebugDrawingsLayer::drawingChanged(DebugObject& drawing)
{
    if (!reachesWindow(drawing))
        return;
    m_outside.remove(&drawing);
    takeIntoWindow(drawing);
}

void DebugDrawingsLayer::drawingRemoved(DebugObject& drawing)
{
    m_outside.remove(&drawing);
}
