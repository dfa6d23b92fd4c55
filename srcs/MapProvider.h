#pragma once

#include <QImage>
#include <QQuickImageProvider>

/// Serves the map layers, the navigation-map editor's image, the robots' cost maps and the map previews.
class MapProvider : public QQuickImageProvider
{
public:
    MapProvider();
    ~MapProvider() override;

    static MapProvider* _impl;

    void setLocalisationMap(const QImage& image);
    void setNavigationMap(const QImage& image);
    /// False while "localisationMap" still serves the built-in placeholder.
    bool hasLocalisationMap() const;

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

private:
    QImage m_localisationMap;
    QImage m_navigationMap;
    bool m_hasLocalisationMap = false;
};
