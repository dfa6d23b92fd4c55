#pragma once

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QRunnable>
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
    static std::atomic<int> s_pending;
};
