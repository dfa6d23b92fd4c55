#include "PeerImageReader.h"

#include <QBuffer>
#include <QImageReader>

QImage PeerImageReader::read(const QByteArray& bytes, const QByteArray& format, int maxSide, const QSize& bound)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(format.isEmpty());
    const QSize size = reader.size();
    if (!within(size, maxSide))
        return QImage();
    if (bound.isValid() && (size.width() > bound.width() || size.height() > bound.height()))
        reader.setScaledSize(size.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    return reader.read();
}

QSize PeerImageReader::declaredSize(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).size();
}

bool PeerImageReader::within(const QSize& size, int maxSide)
{
    return size.isValid() && size.width() <= maxSide && size.height() <= maxSide;
}

bool PeerImageReader::fits(const QByteArray& bytes, int maxSide)
{
    return within(declaredSize(bytes), maxSide);
}
