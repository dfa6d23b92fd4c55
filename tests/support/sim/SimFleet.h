#pragma once

#include "SimLayout.h"
#include "SimRobot.h"
#include "tivtest_fleetserverpeer.h"

#include <QJsonArray>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <vector>

namespace tivtest {

/// A simulated fleet: one fleet server and robots 1..N on the hall's path network. The robots drive and stream;
/// the server broadcasts the robot table, layout, maps, map directory and job list, answers the console's commands
/// and takes back the layout the console edits. Lives in its creator's thread, whose event loop must run.
class SimFleet : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        int robots = 3;
        quint16 port = 0;   ///< the fleet server's port; 0 for an ephemeral one
        int stepMs = 100;   ///< simulation step
    };

    explicit SimFleet(const Options &options, QObject *parent = nullptr);
    ~SimFleet() override;

    quint16 port() const { return m_port; }
    QString address() const;

    /// The fleet server while it runs; null while it is stopped.
    FleetServerPeer *server() const { return m_server.get(); }
    int fleetClientCount() const;
    /// Robot `id` (1..N), or null.
    SimRobot *robot(int id) const;
    int robotCount() const { return static_cast<int>(m_robots.size()); }

    const SimLayout &layout() const { return m_layout; }
    QStringList mapNames() const { return m_mapNames; }
    QString defaultMap() const { return m_defaultMap; }
    QJsonArray jobs() const { return m_jobs; }

    /// The fleet server goes away, and comes back on the same port with the fleet's current documents.
    void stopServer();
    void startServer();

    // Documents no fleet server should send.
    /// Every JSON document cut off in the middle; path-network XML cut off, and with an entity-expanding DOCTYPE.
    void publishMalformedDocuments();
    /// A job list and goal poses of `entries` elements each, and a map directory of `mapEntries` maps whose
    /// previews lie beyond the data.
    void publishHugeArrays(int entries, int mapEntries);
    /// Map layers, a map preview and camera frames whose headers declare 60000 x 60000 pixels; the robots' log
    /// services answer with the name "../../x" from now on.
    void publishOversizedImagesAndHostileLogNames();
    /// Broadcasts every document of the fleet's current state; the log services answer sanely again.
    void publishAll();

signals:
    /// A command was handled (after its effects were broadcast).
    void commandHandled(const QString &command);
    void mapDirectoryRequestHandled(const QString &command);
    /// An edited path network was applied and broadcast.
    void pathNetworkApplied();

private:
    void step();
    void onCommand(const QString &command);
    void onMapDirectoryRequest(const QByteArray &json);
    void onPathNetworkEdited(const QByteArray &document);
    void onGoalReached(int robotId);
    void respond(int robotId, const QString &command, const QString &state);
    void removeJobsOf(int robotId);
    void assignPaths();

    void publish(FleetServerPeer::Document document, const QByteArray &json);
    void publishRobotTable();
    void publishLayout();
    void publishMaps();
    void publishMapDirectory();
    void publishJobs();
    void publishLocalization(const QString &mode, int robotId);

    const Options m_options;
    quint16 m_port = 0;
    std::unique_ptr<FleetServerPeer> m_server;
    std::vector<std::unique_ptr<SimRobot>> m_robots;
    SimLayout m_layout;
    QStringList m_mapNames;
    QString m_defaultMap;
    QJsonArray m_jobs;
    int m_nextJobId = 100;
    QString m_mappingName;
    QByteArray m_lastRobotTable;
    int m_steps = 0;
    QTimer m_timer;
};

} // namespace tivtest
