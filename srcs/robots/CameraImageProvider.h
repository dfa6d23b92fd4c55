#pragma once

#include <QQuickImageProvider>

/// Serves each robot's latest camera image by robot id, or a placeholder picture.
class CameraImageProvider : public QQuickImageProvider
{
public:
    CameraImageProvider();
    ~CameraImageProvider() override;

    static CameraImageProvider* _impl;

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};
