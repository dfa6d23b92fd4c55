#pragma once

#include <QHash>
#include <QImage>
#include <QString>

#include <functional>

class QQuickWindow;
class QSGTexture;

/// The pictures that the items of one map layer draw, one texture per picture for all of them: thousands of
/// entries share a handful of textures. Used from the items' paint-node updates, which run where the scene graph
/// renders; the textures go with the scene graph, or with the layer that owns this.
class MapPictures
{
public:
    MapPictures() = default;
    MapPictures(const MapPictures&) = delete;
    MapPictures& operator=(const MapPictures&) = delete;
    ~MapPictures();

    /// The texture of the picture named `name`, painted by `paint` the first time it is asked for.
    QSGTexture* texture(QQuickWindow* window, const QString& name, const std::function<QImage()>& paint);
    /// Frees the textures where the window's scene graph renders, or at once without a window (called where the
    /// scene graph renders, or after it is gone).
    void release(QQuickWindow* window);

private:
    QHash<QString, QSGTexture*> m_textures;
    QQuickWindow* m_window = nullptr;
};
