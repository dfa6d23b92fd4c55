#pragma once

#include <QtTest>

#include <QProcess>

#include "tiv/rpc/tiv_rpc_Client.h"
#include "tiv/rpc/tiv_rpc_Exception.h"
#include "tiv/rpc/tiv_rpc_TopicListener.h"
#include "tiv/rpc/tiv_rpc_serialization_Primitive.h"

#include <memory>

#include <signal.h>

// What the fault tests share: the server program (tivtest_faultserver) as a child process that a test can
// kill and restart, clients of it, a look at its heap, and a recorder that checks the values of every
// publisher for gaps, repeats and reordering.
namespace faultpeers {

using tiv::rpc::Client;
using tiv::rpc::ClientInfo;
using tiv::rpc::ErrorCode;
using tiv::rpc::serialization::Primitive;

constexpr int startTimeoutMs = 20000;

/// A value on "values": publisher index, round and sequence number.
using Value = Primitive<QVector<int>>;

inline QSharedPointer<Value> value(int publisher, int round, int sequence)
{
    return QSharedPointer<Value>::create(QVector<int>{publisher, round, sequence});
}

/// The server program in a child process. Its standard input stays open while this object lives; the
/// program ends when it closes, so no server outlives its test.
class ServerProcess
{
public:
    ~ServerProcess() { kill(); }

    /// Starts the server on `port` (0: a free port) and waits for it to listen.
    bool start(quint16 port = 0)
    {
        kill();
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process->start(QStringLiteral(TIVTEST_FAULTSERVER), {QStringLiteral("--port"), QString::number(port)});
        if (!m_process->waitForStarted(startTimeoutMs))
            return false;
        QByteArray line;
        while (!line.endsWith('\n')) {
            if (!m_process->canReadLine() && !m_process->waitForReadyRead(startTimeoutMs))
                return false;
            line = m_process->readLine();
        }
        if (!line.startsWith("listening "))
            return false;
        m_port = quint16(line.mid(10).trimmed().toUInt());
        return m_port != 0;
    }

    /// Ends the server at once, as a crash or a power cut would: no connection is closed in order.
    void kill()
    {
        if (!m_process)
            return;
        m_process->kill();
        m_process->waitForFinished(startTimeoutMs);
        m_process.reset();
    }

    /// Stops the server without ending it, as a server too busy to read; `resume` lets it go on.
    void pause() { ::kill(pid_t(m_process->processId()), SIGSTOP); }
    void resume() { ::kill(pid_t(m_process->processId()), SIGCONT); }

    quint16 port() const { return m_port; }
    qint64 processId() const { return m_process ? m_process->processId() : 0; }

private:
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
};

enum class Transport { Tcp, Local };

inline std::unique_ptr<Client> newClient(Transport transport, quint16 port, const QString &name)
{
    std::unique_ptr<Client> client(new Client);
    client->setName(name);
    client->setLocalIPCEnabled(transport == Transport::Local);
    client->setAddress(QStringLiteral("127.0.0.1:%1").arg(port));
    return client;
}

inline bool connectClient(Client &client)
{
    QSignalSpy connected(&client, &Client::connected);
    // The connect gets as long as the wait: on a loaded machine a shorter limit ends it while the wait still has
    // time, and the client does not try again on its own.
    client.connectToServer(startTimeoutMs);
    return !connected.isEmpty() || connected.wait(startTimeoutMs);
}

/// Bytes the server process holds on its heap; -1 when the call fails.
inline double heapOf(Client &client)
{
    auto result = QSharedPointer<Primitive<double>>::create();
    try {
        client.invoke(QStringLiteral("heap"), QSharedPointer<Primitive<int>>::create(0), result, true);
    } catch (const tiv::rpc::Exception &) {
        return -1;
    }
    return result->value;
}

/// Whether a blocking call reaches the server and comes back with its parameter.
inline bool echoes(Client &client, const QByteArray &bytes)
{
    auto result = QSharedPointer<Primitive<QByteArray>>::create();
    try {
        client.invoke(QStringLiteral("echo"), QSharedPointer<Primitive<QByteArray>>::create(bytes), result, true);
    } catch (const tiv::rpc::Exception &) {
        return false;
    }
    return result->value == bytes;
}

/// Records the values of "values" per publisher and round. In every round a publisher's sequence numbers must
/// rise; `complete` tells whether a round arrived whole (0, 1, 2, ... without gaps).
class SequenceRecorder
{
public:
    QStringList faults;

    void onValue(const Value &data, const ClientInfo &, ErrorCode code)
    {
        if (code != tiv::rpc::NoError || data.value.size() != 3) {
            faults << QStringLiteral("undecodable value, code %1").arg(int(code));
            return;
        }
        const int publisher = data.value.at(0);
        const int round = data.value.at(1);
        const int sequence = data.value.at(2);
        QList<int> &seen = m_seen[round][publisher];
        if (!seen.isEmpty() && sequence <= seen.last())
            faults << QStringLiteral("round %1, publisher %2: %3 after %4").arg(round).arg(publisher).arg(sequence).arg(seen.last());
        seen << sequence;
    }

    /// Values of a round from one publisher, in arrival order.
    QList<int> values(int round, int publisher) const { return m_seen.value(round).value(publisher); }

    /// Whether every publisher of the round delivered exactly 0 .. count - 1.
    bool complete(int round, int publishers, int count) const
    {
        for (int publisher = 0; publisher < publishers; ++publisher) {
            const QList<int> seen = values(round, publisher);
            if (seen.size() != count || (count > 0 && seen.last() != count - 1))
                return false;
        }
        return true;
    }

    QSharedPointer<tiv::rpc::TopicListenerBase> listener()
    {
        return QSharedPointer<tiv::rpc::detail::TopicListener<SequenceRecorder, Value>>::create(
            this, &SequenceRecorder::onValue);
    }

private:
    QHash<int, QHash<int, QList<int>>> m_seen;
};

} // namespace faultpeers
