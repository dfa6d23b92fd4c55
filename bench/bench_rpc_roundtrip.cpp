// Remote-call round trip (one int parameter, one int result) through the transport's client and server,
// against a raw request/answer ping-pong of the same frame sizes on plain TCP sockets. The server end of
// both runs in a child process; the calls block the calling thread, as an operator's command does.

#include "bench_Comparison.h"
#include "bench_Latencies.h"
#include "bench_Names.h"
#include "bench_PeerProcess.h"
#include "bench_RawEnds.h"
#include "bench_RawFrames.h"
#include "bench_Table.h"
#include "bench_TransportEnds.h"

#include "tiv/rpc/tiv_rpc_messages_RPCRequest.h"
#include "tiv/rpc/tiv_rpc_serialization_Primitive.h"
#include "tiv/rpc/tiv_rpc_serialization_Serializer.h"

#include <QCoreApplication>
#include <QTcpSocket>

#include <cstdio>
#include <functional>
#include <numeric>

namespace {

using IntValue = tiv::rpc::serialization::Primitive<qint32>;
constexpr int warmUpCalls = 200;
constexpr int roundMs = 500;
constexpr int rounds = 3;
constexpr int answerTimeoutMs = 5000;

/// One blocking remote call of the echo function; false when it fails or answers wrongly.
bool transportCall(tiv::rpc::Client &client, qint32 number)
{
    const auto parameter = QSharedPointer<const IntValue>::create(number);
    const auto result = QSharedPointer<IntValue>::create();
    try {
        client.invoke(bench::Names::echoFunction(), parameter, result, true);
    } catch (const tiv::rpc::Exception &e) {
        std::fprintf(stderr, "remote call failed: %s\n", e.what());
        return false;
    }
    return result->value == number + 1;
}

/// One request frame written and its answer, two bytes longer, read back whole.
bool rawCall(QTcpSocket &socket, const QByteArray &request)
{
    socket.write(request);
    QByteArray answer;
    while (!bench::RawFrames::takeFrame(&socket, &answer)) {
        if (!socket.waitForReadyRead(answerTimeoutMs))
            return false;
    }
    return answer.size() == request.size() - bench::RawFrames::headerSize + 2;
}

/// The round with the lower median.
const bench::Latencies &better(const bench::Latencies &first, const bench::Latencies &second)
{
    return first.percentileUs(0.5) <= second.percentileUs(0.5) ? first : second;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    bench::PeerProcess server({QStringLiteral("transport")});
    bench::PeerProcess relay({QStringLiteral("raw")});
    tiv::rpc::Client client;
    QTcpSocket socket;
    if (!server.startServer() || !bench::connectTransportClient(client, server.port()) || !relay.startServer()
        || !bench::connectRawSocket(socket, relay.port(), bench::Names::rawEchoRole))
        return 1;
    // The raw request has the size of the transport's request frame for the same call.
    const int requestFrameSize = tiv::rpc::messages::RPCRequest::encode(
                                     bench::Names::echoFunction(), 0,
                                     tiv::rpc::serialization::Serializer::serializeData(IntValue(0)))
                                     .size();
    const QByteArray request =
        bench::RawFrames::header(1, quint32(requestFrameSize - bench::RawFrames::headerSize))
        + QByteArray(requestFrameSize - bench::RawFrames::headerSize, '\x11');

    qint32 next = 0;
    QList<bench::Latencies> transportRounds;
    QList<bench::Latencies> rawRounds;
    for (int round = 0; round < rounds; ++round) {
        transportRounds.append(bench::Latencies::measure([&] { return transportCall(client, next++); }, warmUpCalls,
                                                         roundMs));
        rawRounds.append(bench::Latencies::measure([&] { return rawCall(socket, request); }, warmUpCalls, roundMs));
        if (!transportRounds.last().ok() || !rawRounds.last().ok()) {
            std::fprintf(stderr, "remote-call benchmark failed\n");
            return 1;
        }
    }
    const bench::Latencies &transport = std::accumulate(transportRounds.cbegin() + 1, transportRounds.cend(),
                                                        std::cref(transportRounds.first()), better);
    const bench::Latencies &raw =
        std::accumulate(rawRounds.cbegin() + 1, rawRounds.cend(), std::cref(rawRounds.first()), better);

    using bench::Comparison;
    bench::Table table(QStringLiteral("Remote-call round trip: blocking call, int parameter and result, TCP loopback"),
                       Comparison::header(QStringLiteral("raw ping-pong")));
    const QString us = QStringLiteral("us");
    table.addRow(Comparison{QStringLiteral("round trip, median"), transport.percentileUs(0.5),
                            raw.percentileUs(0.5), us, Comparison::AtMost, 1.5}
                     .cells());
    table.addRow(Comparison{QStringLiteral("round trip, mean"), transport.meanUs(), raw.meanUs(), us,
                            Comparison::AtMost, 1.5}
                     .cells());
    table.addRow(Comparison{QStringLiteral("round trip, 99th percentile"), transport.percentileUs(0.99),
                            raw.percentileUs(0.99), us}
                     .cells());
    table.addRow(Comparison{QStringLiteral("calls per second"), transport.callsPerSecond(), raw.callsPerSecond(),
                            QStringLiteral("/s")}
                     .cells());
    table.addNote(QStringLiteral("Request frame %1 B, answer %2 B; the round with the lower median of %3 rounds of "
                                 "%4 ms each (%5 transport and %6 raw calls), transport and raw taking turns, after "
                                 "%7 unmeasured calls; server ends in child processes.")
                      .arg(requestFrameSize)
                      .arg(requestFrameSize + 2)
                      .arg(rounds)
                      .arg(roundMs)
                      .arg(transport.calls())
                      .arg(raw.calls())
                      .arg(warmUpCalls));
    table.print();
    return 0;
}
