// Helper process of the benchmarks, so that the server end runs and is measured on its own:
//   bench_peer transport                       the transport's server with the benchmark topics and functions
//   bench_peer raw                             a relay on plain sockets that does the same jobs
//   bench_peer publish PORT SIZE RATE MS       publishes on the latest-value topic at RATE values/s for MS ms
// Servers print "port N" once they listen and end when their standard input closes (so they never outlive
// the benchmark that started them); the publisher prints "published N" and "peak_growth_kib N" at its end.

#include "bench_Names.h"
#include "bench_ProcessMemory.h"
#include "bench_RawFrames.h"
#include "bench_TransportEnds.h"

#include "tiv/rpc/tiv_rpc_RPCFunction.h"
#include "tiv/rpc/tiv_rpc_Server.h"
#include "tiv/rpc/tiv_rpc_serialization_Primitive.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <cstdio>
#include <unistd.h>

namespace {

using IntValue = tiv::rpc::serialization::Primitive<qint32>;

/// Quits the application once standard input reaches its end.
void quitWhenInputCloses(QCoreApplication &app)
{
    auto *notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, [notifier, &app] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            notifier->setEnabled(false);
            app.quit();
        }
    });
}

void announce(const char *key, qint64 value)
{
    std::printf("%s %lld\n", key, static_cast<long long>(value));
    std::fflush(stdout);
}

class EchoService
{
public:
    explicit EchoService(tiv::rpc::Server &server) : m_server(server) {}

    void echo(const IntValue &parameter, IntValue &result, const tiv::rpc::ClientInfo &)
    {
        result.value = parameter.value + 1;
    }

    void echoAndReport(const IntValue &parameter, IntValue &result, const tiv::rpc::ClientInfo &client)
    {
        echo(parameter, result, client);
        m_server.publishTopic(bench::Names::replyTopic(), QSharedPointer<const IntValue>::create(result.value));
    }

private:
    tiv::rpc::Server &m_server;
};

using EchoFunction = tiv::rpc::detail::RPCFunction<EchoService, IntValue, IntValue>;

int runTransportServer(QCoreApplication &app)
{
    using bench::Names;
    tiv::rpc::Server server;
    EchoService echo(server);
    server.setPort(0);
    server.setLocalIPCEnabled(false);
    server.addEnqueuedTopic(Names::streamTopic());
    server.addTopic(Names::latestTopic());
    server.addTopic(Names::replyTopic());
    server.registerFunction(Names::echoFunction(), QSharedPointer<EchoFunction>::create(&echo, &EchoService::echo));
    server.registerFunction(Names::echoAndReportFunction(),
                            QSharedPointer<EchoFunction>::create(&echo, &EchoService::echoAndReport));
    if (!server.listen(true)) {
        std::fprintf(stderr, "transport server does not listen\n");
        return 1;
    }
    announce("port", server.serverPort());
    quitWhenInputCloses(app);
    return app.exec();
}

/// The raw-socket counterpart of the server: answers each request frame with a frame two bytes longer
/// (as an answer adds its result code), and copies whatever a publisher sends to every subscriber.
class RawRelay
{
public:
    bool listen()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] { adoptPending(); });
        return m_server.listen(QHostAddress::LocalHost, 0);
    }

    quint16 port() const { return m_server.serverPort(); }

private:
    void adoptPending()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            QObject::connect(socket, &QIODevice::readyRead, [this, socket] { read(socket); });
            QObject::connect(socket, &QAbstractSocket::disconnected, [this, socket] {
                m_subscribers.removeOne(socket);
                m_roles.remove(socket);
                socket->deleteLater();
            });
        }
    }

    void read(QTcpSocket *socket)
    {
        if (!m_roles.contains(socket)) {
            char role = 0;
            if (!socket->getChar(&role))
                return;
            m_roles.insert(socket, role);
            if (role == bench::Names::rawSubscriberRole)
                m_subscribers.append(socket);
            socket->putChar(bench::Names::rawAck);
        }
        switch (m_roles.value(socket)) {
        case bench::Names::rawEchoRole:
            answer(socket);
            break;
        case bench::Names::rawPublisherRole:
            forward(socket);
            break;
        default:
            socket->readAll();
            break;
        }
    }

    static void answer(QTcpSocket *socket)
    {
        QByteArray body;
        while (bench::RawFrames::takeFrame(socket, &body)) {
            QByteArray reply = bench::RawFrames::header(2, quint32(body.size() + 2));
            reply += body;
            reply.append(2, '\0');
            socket->write(reply);
        }
    }

    void forward(QTcpSocket *socket)
    {
        const QByteArray bytes = socket->readAll();
        for (QTcpSocket *subscriber : qAsConst(m_subscribers))
            subscriber->write(bytes);
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, char> m_roles;
    QList<QTcpSocket *> m_subscribers;
};

int runRawRelay(QCoreApplication &app)
{
    RawRelay relay;
    if (!relay.listen()) {
        std::fprintf(stderr, "raw relay does not listen\n");
        return 1;
    }
    announce("port", relay.port());
    quitWhenInputCloses(app);
    return app.exec();
}

int runPublisher(const QStringList &arguments)
{
    if (arguments.size() < 6) {
        std::fprintf(stderr, "usage: bench_peer publish PORT SIZE RATE MS\n");
        return 2;
    }
    const quint16 port = quint16(arguments.at(2).toUInt());
    const int valueSize = arguments.at(3).toInt();
    const double rate = arguments.at(4).toDouble();
    const qint64 durationNs = arguments.at(5).toLongLong() * 1000000;

    bench::ProcessMemory memory;
    bench::TransportPublisher publisher(bench::Names::latestTopic(), valueSize);
    if (!publisher.connectToServer(port))
        return 1;
    memory.openPeakWindow();
    const qint64 intervalNs = qint64(1e9 / rate);
    // The shortest sleep the system keeps to; values closer together than this are paced by watching the clock.
    constexpr qint64 spinBelowNs = 200000;
    quint64 published = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.nsecsElapsed() < durationNs) {
        const qint64 aheadNs = qint64(published) * intervalNs - clock.nsecsElapsed();
        if (aheadNs > spinBelowNs) {
            QThread::usleep(quint64(aheadNs / 1000));
            continue;
        }
        if (aheadNs > 0)
            continue; // a sleep this short lasts tens of microseconds and would turn the stream into bursts
        publisher.publish(published++);
        if (published % 64 == 0)
            QCoreApplication::processEvents();
    }
    announce("published", qint64(published));
    announce("peak_growth_kib", memory.peakGrowthKiB());
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const QString mode = arguments.value(1);
    if (mode == QLatin1String("transport"))
        return runTransportServer(app);
    if (mode == QLatin1String("raw"))
        return runRawRelay(app);
    if (mode == QLatin1String("publish"))
        return runPublisher(arguments);
    std::fprintf(stderr, "usage: bench_peer transport | raw | publish PORT SIZE RATE MS\n");
    return 2;
}
