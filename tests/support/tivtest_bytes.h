#pragma once

#include <QByteArray>
#include <QIODevice>

namespace tivtest {

/// Bytes written out by hand in tests: "03 0C 00 00 00" (blanks, commas and line breaks are ignored).
QByteArray hex(const char *text);

/// Reads from a socket until it holds at least `count` bytes or `timeoutMs` passed; returns what arrived.
QByteArray readAtLeast(QIODevice *device, qint64 count, int timeoutMs = 10000);

/// Waits until the device's peer closed the connection (or the time-out passed).
bool waitForClosed(QIODevice *device, int timeoutMs = 10000);

} // namespace tivtest
