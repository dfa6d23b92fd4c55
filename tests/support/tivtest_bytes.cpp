/*
 * Builds expected byte sequences for tests and reads from devices under a time limit. The builders
 * stack: the UTF-16 form starts with a big-endian count, a frame header carries a little-endian
 * one. The readers wait in slices of at most 50 ms and recheck their condition after each, so a
 * missed signal costs one slice.
 */
#include "tivtest_bytes.h"

#include <QAbstractSocket>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QtEndian>

namespace tivtest {

QByteArray hex(const char *text)
{
    QByteArray digits;
    for (const char *c = text; *c; ++c) {
        if (QByteArray("0123456789abcdefABCDEF").contains(*c))
            digits.append(*c);
    }
    return QByteArray::fromHex(digits);
}

QByteArray be32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray utf16(const QByteArray &ascii)
{
    // The count is in bytes, not characters: "ab" gives 00 00 00 04 00 61 00 62.
    QByteArray bytes = be32(quint32(ascii.size() * 2));
    for (char c : ascii) {
        bytes.append('\0');
        bytes.append(c);
    }
    return bytes;
}

QByteArray frame(quint8 type, const QByteArray &body)
{
    // The length excludes the five header bytes: type 3 with a 12-byte body starts 03 0C 00 00 00.
    return QByteArray(1, char(type)) + le32(quint32(body.size())) + body;
}

QByteArray readExactly(QIODevice *device, int count, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (device->bytesAvailable() < count && timer.elapsed() < timeoutMs) {
        QSignalSpy spy(device, &QIODevice::readyRead);
        // Spins the event loop, so objects living in this thread keep working meanwhile; on
        // time-out the read below returns fewer bytes.
        spy.wait(50);
    }
    return device->read(count);
}

static bool waitForReadyRead(QIODevice *device, int ms)
{
    if (auto tcp = qobject_cast<QAbstractSocket *>(device))
        return tcp->waitForReadyRead(ms);
    if (auto local = qobject_cast<QLocalSocket *>(device))
        return local->waitForReadyRead(ms);
    return device->waitForReadyRead(ms);
}

QByteArray readAtLeast(QIODevice *device, qint64 count, int timeoutMs)
{
    QByteArray data;
    QElapsedTimer timer;
    timer.start();
    while (data.size() < count && timer.elapsed() < timeoutMs) {
        data += device->readAll();
        if (data.size() >= count)
            break;
        // Blocks on the device itself without running this thread's event loop, so the peer must
        // make progress elsewhere.
        waitForReadyRead(device, 50);
    }
    return data;
}

bool waitForClosed(QIODevice *device, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (auto tcp = qobject_cast<QAbstractSocket *>(device)) {
            if (tcp->state() == QAbstractSocket::UnconnectedState)
                return true;
        } else if (auto local = qobject_cast<QLocalSocket *>(device)) {
            if (local->state() == QLocalSocket::UnconnectedState)
                return true;
        }
        // Discards whatever is still arriving, so read any data you need before calling this.
        device->readAll();
        waitForReadyRead(device, 50);
    }
    return false;
}

} // namespace tivtest
