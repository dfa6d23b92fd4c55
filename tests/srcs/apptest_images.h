#pragma once

// Images written out by hand for the application's tests: PNG bytes of chosen pixels, and a PNG whose header
// declares a size that the reader must refuse before decoding.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QtEndian>

namespace apptest {

/// The image in a file format that Qt writes ("PNG", "JPG").
inline QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

inline QByteArray png(const QImage& image)
{
    return encoded(image, "PNG");
}

/// An image of one colour, for pictures whose content only needs to be recognised.
inline QImage filled(QSize size, QColor colour, QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(size, format);
    image.fill(colour);
    return image;
}

inline quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFF;
    for (char c : bytes) {
        crc ^= static_cast<quint8>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

inline QByteArray chunk(const QByteArray& type, const QByteArray& body)
{
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(body.size(), out.data());
    const QByteArray typed = type + body;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(typed), crc.data());
    return out + typed + crc;
}

/// A valid 1-bit grey PNG of side x side black pixels: a few kilobytes that would decode to a huge image.
inline QByteArray hugeBlackPng(int side)
{
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(side, header.data());
    qToBigEndian<quint32>(side, header.data() + 4);
    header[8] = 1; // bit depth
    header[9] = 0; // grey
    const int rowBytes = 1 + (side + 7) / 8;
    const QByteArray raw(rowBytes * side, '\0');
    const QByteArray zlib = qCompress(raw, 9).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", zlib) + chunk("IEND", {});
}

} // namespace apptest
