#pragma once

#include <QImage>
#include <QQuickImageProvider>

/// Serves the map layers, the navigation-map editor's image, the robots' cost maps and the map previews. An id
/// with no image yet is answered with one transparent pixel, which the view shows as nothing.
class MapProvider : public QQuickImageProvider
{
public:
    MapProvider();
    ~MapProvider() override;

    static MapProvider* _impl;

    void setLocalisationMap(const QImage& image);
    void setNavigationMap(const QImage& image);
    /// The stored maps, shared: the built-in placeholder or a null image until a map arrives.
    QImage localisationMap() const;
    QImage navigationMap() const;
    /// False while "localisationMap" still serves the built-in placeholder.
    bool hasLocalisationMap() const;

    /// A map image in the form the scene graph uploads without converting: pixels that are all either 0 or
    /// opaque read the same as premultiplied ARGB, so such an image is handed over in that format with its data
    /// shared; any other image as it is.
    static QImage forScene(const QImage& image);

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
    /// The image of `id` as stored, shared; null when there is none yet.
    QImage image(const QString& id) const;

private:

    QImage m_localisationMap;
    QImage m_navigationMap;
    bool m_hasLocalisationMap = false;
};
