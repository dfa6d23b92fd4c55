/*
 * Runs on a pool thread: passes the gate, decodes the chosen slice, swaps listed pixel values,
 * converts the format and emits the result. The setters write plain members that run() reads, so
 * they must be called before the task is queued.
 */
#include "ImageDecompressorTask.h"

#include "DecodingGate.h"
#include "PeerImageReader.h"

std::atomic<int> ImageDecompressorTask::s_pending{0};

ImageDecompressorTask::ImageDecompressorTask(QByteArray data, QVariantMap parameters,
                                             QMap<unsigned int, unsigned int> colorTable)
    : m_data(std::move(data))
    , m_parameters(std::move(parameters))
    , m_colorTable(std::move(colorTable))
{
    setAutoDelete(true);
    // Counted from construction, so a task still queued is pending too; the destructor takes it
    // off again.
    ++s_pending;
}

ImageDecompressorTask::~ImageDecompressorTask()
{
    --s_pending;
}

void ImageDecompressorTask::setFormat(QImage::Format format)
{
    m_format = format;
}

void ImageDecompressorTask::setSlice(int offset, int size)
{
    m_offset = offset;
    m_size = size;
}

void ImageDecompressorTask::setBound(const QSize& bound)
{
    m_bound = bound;
}

int ImageDecompressorTask::pending()
{
    return s_pending;
}

void ImageDecompressorTask::run()
{
    DecodingGate::instance().pass();
    // The data outlives this view: the task holds it.
    const QByteArray bytes =
        m_size < 0 ? m_data : QByteArray::fromRawData(m_data.constData() + m_offset, m_size);
    QImage image = PeerImageReader::read(bytes, QByteArray(), PeerImageReader::maxImageSide, m_bound);
    if (!image.isNull() && !m_colorTable.isEmpty()) {
        // Gives each pixel the 32-bit ARGB layout that the table's keys are compared with.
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
    // Comes after the replacement, which needs ARGB32 whatever format is wanted.
    if (!image.isNull() && m_format != QImage::Format_Invalid)
        image.convertTo(m_format);
    // Emitted for a null image too: ImageDecompressor counts one report per part and would
    // otherwise never finish the event.
    emit imageReady(image, m_parameters);
}
