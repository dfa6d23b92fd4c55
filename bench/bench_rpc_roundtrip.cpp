// Remote-call round trip (one int parameter, one int result) through the transport's client and server,
// against a raw request/answer ping-pong of the same frame sizes on plain TCP sockets. The server end of
// both runs in a child process; the calls block the calling thread, as an operator's command does.
// Then a call whose function also publishes a topic value that the caller listens to, on the same connection
// (an operator's command and its robot's report), against the call alone.

#include "bench_Comparison.h"
#include "bench_Latencies.h"
#include "bench_Names.h"
#include "bench_PeerProcess.h"
#include "bench_RawEnds.h"
#include "bench_RawFrames.h"
#include "bench_Table.h"
#include "bench_TransportEnds.h"
#include "bench_Wait.h"

#include "tiv/rpc/tiv_rpc_TopicListener.h"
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
// Must be at least 1: the selection of the best round starts from the first element of each list
// and then walks over the rest.
constexpr int rounds = 3;
// Bounds a single wait, not a whole raw call: rawCall starts it anew each time more bytes are
// needed, so an answer that trickles in may take longer in total.
constexpr int answerTimeoutMs = 5000;

/// One blocking remote call of the echo function; false when it fails or answers wrongly.
bool transportCall(tiv::rpc::Client &client, qint32 number, const QString &function = bench::Names::echoFunction())
{
    const auto parameter = QSharedPointer<const IntValue>::create(number);
    // A fresh result object for each call, so a number left over from an earlier call can't pass
    // the check at the end.
    const auto result = QSharedPointer<IntValue>::create();
    try {
        client.invoke(function, parameter, result, true);
    } catch (const tiv::rpc::Exception &e) {
        std::fprintf(stderr, "remote call failed: %s\n", e.what());
        return false;
    }
    // The function answers with its parameter plus one: a call with 41 must bring back 42. Callers
    // pass a new number each time, which makes an answer meant for another call show up as a
    // failure.
    return result->value == number + 1;
}

/// Keeps the last value of the reply topic, which the server publishes while it answers a call.
class ReplyListener
{
public:
    // The listener is created with this object's address, so the object has to stay where it is
    // while the client can still deliver values to it.
    explicit ReplyListener(tiv::rpc::Client &client)
    {
        using Listener = tiv::rpc::detail::TopicListener<ReplyListener, IntValue>;
        client.registerTopicListener(bench::Names::replyTopic(),
                                     QSharedPointer<Listener>::create(this, &ReplyListener::listen));
    }

    // Matches the latest value exactly, so it suits a caller with one call outstanding at a time.
    // A value that came in before the wait began is still found, because listen keeps it in
    // m_last.
    bool waitFor(qint32 value)
    {
        return bench::waitUntil([this, value] { return m_last == value; }, answerTimeoutMs);
    }

private:
    void listen(const IntValue &value, const tiv::rpc::ClientInfo &, tiv::rpc::ErrorCode) { m_last = value.value; }

    // Can't be mistaken for a reply: the numbers sent start at 0 and every awaited value is one
    // higher, hence positive.
    qint32 m_last = -1;
};

/// One request frame written and its answer, two bytes longer, read back whole.
bool rawCall(QTcpSocket &socket, const QByteArray &request)
{
    // The write only fills the socket's buffer; with no event loop running here, it is
    // waitForReadyRead below that pushes out what is left while it waits for the answer.
    socket.write(request);
    QByteArray answer;
    // Looks for a complete frame before each wait, since TCP may deliver the answer in several
    // pieces and bytes already received would not be announced again.
    while (!bench::RawFrames::takeFrame(&socket, &answer)) {
        if (!socket.waitForReadyRead(answerTimeoutMs))
            return false;
    }
    // The request is counted with its header and the answer without, so the header is taken off
    // first: a request with 30 bytes after its header must bring back 32.
    return answer.size() == request.size() - bench::RawFrames::headerSize + 2;
}

/// The round with the lower median.
const bench::Latencies &better(const bench::Latencies &first, const bench::Latencies &second)
{
    // On equal medians the earlier round wins. The result refers to one of the arguments and is no
    // copy, so both must outlive its use.
    return first.percentileUs(0.5) <= second.percentileUs(0.5) ? first : second;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    bench::PeerProcess server({QStringLiteral("transport")});
    bench::PeerProcess relay({QStringLiteral("raw")});
    tiv::rpc::Client client;
    // Registered before the client connects, so the listener is in place when the first reply
    // value is published.
    ReplyListener replies(client);
    QTcpSocket socket;
    // The order matters: each port is asked for only after its server has started, and the first
    // failure skips the rest and ends the program with exit code 1.
    if (!server.startServer() || !bench::connectTransportClient(client, server.port()) || !relay.startServer()
        || !bench::connectRawSocket(socket, relay.port(), bench::Names::rawEchoRole))
        return 1;
    // The raw request has the size of the transport's request frame for the same call.
    const int requestFrameSize = tiv::rpc::messages::RPCRequest::encode(
                                     bench::Names::echoFunction(), 0,
                                     tiv::rpc::serialization::Serializer::serializeData(IntValue(0)))
                                     .size();
    // The header announces only the bytes that follow it, so its size is subtracted for both the
    // length field and the filler. Header and filler together then make up exactly
    // requestFrameSize bytes.
    const QByteArray request =
        bench::RawFrames::header(1, quint32(requestFrameSize - bench::RawFrames::headerSize))
        + QByteArray(requestFrameSize - bench::RawFrames::headerSize, '\x11');

    // Shared by the plain calls and the call-and-value sequence, so no number is used twice in a
    // run and a reply value from an earlier sequence can't satisfy a later wait.
    qint32 next = 0;
    QList<bench::Latencies> transportRounds;
    QList<bench::Latencies> rawRounds;
    QList<bench::Latencies> sequenceRounds;
    // The number is fixed once because both the call and the wait need it: with 7, the call must
    // return 8 and the topic must deliver 8. A failed call skips the wait, so it does not cost the
    // full timeout as well.
    const auto callThenValue = [&] {
        const qint32 number = next++;
        return transportCall(client, number, bench::Names::echoAndReportFunction()) && replies.waitFor(number + 1);
    };
    // The three kinds alternate within each round, so a slow phase of the machine tends to hit all
    // of them rather than just one.
    for (int round = 0; round < rounds; ++round) {
        transportRounds.append(bench::Latencies::measure([&] { return transportCall(client, next++); }, warmUpCalls,
                                                         roundMs));
        rawRounds.append(bench::Latencies::measure([&] { return rawCall(socket, request); }, warmUpCalls, roundMs));
        sequenceRounds.append(bench::Latencies::measure(callThenValue, warmUpCalls, roundMs));
        // One bad series is enough to give up, before any table is printed, so no figures are
        // shown from a partly failed run.
        if (!transportRounds.last().ok() || !rawRounds.last().ok() || !sequenceRounds.last().ok()) {            std::fprintf(stderr, "remote-call benchmark failed\n");
            return 1;
        }
    }
    // std::cref makes the running best a reference instead of a copied set of measurements. The
    // outcome refers to an element of the list, so the lists must not be changed from here on.
    const bench::Latencies &transport = std::accumulate(transportRounds.cbegin() + 1, transportRounds.cend(),
                                                        std::cref(transportRounds.first()), better);
    const bench::Latencies &raw =
        std::accumulate(rawRounds.cbegin() + 1, rawRounds.cend(), std::cref(rawRounds.first()), better);
    const bench::Latencies &sequence = std::accumulate(sequenceRounds.cbegin() + 1, sequenceRounds.cend(),
                                                       std::cref(sequenceRounds.first()), better);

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
    // Given for information, without a bound, unlike the median and the mean above.
    table.addRow(Comparison{QStringLiteral("round trip, 99th percentile"), transport.percentileUs(0.99),
                            raw.percentileUs(0.99), us}
                     .cells());
    table.addRow(Comparison{QStringLiteral("calls per second"), transport.callsPerSecond(), raw.callsPerSecond(),
                            QStringLiteral("/s")}
                     .cells());
    // The answer size in this note is derived, not measured: the request plus two bytes, the same
    // relation that rawCall checks.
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

    bench::Table sequenceTable(QStringLiteral("Call followed by a topic value on the same connection: a call whose "
                                              "function publishes its result before it returns, until both arrived"),
                               Comparison::header(QStringLiteral("call alone")));
    // The reference here is the transport's own best round, not the raw socket, so the row shows
    // what waiting for the topic value adds to a call.
    sequenceTable.addRow(Comparison{QStringLiteral("call and value, median"), sequence.percentileUs(0.5),
                                    transport.percentileUs(0.5), us, Comparison::AtMost, 1.5}
                             .cells());
    sequenceTable.addRow(Comparison{QStringLiteral("call and value, 99th percentile"), sequence.percentileUs(0.99),
                                    transport.percentileUs(0.99), us, Comparison::AtMost, 1.5}
                             .cells());
    sequenceTable.addNote(QStringLiteral("The round with the lower median of %1 rounds of %2 ms each (%3 calls with "
                                         "their value), taking turns with the rounds above; the call alone is the "
                                         "transport's figure above. The value is an int on a latest-value topic "
                                         "the calling client listens to.")
                              .arg(rounds)
                              .arg(roundMs)
                              .arg(sequence.calls()));
    sequenceTable.print();
    // Reached whenever the calls worked; a figure beyond its bound does not change the exit code.
    return 0;
}
