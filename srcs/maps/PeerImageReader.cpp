/*
 * Compares the size an image declares with a limit before any pixels are decoded; an undeclared
 * size counts as too large.
 */
#include "PeerImageReader.h"

#include <QBuffer>
#include <QImageReader>

namespace {

bool sizeWithin(QSize size, int maxSide)
{
    return size.isValid() && size.width() <= maxSide && size.height() <= maxSide;
}

} // namespace

QImage PeerImageReader::read(const QByteArray& bytes, const QByteArray& format, int maxSide)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // With a format given, detection is off, so bytes of another format fail instead of being
    // decoded by whichever handler recognises them.
    reader.setAutoDetectImageFormat(format.isEmpty());
    if (!sizeWithin(reader.size(), maxSide))
        return QImage();
    return reader.read();
}

bool PeerImageReader::fits(const QByteArray& bytes, int maxSide)
{
    return sizeWithin(declaredSize(bytes), maxSide);
}

QSize PeerImageReader::declaredSize(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).size();
}
