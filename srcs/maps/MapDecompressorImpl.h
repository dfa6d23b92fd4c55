#pragma once

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <optional>

/// Decodes the map images of one layer in the layer's decoder thread, always the newest map offered.
class MapDecompressorImpl : public QObject
{
    Q_OBJECT
public:
    explicit MapDecompressorImpl(const QString& name);

    /// The in-memory map form: 32-bit ARGB, unknown cells (grey 0xFFCDCDCD on the wire) 0. Touches each
    /// pixel once: palette images are looked up in a remapped colour table and grey images widened row by row,
    /// into `blank` when it is an ARGB image of the decoded size; other formats are converted and then scanned
    /// in place (hand the decoded image over unshared).
    static QImage toMapImage(QImage decoded, QImage blank = QImage());

    /// From any thread: the map to decode next, in place of one that still waits.
    void offer(const QByteArray& data, const QVariantMap& parameters);

public slots:
    void setCompressedMap(QByteArray data, QVariantMap parameters);

signals:
    void mapChanged(QImage image, QVariantMap parameters);

private:
    struct CompressedMap
    {
        QByteArray data;
        QVariantMap parameters;
    };

    void decodeWaiting();

    const QString m_name;
    QMutex m_waitingLock;
    std::optional<CompressedMap> m_waiting;
};
