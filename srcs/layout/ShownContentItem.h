#pragma once

#include <QQuickItem>

class QSGImageNode;
class QSGTexture;

/// A map item whose scene-graph nodes are made only while it is shown: the window leaves most items of a large hall
/// out, and a hidden item gets its nodes when it is shown again.
class ShownContentItem : public QQuickItem
{
    Q_OBJECT
public:
    explicit ShownContentItem(QQuickItem* parent = nullptr);

protected:
    /// Appends the item's nodes to its emptied root node; called on the scene graph's side only.
    virtual void draw(QSGNode& root) const = 0;
    /// Draws the item again now if it is shown, else when it is next shown.
    void redraw();
    /// An image node showing `source` of the texture (all of it when null) in `target`, smoothly scaled.
    QSGImageNode* imageNode(QSGTexture* texture, const QRectF& target, const QRectF& source = QRectF()) const;

    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    // The item was hidden when it was to be drawn.
    bool m_stale = false;
};
