#pragma once

#include <QQuickItem>
#include <QQuickWindow>

namespace bench {

/// The items in the window's scene: each has its nodes in the scene graph, which the renderer walks every frame,
/// shown or not.
inline int sceneItemCount(const QQuickItem *item)
{
    int count = 1;
    for (const QQuickItem *child : item->childItems())
        count += sceneItemCount(child);
    return count;
}

inline int sceneItemCount(const QQuickWindow &window)
{
    return sceneItemCount(window.contentItem());
}

} // namespace bench
