#pragma once

// Helpers shared by the robot API's tests: a connection that records its callbacks, a barrier through a
// worker's event loop, a watch on the topics a client subscribes at a peer, and readers that journal calls.

#include "tiv_korvella_api2_Com.h"
#include "tiv_korvella_api2_WorkerThread.h"
#include "tivtest_peerserver.h"

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QStringList>
#include <QTest>

#include <memory>

namespace api2test {

using namespace tiv::korvella::api2;

/// A connection that writes every callback into a list, e.g. "log Connected 1", "connected", "closed",
/// "error <text>".
class RecordingCom : public Com
{
public:
    explicit RecordingCom(const char* name = nullptr)
        : Com(name, true, false)
    {
    }

    void errorEvent(const char* errorString) override { events << QStringLiteral("error ") + errorString; }
    void connectedEvent() override { events << QStringLiteral("connected"); }
    void connectionClosedEvent() override { events << QStringLiteral("closed"); }
    void logEvent(const char* message, int level) override
    {
        events << QStringLiteral("log %1 %2").arg(QString::fromLatin1(message)).arg(level);
    }

    /// Pumps until the events hold `event`; false after the time-out.
    bool pumpUntil(const QString& event, int timeoutMs = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        do {
            processEvents();
            if (events.contains(event))
                return true;
            QTest::qWait(5);
        } while (timer.elapsed() < timeoutMs);
        return false;
    }

    QStringList events;
};

/// Returns once the worker thread of `id` has handled everything queued to it before the call.
inline void syncWithWorker(const ComId& id)
{
    auto* probe = new QObject;
    probe->moveToThread(WorkerThread::instance(id));
    QMetaObject::invokeMethod(probe, [probe] { probe->deleteLater(); }, Qt::BlockingQueuedConnection);
}

/// Records the topics that a named client subscribes ("+name") and unsubscribes ("-name") at a peer.
class TopicWatch
{
public:
    TopicWatch(tivtest::PeerServer& peer, const QString& clientName)
        : m_state(std::make_shared<State>())
    {
        // Recorded in the server's thread; the state outlives a call that runs while the watch goes away.
        const auto record = [state = m_state, clientName](QChar sign) {
            return [state, clientName, sign](const QString& topic, const tiv::rpc::ClientInfo& info) {
                if (info.name != clientName)
                    return;
                QMutexLocker lock(&state->mutex);
                state->changes << sign + topic;
            };
        };
        m_connections << QObject::connect(peer.server(), &tiv::rpc::Server::registeredTopicListener, peer.server(),
                                          record(QLatin1Char('+')), Qt::DirectConnection);
        m_connections << QObject::connect(peer.server(), &tiv::rpc::Server::unregisteredTopicListener, peer.server(),
                                          record(QLatin1Char('-')), Qt::DirectConnection);
    }

    ~TopicWatch()
    {
        for (const QMetaObject::Connection& connection : qAsConst(m_connections))
            QObject::disconnect(connection);
    }

    TopicWatch(const TopicWatch&) = delete;
    TopicWatch& operator=(const TopicWatch&) = delete;

    QStringList changes() const
    {
        QMutexLocker lock(&m_state->mutex);
        return m_state->changes;
    }

    /// Runs the event loop until the change (e.g. "+name") was recorded (true) or five seconds have passed.
    bool waitFor(const QString& change) const
    {
        return QTest::qWaitFor([&] { return changes().contains(change); });
    }

private:
    struct State
    {
        QMutex mutex;
        QStringList changes;
    };
    std::shared_ptr<State> m_state;
    QList<QMetaObject::Connection> m_connections;
};

/// A thread-safe list of the calls that readers received, e.g. "set pose", "process pose".
class Journal
{
public:
    void add(const QString& entry)
    {
        QMutexLocker lock(&m_mutex);
        m_entries << entry;
    }
    QStringList entries() const
    {
        QMutexLocker lock(&m_mutex);
        return m_entries;
    }
    int count(const QString& entry) const
    {
        QMutexLocker lock(&m_mutex);
        return m_entries.count(entry);
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_entries.clear();
    }

private:
    mutable QMutex m_mutex;
    QStringList m_entries;
};

/// A pose reader that journals its calls and keeps the last sequence it was given.
class PoseRecorder : public PoseReader
{
public:
    explicit PoseRecorder(Journal& journal, const QString& name = QStringLiteral("pose"))
        : m_journal(journal)
        , m_name(name)
    {
    }
    void processPoseEvent() override { m_journal.add(QStringLiteral("process ") + m_name); }
    void setPoseReadings(double, double, double, double, double, double, unsigned int sequence) override
    {
        lastSequence.storeRelease(static_cast<int>(sequence));
        m_journal.add(QStringLiteral("set ") + m_name);
    }

    QAtomicInt lastSequence;

private:
    Journal& m_journal;
    QString m_name;
};

} // namespace api2test
