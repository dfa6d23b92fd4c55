/*
 * Rebuilds an item's nodes from scratch on each repaint, and puts the repaint off while the item
 * is hidden. The flag m_stale remembers a missed drawing, and itemChange() makes up for it with an
 * update when the item becomes visible.
 */
#include "ShownContentItem.h"

#include "ContentRootNode.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

ShownContentItem::ShownContentItem(QQuickItem* parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

QSGNode* ShownContentItem::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    QSGNode* root = oldNode ? oldNode : new ContentRootNode;
    // The old children go first, as draw() only appends and would otherwise leave the earlier
    // picture underneath.
    while (QSGNode* child = root->firstChild()) {
        root->removeChildNode(child);
        delete child;
    }
    if (isVisible())
        draw(*root);
    else
        m_stale = true;
    return root;
}

void ShownContentItem::redraw()
{
    if (isVisible())
        update();
    else
        m_stale = true;
}

QSGImageNode* ShownContentItem::imageNode(QSGTexture* texture, const QRectF& target, const QRectF& source) const
{
    QSGImageNode* node = window()->createImageNode();
    node->setTexture(texture);
    node->setRect(target);
    // Without a source the whole texture is used, measured in its pixels.
    node->setSourceRect(source.isNull() ? QRectF(QPointF(0, 0), texture->textureSize()) : source);
    node->setFiltering(QSGTexture::Linear);
    return node;
}

void ShownContentItem::itemChange(ItemChange change, const ItemChangeData& value)
{
    if (change == ItemVisibleHasChanged && value.boolValue && m_stale) {
        m_stale = false;
        update();
    }
    QQuickItem::itemChange(change, value);
}
