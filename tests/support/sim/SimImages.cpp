/*
 * Draws small pictures with QPainter and encodes them in memory as PNG or JPEG. The images with a
 * declared size are made differently: the PNG is put together chunk by chunk with its own
 * checksums, while the JPEG is an ordinary camera frame whose size fields are overwritten after
 * encoding. No state is kept between calls.
 */
#include "SimImages.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QtEndian>

namespace tivtest {

namespace SimImages {

namespace {

QByteArray encode(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The CRC-32 that PNG chunks carry, taken low bit first. Negating the low bit gives a mask of all
// ones or zero, so the polynomial is mixed in just when the bit shifted out is 1.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= static_cast<quint8>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

} // namespace

QByteArray mapPng(int width, int height)
{
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(QColor(205, 205, 205));
    QPainter painter(&image);
    painter.fillRect(10, 10, width - 20, height - 20, Qt::white);
    painter.setPen(QPen(Qt::black, 4));
    painter.drawRect(10, 10, width - 20, height - 20);
    painter.drawRect(width / 2 - 20, height / 2 - 20, 40, 40);
    painter.end();
    return encode(image, "PNG");
}

QByteArray previewPng(const QString &name)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(static_cast<int>(qHash(name) % 360), 160, 220));
    return encode(image, "PNG");
}

// Hue and bar position both wrap: robot 8 gets hue 376 % 360 = 16, and the bar moves 16 pixels a
// frame, so frame 10 looks like frame 0.
QByteArray cameraJpeg(int robotId, int frame)
{
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((robotId * 47) % 360, 120, 200));
    QPainter painter(&image);
    painter.fillRect((frame * 16) % 160, 40, 20, 40, Qt::black);
    painter.end();
    return encode(image, "JPG");
}

QByteArray declaredPng(quint32 width, quint32 height)
{
    // The length field counts the data alone, while the checksum covers type and data.
    auto chunk = [](const char *type, const QByteArray &data) {
        QByteArray typed = QByteArray(type) + data;
        QByteArray out(4, '\0');
        qToBigEndian<quint32>(static_cast<quint32>(data.size()), out.data());
        out += typed;
        QByteArray crc(4, '\0');
        qToBigEndian<quint32>(crc32(typed), crc.data());
        return out + crc;
    };
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(width, header.data());
    qToBigEndian<quint32>(height, header.data() + 4);
    header[8] = 8; // bit depth
    header[9] = 0; // grey
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", QByteArray(16, '\0'))
        + chunk("IEND", QByteArray());
}

QByteArray declaredJpeg(quint16 width, quint16 height)
{
    QByteArray jpeg = cameraJpeg(0, 0);
    // The baseline frame header: marker, length, precision, then height and width.
    const int frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    // Height starts 2 + 2 + 1 = 5 bytes after the marker's first byte and width ends at 9, so this
    // test keeps both writes inside the array.
    if (frame >= 0 && frame + 9 <= jpeg.size()) {
        qToBigEndian<quint16>(height, jpeg.data() + frame + 5);
        qToBigEndian<quint16>(width, jpeg.data() + frame + 7);
    }
    return jpeg;
}

} // namespace SimImages

} // namespace tivtest
