#pragma once

#include <QByteArray>
#include <QImage>
#include <QSemaphore>
#include <QString>
#include <QThread>
#include <QVariantMap>

class MapDecompressorImpl;

/// The decoder thread of one map layer: compressed maps go in, map images come out in the same order. Only the
/// newest map waits: one that arrives while another waits replaces it, so maps that come faster than they decode
/// cost one decode at a time, not a queue.
class MapDecompressor : public QThread
{
    Q_OBJECT
public:
    /// Returns once the thread's decoder exists.
    explicit MapDecompressor(const QString& name);
    /// Finishes a running decode; a map still waiting is dropped.
    ~MapDecompressor() override;

    void setCompressedMap(const QByteArray& data, QVariantMap parameters);

signals:
    void mapChanged(QImage image, QVariantMap parameters);

protected:
    void run() override;

private:
    const QString m_name;
    QSemaphore m_workerReady;
    MapDecompressorImpl* m_worker = nullptr;
};
