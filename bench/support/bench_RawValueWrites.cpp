/*
 * Measures how many values per second one thread can send over a loopback TCP connection while a
 * second thread reads and discards them. The listener is ready before the reader thread starts,
 * and the reader ends when the writer's socket closes. Only then is the thread joined, and the
 * listener is closed last, on return.
 */
#include "bench_RawValueWrites.h"

#include <QElapsedTimer>

#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace bench {

namespace {

/// Closes the descriptor when it goes out of scope.
struct Descriptor
{
    int fd;
    explicit Descriptor(int descriptor) : fd(descriptor) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // A copy would close the same descriptor twice.
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
};

void drain(int listener)
{
    const Descriptor connection(::accept(listener, nullptr, nullptr));
    // As much as the transport's reader takes at once.
    std::vector<char> buffer(16 * 1024);
    while (connection.fd >= 0 && ::recv(connection.fd, buffer.data(), buffer.size(), 0) > 0) {
    }
}

} // namespace

double measureRawValueWrites(int valueSize, int durationMs)
{
    const Descriptor listener(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Binding to port 0 lets the kernel choose a free port; getsockname writes it into address,
    // which the writer then connects to.
    if (listener.fd < 0 || ::bind(listener.fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(listener.fd, 1) != 0
        || ::getsockname(listener.fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return 0;
    std::thread reader(drain, listener.fd);
    quint64 values = 0;
    // Stays 1 when the writer never connects, so the result is 0 values / 1 ns = 0 and not a
    // division by zero.
    qint64 elapsedNs = 1;
    {
        const Descriptor writer(::socket(AF_INET, SOCK_STREAM, 0));
        const int on = 1;
        if (writer.fd >= 0 && ::setsockopt(writer.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0
            && ::connect(writer.fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
            const std::vector<char> value(size_t(valueSize), '\x5a');
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < durationMs) {
                // MSG_NOSIGNAL turns a closed connection into an error return instead of a SIGPIPE
                // that would end the process. A partly sent value ends the run uncounted.
                if (::send(writer.fd, value.data(), value.size(), MSG_NOSIGNAL) != ssize_t(value.size()))
                    break;
                ++values;
            }
            elapsedNs = clock.nsecsElapsed();
        }
    } // closing the writer ends the reader
    ::shutdown(listener.fd, SHUT_RDWR); // and so does a writer that never connected
    // Must come before return: destroying a joinable std::thread terminates the program.
    reader.join();
    return values * 1e9 / elapsedNs;
}

} // namespace bench
