#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QVariantList>
#include <QVector>

class QQuickItem;

/// Hides the map items that lie outside the window and shows those that reach into it, so that the renderer draws
/// what the operator sees, however many entries the layers hold. Items ask for their own place when they are made
/// or move; a change of the view (pan, zoom, turn, size) looks at every item of the layers once.
class MapViewCuller : public QObject
{
    Q_OBJECT
    /// The items whose children are culled.
    Q_PROPERTY(QVariantList layers READ layers WRITE setLayers NOTIFY layersChanged)
    /// The object names of the children that are culled; other children keep the visibility they have.
    Q_PROPERTY(QStringList itemNames READ itemNames WRITE setItemNames NOTIFY itemNamesChanged)
public:
    /// How far, in the layer's pixels, an item's parts may reach beyond the circle about its centre through its
    /// corners (labels under a marker, a selection mark), so that no visible part is ever culled.
    static constexpr qreal overhang = 100;

    explicit MapViewCuller(QObject* parent = nullptr);

    QVariantList layers() const;
    void setLayers(const QVariantList& layers);
    QStringList itemNames() const;
    void setItemNames(const QStringList& names);

    /// Looks at every item of the layers again, once, at the next turn of the event loop.
    Q_INVOKABLE void viewChanged();
    /// Shows the item if it reaches into the window and hides it otherwise.
    Q_INVOKABLE void place(QQuickItem* item);
    /// Whether an item of the layer with this rectangle would reach into the window.
    bool reaches(const QRectF& rect, QQuickItem* layer);

signals:
    void layersChanged();
    void itemNamesChanged();
    /// The view changed, and every item of the layers was looked at again.
    void viewCulled();

private:
    void cullAll();
    /// The window's rectangle in the layer's coordinates (bounding the turned window); cached until the view changes.
    QRectF viewIn(QQuickItem* layer);
    static bool reachesView(const QRectF& rect, const QRectF& view);

    QVector<QPointer<QQuickItem>> m_layers;
    QStringList m_itemNames;
    QHash<const QQuickItem*, QRectF> m_views;
    bool m_cullPending = false;
};
