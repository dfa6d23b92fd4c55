#pragma once

#include "bench_SequencedBytes.h"
#include "bench_StreamCounter.h"

#include <QObject>
#include <QTcpSocket>

namespace bench {

/// Connects a plain TCP socket to the raw relay on loopback, introduces it in `role` and waits for the
/// relay's acknowledgement.
bool connectRawSocket(QTcpSocket &socket, quint16 port, char role);

/// Writes sequenced values as whole topic frames to the raw relay.
class RawPublisher : public StreamPublisher
{
public:
    explicit RawPublisher(int valueSize);
    bool connectToServer(quint16 port);
    void publish(quint64 sequence) override;

private:
    QTcpSocket m_socket;
    const SequencedBytes m_frames;
};

/// Reads whole topic frames from the raw relay and counts their values.
class RawSubscriber : public QObject, public StreamSubscriber
{
    Q_OBJECT
public:
    RawSubscriber();
    bool connectToServer(quint16 port);

private slots:
    void on_socket_readyRead();

private:
    QTcpSocket m_socket;
};

} // namespace bench
