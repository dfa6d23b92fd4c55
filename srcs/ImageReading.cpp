/*
 * Wraps the bytes in a read-only buffer and checks the announced size against a limit before
 * pixels are decoded.
 */
#include "ImageReading.h"

#include <QBuffer>
#include <QImageReader>

QImage ImageReading::read(const QByteArray& data, const char* format, int maxSide)
{
    // QBuffer takes a pointer to a non-const array; declared first, this copy outlives the buffer
    // and the reader.
    QByteArray bytes(data);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(format == nullptr);
    const QSize size = reader.size();
    // With maxSide 4096, 4096 x 4096 passes and 4097 x 1 gives a null image.
    if (!size.isValid() || size.width() > maxSide || size.height() > maxSide)
        return QImage();
    return reader.read();
}

bool ImageReading::fits(const QByteArray& data, int maxSide)
{
    QByteArray bytes(data);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    return size.isValid() && size.width() <= maxSide && size.height() <= maxSide;
}
