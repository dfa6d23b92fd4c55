#pragma once

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QRunnable>
#include <QVariantMap>

/// Decodes one compressed image on a pool thread and hands it on with its parameters.
class ImageDecompressorTask : public QObject, public QRunnable
{
    Q_OBJECT
public:
    ImageDecompressorTask(QByteArray data, QVariantMap parameters, QMap<unsigned int, unsigned int> colorTable);
    void run() override;

signals:
    void imageReady(QImage image, QVariantMap parameters);

private:
    QByteArray m_data;
    QVariantMap m_parameters;
    QMap<unsigned int, unsigned int> m_colorTable;
};
