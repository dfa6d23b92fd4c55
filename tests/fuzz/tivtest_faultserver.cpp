// A transport server as a process of its own, for the fault tests: they kill it, restart it on the same port
// and watch its memory while their clients misbehave.
//
// usage: tivtest_faultserver [--port N] [--no-local]
// Prints "listening <port>" once it listens (port 0 picks a free one) and its level-0 log lines to standard
// error, and ends when its standard input closes, so it never outlives the test that started it.
//
// Topics: "values" (enqueued), "latest" (latest value), "kept" (permanent).
// Functions: "echo" (a byte array back), "heap" (bytes the process holds on its heap, as a double).
#include "tiv/rpc/tiv_rpc_ClientInfo.h"
#include "tiv/rpc/tiv_rpc_RPCFunction.h"
#include "tiv/rpc/tiv_rpc_Server.h"
#include "tiv/rpc/tiv_rpc_serialization_Primitive.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <thread>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define TIVTEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TIVTEST_ASAN 1
#endif
#endif

#ifdef TIVTEST_ASAN
// The sanitizer's allocator replaces malloc's; its runtime reports what it holds (gcc ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

using tiv::rpc::ClientInfo;
using tiv::rpc::serialization::Primitive;

namespace {

void useOneHeap()
{
#ifndef TIVTEST_ASAN
    // glibc reports only its main arena; with one arena that is every thread's memory.
    mallopt(M_ARENA_MAX, 1);
#endif
}

double heapBytesInUse()
{
#ifdef TIVTEST_ASAN
    return double(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks) + double(info.hblkhd);
#endif
}

class Functions
{
public:
    void echo(const Primitive<QByteArray> &param, Primitive<QByteArray> &result, const ClientInfo &)
    {
        result.value = param.value;
    }
    void heap(const Primitive<int> &, Primitive<double> &result, const ClientInfo &) { result.value = heapBytesInUse(); }
};

// The parent holds the other end of our standard input; when it goes, so do we.
void endWithParent()
{
    std::thread([] {
        char byte = 0;
        while (::read(STDIN_FILENO, &byte, 1) > 0) {
        }
        std::_Exit(0);
    }).detach();
}

} // namespace

int main(int argc, char **argv)
{
    useOneHeap();
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("TCP port, 0 for any"),
                                        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption noLocalOption(QStringLiteral("no-local"), QStringLiteral("no local socket"));
    parser.addOptions({portOption, noLocalOption});
    parser.process(application);
    endWithParent();

    Functions functions;
    tiv::rpc::Server server;
    server.setPort(parser.value(portOption).toInt());
    server.setLocalIPCEnabled(!parser.isSet(noLocalOption));
    server.beginAddTopicGroup();
    server.addEnqueuedTopic(QStringLiteral("values"));
    server.addTopic(QStringLiteral("latest"));
    server.addPermanentTopic(QStringLiteral("kept"));
    server.endAddTopicGroup();
    server.registerFunction(
        QStringLiteral("echo"),
        QSharedPointer<tiv::rpc::detail::RPCFunction<Functions, Primitive<QByteArray>, Primitive<QByteArray>>>::create(
            &functions, &Functions::echo));
    server.registerFunction(
        QStringLiteral("heap"),
        QSharedPointer<tiv::rpc::detail::RPCFunction<Functions, Primitive<int>, Primitive<double>>>::create(
            &functions, &Functions::heap));

    // Level-0 lines tell why the server closed a connection; they go to the test's log.
    QObject::connect(&server, &tiv::rpc::Server::log, [](const QString &message, int level) {
        if (level == 0)
            std::fprintf(stderr, "tivtest_faultserver: %s\n", qPrintable(message));
    });
    if (!server.listen(true)) {
        std::fprintf(stderr, "tivtest_faultserver: cannot listen\n");
        return 1;
    }
    std::printf("listening %d\n", server.serverPort());
    std::fflush(stdout);
    return application.exec();
}
