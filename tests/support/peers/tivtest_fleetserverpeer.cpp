/*
 * Lets tests act as the server side of the fleet protocol. Outgoing calls pack plain bytes and
 * numbers into the message type of a topic and return what the underlying server says about it.
 * Incoming messages reach one of four handlers, which copies the content out, appends it to a list
 * under the mutex and then queues a signal. The getters take the same mutex and return copies, so
 * a test can poll them or wait for the signal; by the time a signal is emitted, its record is
 * already in the list.
 */
#include "tivtest_fleetserverpeer.h"

#include <QMutexLocker>

namespace tivtest {

namespace {

// Topic names do not follow the enumerator names, so they cannot be derived: GoalPoses goes out as
// "smartlocations" and PathLayout as "mclayout".
QString documentTopic(FleetServerPeer::Document document)
{
    using Document = FleetServerPeer::Document;
    // Without a default case, compilers that check switches over enumerations can point out an
    // enumerator that has no topic here. The return after the switch is reached only by a value
    // cast from outside the enumeration.
    switch (document) {
    case Document::RobotTable:
        return QStringLiteral("tiv_korvella_rpc_smartrobotinfo");
    case Document::OwnRobotId:
        return QStringLiteral("tiv_korvella_rpc_smartmyrobotid");
    case Document::LocalizationMode:
        return QStringLiteral("tiv_korvella_rpc_localizationMode");
    case Document::JobList:
        return QStringLiteral("tiv_korvella_rpc_smartjoblist");
    case Document::GoalPoses:
        return QStringLiteral("tiv_korvella_rpc_smartlocations");
    case Document::Stations:
        return QStringLiteral("tiv_korvella_rpc_smartstations");
    case Document::PathLayout:
        return QStringLiteral("tiv_korvella_rpc_mclayout");
    case Document::PathStatus:
        return QStringLiteral("tiv_korvella_rpc_mcstatus");
    case Document::PathNetwork:
        return QStringLiteral("tiv_korvella_rpc_pathnetwork");
    case Document::NavigationPlan:
        return QStringLiteral("tiv_korvella_rpc_smartnavigationplan");
    case Document::MapDirectory:
        return QStringLiteral("tiv_korvella_rpc_mapDir");
    case Document::FleetLog:
        return QStringLiteral("tiv_korvella_rpc_smartlog");
    case Document::CommandResponse:
        return QStringLiteral("tiv_korvella_rpc_fleetcom_response");
    }
    return QString();
}

// Builds the message shared by the map directory with previews and the map directory response: the
// JSON describes, the bytes beside it travel untouched.
QSharedPointer<tiv_korvella_rpc_json_message_with_data_t> jsonWithData(const QByteArray &json, const QByteArray &data)
{
    const auto payload = QSharedPointer<tiv_korvella_rpc_json_message_with_data_t>::create();
    payload->jsonData->value = json;
    payload->data->value = data;
    return payload;
}

} // namespace

// The callback works on the server it is given and must not use m_peerServer, which is not set
// until the PeerServer constructor has returned. The mutex and the record lists are declared
// before that member, so they exist by the time a handler can run.
FleetServerPeer::FleetServerPeer(QObject *parent, quint16 port)
    : QObject(parent)
    , m_peerServer(new PeerServer([this, port](PeerServer::Server &server) {
        // With 0 no port is set and the server picks one; port() tells which.
        if (port != 0)
            server.setPort(port);
        listen(server);
    }))
{
}

FleetServerPeer::~FleetServerPeer() = default;

quint16 FleetServerPeer::port() const
{
    return m_peerServer->port();
}

QString FleetServerPeer::address() const
{
    return m_peerServer->address();
}

PeerServer &FleetServerPeer::peerServer()
{
    return *m_peerServer;
}

bool FleetServerPeer::publishDocument(Document document, const QByteArray &json)
{
    const auto payload = QSharedPointer<tiv_korvella_rpc_json_message_t>::create();
    payload->jsonData->value = json;
    return m_peerServer->publish(documentTopic(document), payload);
}

// Width and height are sent as given and are not read from the PNG, so a caller can leave them at
// 0 or let them disagree with the image.
bool FleetServerPeer::publishMap(MapLayer layer, const Map &map)
{
    const auto payload = QSharedPointer<mapData>::create();
    payload->data->value = map.data;
    payload->width->value = map.width;
    payload->height->value = map.height;
    payload->resolution->value = map.resolution;
    payload->offsetx->value = map.offsetx;
    payload->offsety->value = map.offsety;
    // Anything other than Localisation goes to the planner topic.
    return m_peerServer->publish(layer == MapLayer::Localisation ? QStringLiteral("tiv_korvella_rpc_map")
                                                                 : QStringLiteral("tiv_korvella_rpc_mapPlanner"),
                                 payload);
}

// Not the same topic as Document::MapDirectory, which carries the JSON alone. The entries in the
// JSON refer to their part of the previews by offset and size, so both must be built together.
bool FleetServerPeer::publishMapDirectoryWithPreviews(const QByteArray &json, const QByteArray &previews)
{
    return m_peerServer->publish(QStringLiteral("tiv_korvella_rpc_json_message_with_data_topic_35"),
                   jsonWithData(json, previews));
}

bool FleetServerPeer::publishMapDirectoryResponse(const QByteArray &json, const QByteArray &data)
{
    return m_peerServer->publish(QStringLiteral("tiv_korvella_rpc_mapDir_response"), jsonWithData(json, data));
}

QStringList FleetServerPeer::commands() const
{
    // The lock is held until the return value has been copied, so the caller's list does not
    // change when further commands arrive. Nothing here empties the records: they cover the whole
    // life of the peer.
    QMutexLocker lock(&m_mutex);
    return m_commands;
}

QList<JsonWithData> FleetServerPeer::mapDirectoryRequests() const
{
    QMutexLocker lock(&m_mutex);
    return m_mapDirectoryRequests;
}

QList<QByteArray> FleetServerPeer::editedPathNetworks() const
{
    QMutexLocker lock(&m_mutex);
    return m_editedPathNetworks;
}

QList<FleetServerPeer::Map> FleetServerPeer::editedNavigationMaps() const
{
    QMutexLocker lock(&m_mutex);
    return m_editedNavigationMaps;
}

// Runs inside the callback passed to PeerServer. Each topic is paired with the handler that takes
// its message type, so a new topic needs a handler, a record and a line here.
void FleetServerPeer::listen(PeerServer::Server &server)
{
    listenTo(server, QStringLiteral("tiv_korvella_rpc_fleetcom_request"), this, &FleetServerPeer::onCommand);
    listenTo(server, QStringLiteral("tiv_korvella_rpc_mapDir_request"), this, &FleetServerPeer::onMapDirectoryRequest);
    listenTo(server, QStringLiteral("tiv_korvella_rpc_pathnetwork_edited"), this, &FleetServerPeer::onPathNetworkEdited);
    listenTo(server, QStringLiteral("tiv_korvella_rpc_mapPlannerEdited"), this, &FleetServerPeer::onNavigationMapEdited);
}

// The handlers record at once, so that a test may read the records as soon as a command arrived, and emit
// in the peer's own thread, where tests wait for the signals.

void FleetServerPeer::onCommand(const tiv_korvella_rpc_fleetcom_t &command, const tiv::rpc::ClientInfo &,
                                tiv::rpc::ErrorCode)
{
    // Copied out because the queued call below runs after this handler may have returned, when the
    // message reference can no longer be relied on.
    const QString text = command.message->value;
    {
        // The inner scope releases the mutex before the signal is queued, so the lock covers only
        // the append.
        QMutexLocker lock(&m_mutex);
        m_commands.append(text);
    }
    // Passing this as the context object runs the lambda in the peer's thread, and Qt drops the
    // call if the peer is destroyed first.
    QMetaObject::invokeMethod(this, [this, text] { emit commandReceived(text); }, Qt::QueuedConnection);
}

void FleetServerPeer::onMapDirectoryRequest(const tiv_korvella_rpc_json_message_with_data_t &request,
                                            const tiv::rpc::ClientInfo &, tiv::rpc::ErrorCode)
{
    // JSON and data are kept in one record, so that a reader cannot pair the JSON of one request
    // with the bytes of another.
    const JsonWithData recorded{request.jsonData->value, request.data->value};
    {
        QMutexLocker lock(&m_mutex);
        m_mapDirectoryRequests.append(recorded);
    }
    QMetaObject::invokeMethod(
        this, [this, recorded] { emit mapDirectoryRequestReceived(recorded.json, recorded.data); }, Qt::QueuedConnection);
}

void FleetServerPeer::onPathNetworkEdited(const tiv_korvella_rpc_json_message_t &document,
                                          const tiv::rpc::ClientInfo &, tiv::rpc::ErrorCode)
{
    const QByteArray bytes = document.jsonData->value;
    {
        QMutexLocker lock(&m_mutex);
        m_editedPathNetworks.append(bytes);
    }
    QMetaObject::invokeMethod(this, [this, bytes] { emit pathNetworkEdited(bytes); }, Qt::QueuedConnection);
}

void FleetServerPeer::onNavigationMapEdited(const mapData &map, const tiv::rpc::ClientInfo &, tiv::rpc::ErrorCode)
{
    Map recorded;
    recorded.data = map.data->value;
    recorded.width = map.width->value;
    recorded.height = map.height->value;
    recorded.resolution = map.resolution->value;
    recorded.offsetx = map.offsetx->value;
    recorded.offsety = map.offsety->value;
    {
        QMutexLocker lock(&m_mutex);
        m_editedNavigationMaps.append(recorded);
    }
    // The signal carries only the image bytes. A slot that needs size, resolution or offsets finds
    // them in editedNavigationMaps(), where the record was added before this call was queued.
    QMetaObject::invokeMethod(this, [this, recorded] { emit navigationMapEdited(recorded.data); }, Qt::QueuedConnection);
}

} // namespace tivtest
