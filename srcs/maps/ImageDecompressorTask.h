#pragma once

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QRunnable>
#include <QSize>
#include <QVariantMap>

#include <atomic>

/// Decodes one image part on a pool thread, optionally replacing pixel values, and reports it with its
/// parameters. The pool deletes it after it ran.
class ImageDecompressorTask : public QObject, public QRunnable
{
    Q_OBJECT
public:
    ImageDecompressorTask(QByteArray data, QVariantMap parameters, QMap<unsigned int, unsigned int> colorTable);

    ~ImageDecompressorTask() override;

    /// Converts the decoded image to `format` in the pool thread too; the default keeps the decoded format.
    void setFormat(QImage::Format format);
    /// Decodes only `size` bytes from `offset` of the data (all of it for a negative size), which stays shared
    /// instead of copied per image.
    void setSlice(int offset, int size);
    /// Decodes an image larger than `bound` at the largest size within it that keeps its aspect ratio.
    void setBound(const QSize& bound);

    void run() override;

    /// Tasks made and not yet done (queued on a pool or running).
    static int pending();

signals:
    void imageReady(QImage image, QVariantMap parameters);

private:
    const QByteArray m_data;
    const QVariantMap m_parameters;
    const QMap<unsigned int, unsigned int> m_colorTable;
    QImage::Format m_format = QImage::Format_Invalid;
    int m_offset = 0;
    int m_size = -1;
    QSize m_bound;
    static std::atomic<int> s_pending;
};
