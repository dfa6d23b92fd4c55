#include "PeerImageReader.h"

#include <QBuffer>
#include <QImageReader>

namespace {

bool sizeWithin(QImageReader& reader, int maxSide)
{
    const QSize size = reader.size();
    return size.isValid() && size.width() <= maxSide && size.height() <= maxSide;
}

} // namespace

QImage PeerImageReader::read(const QByteArray& bytes, const QByteArray& format, int maxSide)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(format.isEmpty());
    if (!sizeWithin(reader, maxSide))
        return QImage();
    return reader.read();
}

bool PeerImageReader::fits(const QByteArray& bytes, int maxSide)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return sizeWithin(reader, maxSide);
}
