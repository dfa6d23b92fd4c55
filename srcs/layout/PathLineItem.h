#pragma once

#include "PathNodeWatcher.h"
#include "ShownContentItem.h"

#include <QRectF>

class Path;
class PathLineLayer;
class PathNode;

/// The bar between two consecutive nodes of a path, with the direction strip of the path's type: one item turned
/// along the bar, drawn from the pictures that all lines of the window share.
class PathLineItem : public ShownContentItem, private PathNodeWatcher
{
    Q_OBJECT
    Q_PROPERTY(PathNode* n0 READ n0 CONSTANT)
    Q_PROPERTY(PathNode* n1 READ n1 CONSTANT)
    Q_PROPERTY(Path* path READ path CONSTANT)
    /// Whether the line is drawn live, above the pictures of the resting network, while a node is dragged.
    Q_PROPERTY(bool live READ live NOTIFY liveChanged)
    /// Where the direction strip lies, in the item's own frame.
    Q_PROPERTY(QRectF stripRect READ stripRect NOTIFY stripRectChanged)
public:
    /// Bars, strips and handles are translucent by their pictures, so that all lines are drawn in one go.
    static constexpr qreal lineOpacity = 0.5;

    /// Follows both nodes until it stops watching them; the removal of either takes the line away.
    PathLineItem(PathNode* n0, PathNode* n1, PathLineLayer& layer);
    ~PathLineItem() override;

    PathNode* n0() const { return m_n0; }
    PathNode* n1() const { return m_n1; }
    Path* path() const;
    bool live() const { return m_live; }
    void setLive(bool live);
    QRectF stripRect() const;

    /// Takes the nodes' places and the layer's corridor setting.
    void place();
    /// Follows the selection of its path or of another.
    void setOnSelectedPath(bool selected);
    /// Hears from neither node any more: the other one may go first while the line waits to be deleted.
    void stopWatching();

signals:
    void liveChanged();
    void stripRectChanged();

protected:
    void draw(QSGNode& root) const override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void nodeChanged(PathNode& node, Change change) override;
    void nodeRemoved(PathNode& node) override;

    PathNode* const m_n0;
    PathNode* const m_n1;
    PathLineLayer& m_layer;
    bool m_live = false;
    bool m_onSelectedPath = false;
    bool m_watching = true;
};
