/*
 * Sets the visibility of the layers' named children by testing a circle about each item's centre
 * against the window's rectangle in layer coordinates. A change of layers, names or view empties
 * the cache of those rectangles and schedules one pass of cullAll, while place and reaches answer
 * for single rectangles from the same cache. Nothing here watches a layer's transform or the
 * window's size, so viewChanged has to be called when they change.
 */
#include "MapViewCuller.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

MapViewCuller::MapViewCuller(QObject* parent) : QObject(parent) {}

QVariantList MapViewCuller::layers() const
{
    QVariantList list;
    for (const QPointer<QQuickItem>& layer : m_layers)
        list.append(QVariant::fromValue(layer.data()));
    return list;
}

void MapViewCuller::setLayers(const QVariantList& layers)
{
    m_layers.clear();
    for (const QVariant& layer : layers) {
        // A value that holds no item converts to null and is left out. The list keeps guarded
        // pointers, as a layer may be destroyed while it is still listed.
        if (auto* item = layer.value<QQuickItem*>())
            m_layers.append(item);
    }
    emit layersChanged();
    viewChanged();
}

QStringList MapViewCuller::itemNames() const
{
    return m_itemNames;
}

void MapViewCuller::setItemNames(const QStringList& names)
{
    if (m_itemNames == names)
        return;
    m_itemNames = names;
    emit itemNamesChanged();
    viewChanged();
}

void MapViewCuller::viewChanged()
{
    m_views.clear();
    if (m_cullPending)
        return;
    m_cullPending = true;
    // A pan sends many changes in one turn of the event loop; the items are looked at once for all of them.
    QTimer::singleShot(0, this, [this] {
        m_cullPending = false;
        cullAll();
    });
}

void MapViewCuller::place(QQuickItem* item)
{
    if (!item || !item->parentItem())
        return;
    item->setVisible(reaches(QRectF(item->position(), item->size()), item->parentItem()));
}

bool MapViewCuller::reaches(const QRectF& rect, QQuickItem* layer)
{
    return reachesView(rect, viewIn(layer));
}

void MapViewCuller::cullAll()
{
    // Emptied again, since a place() between the change and this pass may have cached a rectangle
    // from the middle of a pan or zoom.
    m_views.clear();
    for (const QPointer<QQuickItem>& layer : qAsConst(m_layers)) {
        if (!layer)
            continue;
        const QRectF view = viewIn(layer);
        for (QQuickItem* item : layer->childItems()) {
            if (m_itemNames.contains(item->objectName()))
                item->setVisible(reachesView(QRectF(item->position(), item->size()), view));
        }
    }
    emit viewCulled();
}

QRectF MapViewCuller::viewIn(QQuickItem* layer)
{
    const auto cached = m_views.constFind(layer);
    if (cached != m_views.constEnd())
        return *cached;
    QQuickWindow* window = layer->window();
    if (!window) {
        // Not on a screen yet: nothing is culled.
        const qreal far = std::numeric_limits<qreal>::max() / 4;
        // A quarter of the largest number keeps the width of 2 * far and the right edge finite.
        // This rectangle is not cached, so the real one is worked out as soon as the layer has a
        // window.
        return QRectF(-far, -far, 2 * far, 2 * far);
    }
    const QPointF corners[] = {layer->mapFromScene(QPointF(0, 0)), layer->mapFromScene(QPointF(window->width(), 0)),
                               layer->mapFromScene(QPointF(0, window->height())),
                               layer->mapFromScene(QPointF(window->width(), window->height()))};
    qreal left = corners[0].x(), right = left, top = corners[0].y(), bottom = top;
    // A turned layer sees the window as a tilted rectangle, so the extremes of the four corners
    // are taken. A window of 100 by 100 turned by 45 degrees gives a box of about 141 by 141.
    for (const QPointF& corner : corners) {
        left = std::min(left, corner.x());
        right = std::max(right, corner.x());
        top = std::min(top, corner.y());
        bottom = std::max(bottom, corner.y());
    }
    const QRectF view(QPointF(left, top), QPointF(right, bottom));
    m_views.insert(layer, view);
    return view;
}

bool MapViewCuller::reachesView(const QRectF& rect, const QRectF& view)
{
    // Whatever the item's turn and its turn's origin, its corners lie within its diagonal of its centre.
    const qreal reach = std::hypot(rect.width(), rect.height()) + overhang;
    // An item of 60 by 80 has a diagonal of 100 and so a reach of 200: with the view's left edge
    // at 0 it is shown until its centre lies left of -200.
    const qreal centreX = rect.center().x(), centreY = rect.center().y();
    return centreX + reach >= view.left() && centreX - reach <= view.right() && centreY + reach >= view.top()
        && centreY - reach <= view.bottom();
}
