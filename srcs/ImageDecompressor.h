#pragma once

#include <QImage>
#include <QObject>
#include <QThreadPool>
#include <QVariantMap>

/// Relays the results of image decoding tasks into the thread it lives in.
class ImageDecompressor : public QObject
{
    Q_OBJECT
public:
    explicit ImageDecompressor(QObject* parent = nullptr);
    QThreadPool* threadPool();

signals:
    void imageReady(QImage image, QVariantMap parameters);

private:
    QThreadPool m_threadPool;
};
