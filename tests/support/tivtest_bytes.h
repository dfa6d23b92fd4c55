#pragma once

#include <QByteArray>
#include <QIODevice>

namespace tivtest {

/// Bytes written out by hand in tests: "03 0C 00 00 00" (blanks, commas and line breaks are ignored).
QByteArray hex(const char *text);

QByteArray be32(quint32 value);
QByteArray le32(quint32 value);
/// A string in its stream form: big-endian byte count, then UTF-16 big-endian units (ASCII text only).
QByteArray utf16(const QByteArray &ascii);
/// A frame: its type byte, the body's length in four little-endian bytes, the body.
QByteArray frame(quint8 type, const QByteArray &body);

/// Waits on readyRead until the device holds `count` bytes (or `timeoutMs` passed); reads at most that many.
QByteArray readExactly(QIODevice *device, int count, int timeoutMs = 10000);

/// Reads from a socket until it holds at least `count` bytes or `timeoutMs` passed; returns what arrived.
QByteArray readAtLeast(QIODevice *device, qint64 count, int timeoutMs = 10000);

/// Waits until the device's peer closed the connection (or the time-out passed).
bool waitForClosed(QIODevice *device, int timeoutMs = 10000);

} // namespace tivtest
