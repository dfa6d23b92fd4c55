#pragma once

#include <QQuickImageProvider>

/// Serves the picture of a robot's body on the map: the disc in the colour the id names (an SVG colour name), the
/// robot's top view on it and, for ids ending in "/shadow", the shadow beneath. The picture leaves room around the
/// 45-pixel body for the shadow and is drawn at four times its scene size, so that it stays sharp when zoomed in.
class RobotBodyImageProvider : public QQuickImageProvider
{
public:
    RobotBodyImageProvider();

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};
