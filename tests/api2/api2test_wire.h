#pragma once

// Payload bytes written out from a payload's description, in the wire's stream format (a Qt 4.5 data stream:
// big-endian, 4-byte floats, texts as UTF-16 with a byte count), for comparing with what a peer received.

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QString>

namespace api2test {

/// The fields in order, each in its data-stream form; a record starts with record(typeName).
template<typename... Fields>
QByteArray wire(const Fields&... fields)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_4_5);
    (stream << ... << fields);
    return bytes;
}

/// The type name that leads a record's payload, e.g. record("tiv_korvella_rpc_omnidrive_t_1.0").
inline QString record(const char* typeName)
{
    return QString::fromLatin1(typeName);
}

/// One servo entry of the servo arm's lists.
inline QByteArray servo(bool flag, qint32 first, qint32 second, float position, float speed, qint32 third,
                        float param1, float param2)
{
    return wire(flag, first, second, position, speed, third, param1, param2);
}

} // namespace api2test
