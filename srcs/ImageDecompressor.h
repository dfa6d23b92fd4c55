#pragma once

#include <QImage>
#include <QObject>
#include <QThreadPool>
#include <QVariantMap>

/// Relays the results of image-part tasks into its own thread; owns a thread pool whose limit its user sets.
class ImageDecompressor : public QObject
{
    Q_OBJECT
public:
    explicit ImageDecompressor(QObject* parent = nullptr);

    void setMaxThreadCount(int count);

signals:
    void imageReady(QImage image, QVariantMap parameters);

private:
    QThreadPool m_pool;
};
