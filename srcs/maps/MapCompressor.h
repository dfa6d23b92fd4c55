#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QVariantMap>

/// Turns a map image back into the wire form: unknown cells grey 0xFFCDCDCD, opaque RGB, PNG.
class MapCompressor : public QObject
{
    Q_OBJECT
public:
    explicit MapCompressor(QObject* parent = nullptr);

    /// Emits mapChanged before it returns; a null image gives empty bytes.
    void setMap(QImage image, QVariantMap parameters);

signals:
    void mapChanged(QByteArray data, QVariantMap parameters);
};
