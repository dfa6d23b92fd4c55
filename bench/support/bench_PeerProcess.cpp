/*
 * Runs bench_peer as a child process and talks to it over its standard streams: the port arrives
 * on a line of its output, results are picked from its remaining output once it has ended, and
 * closing its input asks a server to end. Memory readings follow the child's pid, so they need a
 * successful start first.
 */
#include "bench_PeerProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace bench {

namespace {
constexpr int startTimeoutMs = 10000;
constexpr int endTimeoutMs = 10000;
}

PeerProcess::PeerProcess(const QStringList &arguments) : m_arguments(arguments)
{
    // The peer's own complaints are worth seeing next to the tables.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

PeerProcess::~PeerProcess()
{
    // A server ends when its input closes; one that does not is killed.
    m_process.closeWriteChannel();
    if (isRunning() && !m_process.waitForFinished(endTimeoutMs)) {
        m_process.kill();
        m_process.waitForFinished(endTimeoutMs);
    }
}

bool PeerProcess::start()
{
    m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_peer"), m_arguments);
    if (!m_process.waitForStarted(startTimeoutMs)) {
        std::fprintf(stderr, "bench_peer did not start: %s\n", qPrintable(m_process.errorString()));
        return false;
    }
    // The pid is known only now; until here m_memory refers to this process (pid 0).
    m_memory = ProcessMemory(m_process.processId());
    return true;
}

bool PeerProcess::startServer()
{
    if (!start())
        return false;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < startTimeoutMs) {
        // Lines already buffered may bring no further signal, so they are looked for before
        // waiting. The wait gets what is left of the start timeout, not a fresh one for each line.
        if (!m_process.canReadLine() && !m_process.waitForReadyRead(startTimeoutMs - int(clock.elapsed())))
            break;
        while (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine().trimmed();
            if (line.startsWith("port ")) {
                m_port = quint16(line.mid(5).toUInt());
                // A number that does not parse gives 0, which counts as no port.
                return m_port != 0;
            }
        }
    }
    std::fprintf(stderr, "bench_peer %s did not report its port\n", qPrintable(m_arguments.join(QLatin1Char(' '))));
    return false;
}

bool PeerProcess::isRunning() const
{
    return m_process.state() != QProcess::NotRunning;
}

qint64 PeerProcess::result(const QString &key, int timeoutMs)
{
    if (isRunning() && !m_process.waitForFinished(timeoutMs))
        return -1;
    // Reading empties the process's buffer, so the text is kept for later calls that ask for other
    // keys.
    m_output += m_process.readAllStandardOutput();
    // The space keeps a key from matching a longer one that begins with it.
    const QByteArray prefix = key.toLatin1() + ' ';
    for (const QByteArray &line : m_output.split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().toLongLong();
    }
    return -1;
}

} // namespace bench
