#include "fuzz_sockets.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <QTcpSocket>

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fuzzsockets {

namespace {
// Bounds the event-loop rounds one arrival may take; a reader that still has unread bytes after this many
// rounds is waiting for more (a header without its body), which is no reason to spin on.
constexpr int maxRoundsPerArrival = 64;
constexpr int roundsAfterHangUp = 16;

void runEventLoopOnce()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    flushDeferredDeletes();
}

int unreadBytes(int fd)
{
    int pending = 0;
    if (::ioctl(fd, FIONREAD, &pending) != 0)
        return 0;
    return pending;
}
} // namespace

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

Delivery deliveryOf(const uint8_t *data, size_t size)
{
    Delivery delivery;
    if (size == 0)
        return delivery;
    delivery.transport = (data[0] & 1) ? Transport::Local : Transport::Tcp;
    delivery.arrivalSize = data[0] >> 1;
    delivery.bytes = QByteArray(reinterpret_cast<const char *>(data + 1), int(size - 1));
    return delivery;
}

void flushDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

SocketPair::SocketPair()
{
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return;
    m_rawEnd = ends[0];
    m_qtEnd = ends[1];
    // The peer never blocks: when the reader's buffer is full, the event loop runs until it has room again.
    ::fcntl(m_rawEnd, F_SETFL, ::fcntl(m_rawEnd, F_GETFL) | O_NONBLOCK);
}

SocketPair::~SocketPair()
{
    if (m_rawEnd >= 0)
        ::close(m_rawEnd);
    if (!m_handedOut && m_qtEnd >= 0)
        ::close(m_qtEnd);
}

QTcpSocket *SocketPair::takeTcpSocket()
{
    auto *socket = new QTcpSocket;
    socket->setSocketDescriptor(m_qtEnd, QAbstractSocket::ConnectedState, QIODevice::ReadWrite);
    m_handedOut = true;
    return socket;
}

QLocalSocket *SocketPair::takeLocalSocket()
{
    auto *socket = new QLocalSocket;
    socket->setSocketDescriptor(m_qtEnd, QLocalSocket::ConnectedState, QIODevice::ReadWrite);
    m_handedOut = true;
    return socket;
}

QIODevice *SocketPair::takeSocket(Transport transport)
{
    if (transport == Transport::Local)
        return takeLocalSocket();
    return takeTcpSocket();
}

void SocketPair::send(const QByteArray &bytes, int arrivalSize, const std::function<bool()> &readerAlive)
{
    const int step = arrivalSize > 0 ? arrivalSize : bytes.size();
    int offset = 0;
    while (offset < bytes.size() && readerAlive()) {
        const int wanted = std::min(step, bytes.size() - offset);
        const ssize_t written = ::send(m_rawEnd, bytes.constData() + offset, size_t(wanted), MSG_NOSIGNAL);
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return; // the reader closed its end
        if (written > 0)
            offset += int(written);
        settle(readerAlive);
    }
}

void SocketPair::hangUp(const std::function<bool()> &readerAlive)
{
    ::shutdown(m_rawEnd, SHUT_WR);
    for (int round = 0; round < roundsAfterHangUp && readerAlive(); ++round) {
        runEventLoopOnce();
        discardReplies();
    }
}

void SocketPair::settle(const std::function<bool()> &readerAlive)
{
    // A few rounds beyond the last byte taken: queued reactions to an arrival run in later rounds.
    int quietRounds = 0;
    for (int round = 0; round < maxRoundsPerArrival && quietRounds < 3 && readerAlive(); ++round) {
        runEventLoopOnce();
        discardReplies();
        quietRounds = unreadBytes(m_qtEnd) == 0 ? quietRounds + 1 : 0;
    }
}

void SocketPair::discardReplies()
{
    // The peer takes what the reader writes, as a real one does; a reader that waits for its replies to
    // leave would otherwise wait for a peer that never reads.
    char sink[4096];
    while (::recv(m_rawEnd, sink, sizeof sink, MSG_DONTWAIT) > 0) {
    }
}

} // namespace fuzzsockets
