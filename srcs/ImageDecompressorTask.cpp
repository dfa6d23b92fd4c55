#include "ImageDecompressorTask.h"

ImageDecompressorTask::ImageDecompressorTask(QByteArray data, QVariantMap parameters,
                                             QMap<unsigned int, unsigned int> colorTable)
    : m_data(data)
    , m_parameters(parameters)
    , m_colorTable(colorTable)
{
}

void ImageDecompressorTask::run()
{
    emit imageReady(QImage::fromData(m_data), m_parameters);
}
