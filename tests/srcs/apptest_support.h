#pragma once

// Helpers shared by the application tests: the singletons the robot side reaches, a record of debug lines,
// and the subscriptions a robot peer sees.

#include "DebugObjects.h"
#include "Robot.h"
#include "RobotContainer.h"

#include "tivtest_robotpeer.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QStringList>

#include <memory>

namespace apptest {

/// Records every debug and warning line of the process while it lives, and still prints them.
class MessageLog
{
public:
    MessageLog() { s_log = this; m_previous = qInstallMessageHandler(&MessageLog::handle); }
    ~MessageLog()
    {
        qInstallMessageHandler(m_previous);
        s_log = nullptr;
    }
    int count(const QString& part) const
    {
        QMutexLocker lock(&m_mutex);
        int found = 0;
        for (const QString& line : m_lines)
            found += line.contains(part) ? 1 : 0;
        return found;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_lines.clear();
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (MessageLog* log = s_log) {
            QMutexLocker lock(&log->m_mutex);
            log->m_lines.append(message);
        }
        if (s_log && s_log->m_previous)
            s_log->m_previous(type, context, message);
    }

    static inline MessageLog* s_log = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
};

/// The topics clients subscribed to at a robot peer, as the server announces them.
class Subscriptions : public QObject
{
public:
    explicit Subscriptions(tivtest::RobotPeer& peer)
    {
        auto* server = peer.peerServer().server();
        connect(server, &tiv::rpc::Server::registeredTopicListener, this,
                [this](QString name, tiv::rpc::ClientInfo) { m_topics.insert(name); });
        connect(server, &tiv::rpc::Server::unregisteredTopicListener, this,
                [this](QString name, tiv::rpc::ClientInfo) { m_topics.remove(name); });
    }
    bool has(const QString& shortName) const { return m_topics.contains(QStringLiteral("tiv_korvella_rpc_") + shortName); }

private:
    QSet<QString> m_topics;
};

inline QString jsonTopic(int number)
{
    return QStringLiteral("json_message_with_data_topic_%1").arg(number);
}

/// The process-wide objects of the robot side, made as main makes them.
struct RobotSide
{
    RobotSide()
    {
        RobotContainer::_impl = &robots;
        DebugObjects::_impl = &drawings;
    }
    ~RobotSide()
    {
        // Robots first: their links still reach the drawings while they close.
        const QVariantList all = robots.robots();
        for (const QVariant& robot : all)
            robots.removeRobot(robot.value<Robot*>()->id());
    }
    DebugObjects drawings;
    RobotContainer robots;

    Robot* addConnectedRobot(int id, const QString& address)
    {
        auto* robot = new Robot(id);
        robots.addRobot(robot);
        robot->setAddress(address);
        return robot;
    }
};

} // namespace apptest
