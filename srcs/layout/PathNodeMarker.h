#pragma once

#include "EntryMarker.h"
#include "PathNodeWatcher.h"

#include <QPointer>

class PathNode;
class PathNodeLayer;

/// A path node on the map: a translucent disc centred on the node, with a shadow, or a glow ring while selected,
/// and its id upright in the middle while ids show. In the editor's pointer mode a press selects the node and
/// drags it.
class PathNodeMarker : public EntryMarker, private PathNodeWatcher
{
    Q_OBJECT
    /// Null once the node is gone.
    Q_PROPERTY(PathNode* pathNode READ pathNode NOTIFY pathNodeChanged)
    Q_PROPERTY(bool selected READ selected NOTIFY selectedChanged)
    /// Whether the marker is drawn live, above the pictures of the resting network, while a node is dragged.
    Q_PROPERTY(bool live READ live NOTIFY liveChanged)
public:
    static constexpr qreal side = 60;

    PathNodeMarker(PathNodeLayer& layer, PathNode* node);
    ~PathNodeMarker() override;

    PathNode* pathNode() const { return m_node; }
    bool selected() const { return m_selected; }
    bool live() const { return m_live; }
    void setLive(bool live);

    /// Takes the look that the selection of `selected` gives: selected, above the rest on its path, or neither.
    void showSelection(const PathNode* selected);
    void showId(bool shown);

signals:
    void pathNodeChanged();
    void selectedChanged();
    void liveChanged();

protected:
    QPointF labelPosition(QSizeF size) const override;
    void draw(QSGNode& root) const override;
    void entryRemoved() override;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;

private:
    void nodeChanged(PathNode& node, Change change) override;
    void nodeRemoved(PathNode& node) override;
    void place();
    /// Ends a drag that a press began, once.
    void endPress();
    PathNodeLayer& nodeLayer() const;

    QPointer<PathNode> m_node;
    bool m_selected = false;
    bool m_live = false;
    bool m_pressed = false;
    // Where the press was, in the layer's pixels, and where the node stood then.
    QPointF m_pressPoint;
    QPointF m_startPosition;
};
