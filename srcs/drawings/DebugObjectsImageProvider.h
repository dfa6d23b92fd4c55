#pragma once

#include <QQuickImageProvider>

/// Serves the image drawings to the user interface as "<robot id>:<key>".
class DebugObjectsImageProvider : public QQuickImageProvider
{
public:
    static DebugObjectsImageProvider* _impl;

    DebugObjectsImageProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};
