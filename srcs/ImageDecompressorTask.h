#pragma once

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QRunnable>
#include <QVariantMap>

/// Decodes one image part on a pool thread, optionally replacing pixel values, and reports it with its
/// parameters. The pool deletes it after it ran.
class ImageDecompressorTask : public QObject, public QRunnable
{
    Q_OBJECT
public:
    ImageDecompressorTask(QByteArray data, QVariantMap parameters, QMap<unsigned int, unsigned int> colorTable);

    void run() override;

signals:
    void imageReady(QImage image, QVariantMap parameters);

private:
    const QByteArray m_data;
    const QVariantMap m_parameters;
    const QMap<unsigned int, unsigned int> m_colorTable;
};
