/*
 * Decodes image bytes after checking the announced size, so an oversized image is refused before
 * its pixels are read.
 */
#include "PeerImageReader.h"

#include <QBuffer>
#include <QImageReader>

QImage PeerImageReader::read(const QByteArray& bytes, const QByteArray& format, int maxSide)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // With a format named, detection is off and other formats fail.
    reader.setAutoDetectImageFormat(format.isEmpty());
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > maxSide || size.height() > maxSide)
        return QImage();
    return reader.read();
}
