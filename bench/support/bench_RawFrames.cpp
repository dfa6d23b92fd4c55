/*
 * Builds and parses the frames of the raw baseline byte by byte. A reader calls takeFrame until it
 * returns false, and a partial frame stays untouched on the device.
 */
#include "bench_RawFrames.h"

#include <QIODevice>
#include <QtEndian>

namespace bench {

QByteArray RawFrames::header(quint8 type, quint32 bodyLength)
{
    QByteArray bytes(headerSize, '\0');
    bytes[0] = char(type);
    qToLittleEndian<quint32>(bodyLength, bytes.data() + 1);
    return bytes;
}

QByteArray RawFrames::topicPrefix(int contentSize)
{
    // For 60 bytes of content the body length is 21 + 60 = 81; the prefix itself takes 5 + 21 = 26
    // bytes.
    QByteArray prefix = header(topicType, quint32(contentOffsetInBody + contentSize));
    QByteArray head(contentOffsetInBody, '\0');
    qToLittleEndian<quint32>(1, head.data());      // channel
    qToLittleEndian<quint32>(9, head.data() + 4);  // publisher-info length
    head[8] = 0;                                   // IPv4 publisher 127.0.0.1, port 0
    qToBigEndian<quint32>(0x7F000001, head.data() + 9);
    qToBigEndian<quint32>(quint32(contentSize), head.data() + topicHeadSize);
    return prefix + head;
}

bool RawFrames::takeFrame(QIODevice *device, QByteArray *body)
{
    char header[headerSize];
    // Peeking leaves the header in place, so the next call can start over when the body is not
    // complete.
    if (device->peek(header, headerSize) < headerSize)
        return false;
    const quint32 length = qFromLittleEndian<quint32>(header + 1);
    // The sum is made in 64 bits, since a length near the 32-bit limit would wrap.
    if (device->bytesAvailable() < qint64(headerSize) + length)
        return false;
    device->skip(headerSize);
    *body = device->read(length);
    return true;
}

} // namespace bench
