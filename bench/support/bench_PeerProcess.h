#pragma once

#include "bench_ProcessMemory.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace bench {

/// A helper process of the benchmarks (the bench_peer program beside this one): the server end of a
/// benchmark, a raw-socket relay or a publisher. Killed when this object goes.
class PeerProcess
{
public:
    explicit PeerProcess(const QStringList &arguments);
    ~PeerProcess();

    /// Starts the process and waits for its "port N" line; false when it does not come.
    bool startServer();
    /// Starts the process without waiting for anything.
    bool start();
    bool isRunning() const;
    /// Waits for the process to end (unless it has) and returns the number on its line "<key> N";
    /// -1 without one. Every key of the output can be asked for.
    qint64 result(const QString &key, int timeoutMs = 10000);

    quint16 port() const { return m_port; }
    ProcessMemory &memory() { return m_memory; }

private:
    QStringList m_arguments;
    QProcess m_process;
    quint16 m_port = 0;
    QByteArray m_output;
    ProcessMemory m_memory;
};

} // namespace bench
