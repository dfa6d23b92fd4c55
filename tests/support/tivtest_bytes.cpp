#include "tivtest_bytes.h"

#include <QAbstractSocket>
#include <QElapsedTimer>
#include <QLocalSocket>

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
        device->readAll();
        waitForReadyRead(device, 50);
    }
    return false;
}

} // namespace tivtest
