#pragma once

#include "tivtest_peerserver.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QStringList>

#include <memory>

namespace tivtest {

/// Plays the fleet server: publishes the fleet's documents and maps, and records every command that
/// clients send it. All methods may be called from any thread; the signals arrive in the peer's own thread.
class FleetServerPeer : public QObject
{
    Q_OBJECT
public:
    /// The fleet's single-document topics, each carrying one JSON (or path-network XML) document.
    enum class Document {
        RobotTable,       ///< "smartrobotinfo"
        OwnRobotId,       ///< "smartmyrobotid"
        LocalizationMode, ///< "localizationMode"
        JobList,          ///< "smartjoblist"
        GoalPoses,        ///< "smartlocations"
        Stations,         ///< "smartstations"
        PathLayout,       ///< "mclayout"
        PathStatus,       ///< "mcstatus"
        PathNetwork,      ///< "pathnetwork"
        NavigationPlan,   ///< "smartnavigationplan"
        MapDirectory,     ///< "mapDir"
        FleetLog,         ///< "smartlog"
        CommandResponse   ///< "fleetcom_response"
    };
    Q_ENUM(Document)

    enum class MapLayer {
        Localisation, ///< "map"
        Navigation    ///< "mapPlanner"
    };
    Q_ENUM(MapLayer)

    /// A map image (PNG) with the geometry that travels beside it.
    struct Map
    {
        QByteArray data;
        int width = 0;
        int height = 0;
        double resolution = 0;
        double offsetx = 0;
        double offsety = 0;
    };

    /// Listens on `port`, or on an ephemeral port when it is 0.
    explicit FleetServerPeer(QObject *parent = nullptr, quint16 port = 0);
    ~FleetServerPeer() override;

    quint16 port() const;
    QString address() const;
    /// The server underneath, for what this interface does not cover.
    PeerServer &peerServer();

    // Each returns once the server has taken the value; false when it refused it.
    bool publishDocument(Document document, const QByteArray &json);
    bool publishMap(MapLayer layer, const Map &map);
    /// The map directory with its previews (JSON-with-data topic 35, "mapDirWithData").
    bool publishMapDirectoryWithPreviews(const QByteArray &json, const QByteArray &previews);
    /// The answer to a map-directory request ("mapDir_response").
    bool publishMapDirectoryResponse(const QByteArray &json, const QByteArray &data);

    // What clients sent, oldest first.
    /// Text commands ("tiv_korvella_rpc_fleetcom_request").
    QStringList commands() const;
    QList<JsonWithData> mapDirectoryRequests() const;
    QList<QByteArray> editedPathNetworks() const;
    QList<Map> editedNavigationMaps() const;

signals:
    void commandReceived(const QString &command);
    void mapDirectoryRequestReceived(const QByteArray &json, const QByteArray &data);
    void pathNetworkEdited(const QByteArray &document);
    void navigationMapEdited(const QByteArray &data);

private:
    // Called in the server's thread.
    void onCommand(const tiv_korvella_rpc_fleetcom_t &command, const tiv::rpc::ClientInfo &, tiv::rpc::ErrorCode);
    void onMapDirectoryRequest(const tiv_korvella_rpc_json_message_with_data_t &request, const tiv::rpc::ClientInfo &,
                               tiv::rpc::ErrorCode);
    void onPathNetworkEdited(const tiv_korvella_rpc_json_message_t &document, const tiv::rpc::ClientInfo &,
                             tiv::rpc::ErrorCode);
    void onNavigationMapEdited(const mapData &map, const tiv::rpc::ClientInfo &, tiv::rpc::ErrorCode);
    void listen(PeerServer::Server &server);

    mutable QMutex m_mutex;
    QStringList m_commands;
    QList<JsonWithData> m_mapDirectoryRequests;
    QList<QByteArray> m_editedPathNetworks;
    QList<Map> m_editedNavigationMaps;
    // Last, so that the server and its listeners go first.
    std::unique_ptr<PeerServer> m_peerServer;
};

} // namespace tivtest
