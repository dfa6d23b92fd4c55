#pragma once

#include "ShownContentItem.h"

#include <QPointer>
#include <QRectF>

class PathLineItem;
class PathLineLayer;

/// The corridor handles of the lines that a line layer draws at rest, or of those it draws live: one picture per
/// shown line on the middle of the bar's upper edge, turned with the bar, all drawn by this one item above the bars.
/// Dragged up, a handle widens its path's corridor; a press elsewhere passes through to the map.
class PathLineHandles : public ShownContentItem
{
    Q_OBJECT
    Q_PROPERTY(PathLineLayer* lineLayer READ lineLayer WRITE setLineLayer NOTIFY lineLayerChanged)
    /// Whether the handles are those of the lines drawn live, rather than at rest.
    Q_PROPERTY(bool live READ live WRITE setLive NOTIFY liveChanged)
public:
    /// The side of a handle's square.
    static constexpr qreal side = 50;

    explicit PathLineHandles(QQuickItem* parent = nullptr);

    PathLineLayer* lineLayer() const { return m_lineLayer; }
    void setLineLayer(PathLineLayer* layer);
    bool live() const { return m_live; }
    void setLive(bool live);

    /// The square of the line's handle in the line's own frame.
    static QRectF handleRect(const PathLineItem& line);
    /// The shown line whose handle's square holds `point` (in this item's frame), if any.
    Q_INVOKABLE PathLineItem* lineAt(const QPointF& point) const;
    /// Only the handles' squares take the mouse.
    bool contains(const QPointF& point) const override;

signals:
    void lineLayerChanged();
    void liveChanged();

protected:
    void draw(QSGNode& root) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;

private:
    QList<PathLineItem*> shownLines() const;

    QPointer<PathLineLayer> m_lineLayer;
    bool m_live = false;
    // The line whose handle is dragged, with its thickness and the pointer's height in its frame at the press.
    QPointer<PathLineItem> m_pressed;
    qreal m_pressThickness = 0;
    qreal m_pressY = 0;
};
