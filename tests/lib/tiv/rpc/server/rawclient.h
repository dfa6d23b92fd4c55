#pragma once

#include <QtTest>

#include <QLocalSocket>
#include <QTcpSocket>
#include <QtEndian>

#include <memory>

#include "tivtest_bytes.h"

// Plays a client of the server on a raw socket: writes bytes written out by hand and reads back exactly
// the bytes that arrive. Every wait spins the event loop, so functions and listeners that run in the
// test's thread keep working meanwhile.
namespace rawclient {

constexpr int timeoutMs = 10000;

using tivtest::be32;
using tivtest::le32;
using tivtest::utf16;

/// The publisher info of an IPv4 peer: protocol 0, the address, the port as qint32 (9 bytes).
inline QByteArray ipv4Info(const QByteArray &addressHex, quint16 port)
{
    return tivtest::hex("00") + tivtest::hex(addressHex.constData()) + be32(port);
}

/// The server's own publisher info: the null address (protocol -1) and port 0 (5 bytes).
inline QByteArray serverInfo()
{
    return tivtest::hex("FF 00 00 00 00");
}

/// A topic frame as the server sends it.
inline QByteArray topicFrame(quint32 channel, const QByteArray &info, const QByteArray &value)
{
    return tivtest::hex("03") + le32(quint32(8 + info.size() + value.size())) + le32(channel)
        + le32(quint32(info.size())) + info + value;
}

inline QByteArray registerChannel(quint32 channel)
{
    return tivtest::hex("04 04 00 00 00") + be32(channel);
}

inline QByteArray unregisterChannel(quint32 channel)
{
    return tivtest::hex("05 04 00 00 00") + be32(channel);
}

class RawClient
{
public:
    explicit RawClient(QIODevice *device) : m_device(device) {}

    static std::unique_ptr<RawClient> tcp(quint16 port)
    {
        auto *socket = new QTcpSocket;
        socket->connectToHost(QHostAddress::LocalHost, port);
        if (!socket->waitForConnected(timeoutMs)) {
            delete socket;
            return nullptr;
        }
        return std::make_unique<RawClient>(socket);
    }

    static std::unique_ptr<RawClient> local(const QString &name)
    {
        auto *socket = new QLocalSocket;
        socket->connectToServer(name);
        if (!socket->waitForConnected(timeoutMs)) {
            delete socket;
            return nullptr;
        }
        return std::make_unique<RawClient>(socket);
    }

    QIODevice *device() const { return m_device.get(); }
    /// The TCP port of this end, which the server records as the peer's port.
    quint16 port() const { return static_cast<QTcpSocket *>(m_device.get())->localPort(); }

    void write(const QByteArray &bytes)
    {
        m_device->write(bytes);
        if (auto *tcp = qobject_cast<QTcpSocket *>(m_device.get()))
            tcp->flush();
        else if (auto *local = qobject_cast<QLocalSocket *>(m_device.get()))
            local->flush();
    }

    /// The next `count` bytes; fewer when they do not arrive in time.
    QByteArray take(int count, int waitMs = timeoutMs)
    {
        (void)QTest::qWaitFor(
            [&] {
                m_buffer += m_device->readAll();
                return m_buffer.size() >= count || isClosed();
            },
            waitMs);
        m_buffer += m_device->readAll();
        const QByteArray bytes = m_buffer.left(count);
        m_buffer.remove(0, bytes.size());
        return bytes;
    }

    /// The next whole frame, header included.
    QByteArray takeFrame()
    {
        const QByteArray header = take(5);
        if (header.size() < 5)
            return header;
        return header + take(int(qFromLittleEndian<quint32>(header.constData() + 1)));
    }

    /// Bytes up to and including the line end "\n\r" the server ends its greeting lines with.
    QByteArray takeLine()
    {
        (void)QTest::qWaitFor(
            [&] {
                m_buffer += m_device->readAll();
                return m_buffer.contains("\n\r") || isClosed();
            },
            timeoutMs);
        const int end = m_buffer.indexOf("\n\r");
        const QByteArray line = end < 0 ? m_buffer : m_buffer.left(end + 2);
        m_buffer.remove(0, line.size());
        return line;
    }

    /// One HTTP reply: the header up to its blank line and as many page bytes as its Content-Length names.
    QByteArray takeHttpReply()
    {
        (void)QTest::qWaitFor(
            [&] {
                m_buffer += m_device->readAll();
                return m_buffer.contains("\r\n\r\n") || isClosed();
            },
            timeoutMs);
        const int headerEnd = m_buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return take(m_buffer.size(), 0);
        const QByteArray header = take(headerEnd + 4, 0);
        const QByteArray lengthField("\r\nContent-Length: ");
        const int lengthAt = header.indexOf(lengthField);
        if (lengthAt < 0)
            return header;
        const int from = lengthAt + lengthField.size();
        const int length = header.mid(from, header.indexOf("\r\n", from) - from).toInt();
        return header + take(length);
    }

    /// Whether no byte arrives within `ms` (a negative check can only wait).
    bool staysQuiet(int ms)
    {
        QTest::qWait(ms);
        m_buffer += m_device->readAll();
        return m_buffer.isEmpty();
    }

    bool isClosed() const
    {
        if (auto *tcp = qobject_cast<QTcpSocket *>(m_device.get()))
            return tcp->state() == QAbstractSocket::UnconnectedState;
        return static_cast<QLocalSocket *>(m_device.get())->state() == QLocalSocket::UnconnectedState;
    }

    bool waitClosed(int waitMs = timeoutMs)
    {
        return QTest::qWaitFor(
            [&] {
                m_buffer += m_device->readAll();
                return isClosed();
            },
            waitMs);
    }

    /// Sends the client greeting and reads the server's greeting line (and, on a local socket, the id
    /// line) and the configuration frame; returns the configuration frame.
    QByteArray greet(const QByteArray &name = "tester")
    {
        write("TIV_RPC_" + name);
        m_greeting = takeLine();
        if (qobject_cast<QLocalSocket *>(m_device.get()))
            m_idLine = takeLine();
        return takeFrame();
    }

    QByteArray greeting() const { return m_greeting; }
    QByteArray idLine() const { return m_idLine; }

private:
    std::unique_ptr<QIODevice> m_device;
    QByteArray m_buffer;
    QByteArray m_greeting;
    QByteArray m_idLine;
};

} // namespace rawclient
