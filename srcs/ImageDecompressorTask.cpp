/*
 * Decodes the image bytes, swaps pixel values found in the colour table, and emits the result from
 * the pool thread that executes run().
 */
#include "ImageDecompressorTask.h"

#include "PeerImageReader.h"

ImageDecompressorTask::ImageDecompressorTask(QByteArray data, QVariantMap parameters,
                                             QMap<unsigned int, unsigned int> colorTable)
    : m_data(std::move(data))
    , m_parameters(std::move(parameters))
    , m_colorTable(std::move(colorTable))
{
    // The pool deletes the task after run(), so no pointer to it may be used once it is started.
    setAutoDelete(true);
}

void ImageDecompressorTask::run()
{
    // The empty format lets the reader detect the format from the bytes.
    QImage image = PeerImageReader::read(m_data, QByteArray(), PeerImageReader::maxImageSide);
    if (!image.isNull() && !m_colorTable.isEmpty()) {
        // The loop reads pixels as 32-bit QRgb, so table keys are 0xAARRGGBB values.
        image.convertTo(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            QRgb* pixel = reinterpret_cast<QRgb*>(image.scanLine(y));
            QRgb* const end = pixel + image.width();
            for (; pixel != end; ++pixel) {
                const auto replacement = m_colorTable.constFind(*pixel);
                if (replacement != m_colorTable.constEnd())
                    *pixel = replacement.value();
            }
        }
    }
    // Also emitted with a null image after a failed decode, so every run reports once.
    emit imageReady(image, m_parameters);
}
