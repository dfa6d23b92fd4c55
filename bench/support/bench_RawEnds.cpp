/*
 * The publishing and subscribing ends of the raw baseline, both talking to the relay over plain
 * TCP. Each connects, sends its role byte and waits for the acknowledgement before any frame is
 * exchanged.
 */
#include "bench_RawEnds.h"

#include "bench_Names.h"
#include "bench_RawFrames.h"

#include <QHostAddress>

#include <cstdio>

namespace bench {

namespace {
constexpr int connectTimeoutMs = 5000;
}

bool connectRawSocket(QTcpSocket &socket, quint16 port, char role)
{
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(connectTimeoutMs)) {
        std::fprintf(stderr, "raw socket could not connect to port %u\n", unsigned(port));
        return false;
    }
    socket.write(&role, 1);
    char ack = 0;
    // Takes just the one byte, so whatever follows it stays in the socket for the frame reader.
    if (!socket.waitForReadyRead(connectTimeoutMs) || !socket.getChar(&ack) || ack != Names::rawAck) {
        std::fprintf(stderr, "raw relay did not acknowledge role %c\n", role);
        return false;
    }
    return true;
}

// valueSize counts the 4-byte length in front of the content, so 64 means 60 bytes of content. It
// must be at least 4 + stampedSize, or the length in the prefix would not match the content.
RawPublisher::RawPublisher(int valueSize)
    : m_frames(RawFrames::topicPrefix(valueSize - 4), valueSize - 4)
{
}

bool RawPublisher::connectToServer(quint16 port)
{
    return connectRawSocket(m_socket, port, Names::rawPublisherRole);
}

void RawPublisher::publish(quint64 sequence)
{
    m_socket.write(m_frames.make(sequence));
}

RawSubscriber::RawSubscriber()
{
    connect(&m_socket, &QIODevice::readyRead, this, &RawSubscriber::on_socket_readyRead);
}

bool RawSubscriber::connectToServer(quint16 port)
{
    return connectRawSocket(m_socket, port, Names::rawSubscriberRole);
}

void RawSubscriber::on_socket_readyRead()
{
    QByteArray body;
    // One readyRead may cover several frames or part of one; an incomplete frame stays in the
    // socket until more arrives.
    while (RawFrames::takeFrame(&m_socket, &body)) {
        if (body.size() >= RawFrames::contentOffsetInBody + SequencedBytes::stampedSize)
            counter().take(body.constData() + RawFrames::contentOffsetInBody);
    }
}

} // namespace bench
