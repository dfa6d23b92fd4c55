#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include <QAbstractSocket>

class QIODevice;
class QLocalSocket;
class QTcpSocket;

// What the socket fuzz targets share: a connected pair of sockets in this process, one end raw (the peer whose
// bytes the fuzzer writes), the other a Qt socket that the reader under test adopts; and the rule by which an
// input's first byte says how its bytes arrive.
namespace fuzzsockets {

/// The application object the sockets need, made once per process.
void ensureApplication();

enum class Transport { Tcp, Local };

/// How the bytes of one input reach the reader: over which kind of socket, and in arrivals of how many bytes
/// (0: everything in one arrival, as far as the socket buffers allow).
struct Delivery
{
    Transport transport = Transport::Tcp;
    int arrivalSize = 0;
    QByteArray bytes;
};

/// Input byte 0: bit 0 picks the transport, the other bits the arrival size (0 for one arrival, otherwise
/// 1 to 127 bytes per arrival). The rest of the input is what the peer sends.
Delivery deliveryOf(const uint8_t *data, size_t size);

/// A stream socket pair. The Qt end is handed out once, as a connected QTcpSocket or QLocalSocket; the raw
/// end stays with the pair and plays the peer.
class SocketPair
{
public:
    SocketPair();
    ~SocketPair();
    SocketPair(const SocketPair &) = delete;
    SocketPair &operator=(const SocketPair &) = delete;

    bool isValid() const { return m_rawEnd >= 0 && m_qtEnd >= 0; }

    /// The Qt end as a connected socket; the caller (or the reader that adopts it) owns it.
    QTcpSocket *takeTcpSocket();
    QLocalSocket *takeLocalSocket();
    QIODevice *takeSocket(Transport transport);

    /// Writes the bytes as the peer, arrival by arrival, letting the event loop run after each so that the
    /// reader sees them as separate arrivals. Stops early once `readerAlive` turns false.
    void send(const QByteArray &bytes, int arrivalSize, const std::function<bool()> &readerAlive);
    /// The peer ends its side of the connection; the event loop runs until the reader lets go of the
    /// connection or stops making progress.
    void hangUp(const std::function<bool()> &readerAlive);

private:
    /// Runs the event loop until the reader has taken every byte the kernel holds for it (or let go).
    void settle(const std::function<bool()> &readerAlive);
    void discardReplies();

    int m_rawEnd = -1;
    int m_qtEnd = -1;
    bool m_handedOut = false;
};

/// Deletes what deleteLater scheduled, so that nothing outlives the input that created it.
void flushDeferredDeletes();

/// One input against one reader: `makeReader` builds the socket under test (a std::unique_ptr), which adopts
/// the Qt end of a new pair; the input's bytes arrive as its first byte says, the peer hangs up, and the
/// reader is destroyed with everything it scheduled for deletion. A template because each reader's adopt
/// functions add to the base class's without being virtual.
template <typename MakeReader>
void feed(const uint8_t *data, size_t size, MakeReader makeReader)
{
    ensureApplication();
    const Delivery delivery = deliveryOf(data, size);
    SocketPair pair;
    if (!pair.isValid())
        return;

    auto socket = makeReader();
    if (delivery.transport == Transport::Local)
        socket->setLocalSocket(pair.takeLocalSocket());
    else
        socket->setTcpSocket(pair.takeTcpSocket());

    const auto alive = [&] { return socket->state() != QAbstractSocket::UnconnectedState; };
    pair.send(delivery.bytes, delivery.arrivalSize, alive);
    pair.hangUp(alive);
    socket.reset();
    flushDeferredDeletes();
}

} // namespace fuzzsockets
