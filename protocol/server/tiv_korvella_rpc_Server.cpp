/*
 * Runs the parameter store, the client list, the topic declarations and the remote functions of a
 * Korvella server on top of tiv::rpc::Server. The constructor registers the functions and declares
 * the topics without shared memory. init() declares the others with sizes read from the parameter
 * store, so readParameters() has to run first if stored sizes are to count. Parameters live in
 * three maps: file defaults, user overrides, and the published map sent to clients, where the
 * server's own keys carry serverName as a prefix. Exceptions of tiv::rpc thrown while publishing
 * are caught here and end as log lines.
 */
#include "tiv_korvella_rpc_Server.h"

#include "tiv_korvella_rpc_TopicCatalogue.h"
#include "tiv_korvella_rpc_once.h"

#include <QCoreApplication>
#include <QSet>
#include <QSettings>

#include <algorithm>

namespace tiv {
namespace korvella {
namespace rpc {

namespace {

const int logLevel = 1;
// Marks a key as the server's own: "~/speed" is stored as "speed" and published as serverName
// followed by "/speed".
const QString userKeyMarker = QStringLiteral("~/");
// A stored shared-memory size beyond this is taken as this, so that a bad parameter cannot break a start.
const qint64 maxSharedMemorySize = qint64(256) * 1024 * 1024;

bool isUserKey(const QString& key)
{
    return key.startsWith(userKeyMarker);
}

QString bareKey(QString key)
{
    return key.remove(userKeyMarker);
}

QString statusText(const QSettings& settings, const QString& path)
{
    // QSettings reports NoError for an ini file that does not exist, so a start without a user
    // file is logged as a success and simply adds no keys.
    switch (settings.status()) {
    case QSettings::AccessError:
        return QStringLiteral("AccessError %1").arg(path);
    case QSettings::FormatError:
        return QStringLiteral("FormatError %1").arg(path);
    case QSettings::NoError:
        break;
    }
    return QStringLiteral("Success reading %1").arg(path);
}

int sharedMemorySize(const QVariant& value)
{
    bool ok = false;
    // A value that is not a number gives 0. Otherwise -5 becomes 0 and 300 MiB (314572800) becomes
    // 268435456; the upper bound also keeps the cast to int from overflowing.
    const qint64 size = value.toLongLong(&ok);
    return ok ? int(std::clamp<qint64>(size, 0, maxSharedMemorySize)) : 0;
}

// Every server declares its shared-memory topics in this order, kind by kind and each kind by number, so that
// their channel ids are the same on every server.
QVector<const TopicInfo*> sharedMemoryTopicsInDeclarationOrder()
{
    // Inserting or moving a kind shifts the position of the topics behind it, so servers built
    // with different lists would no longer agree. The result runs from image0 to image3, then
    // scan0, and ends with kinect3_video as the twentieth entry.
    static const char* const kinds[] = {"image%1", "scan%1", "custom_message%1", "kinect%1_depth", "kinect%1_video"};
    QVector<const TopicInfo*> ordered;
    for (const char* kind : kinds) {
        for (int number = 0; number < 4; ++number) {
            const TopicInfo* topic = TopicCatalogue::find(QString::fromLatin1(kind).arg(number));
            // init() dereferences these pointers and Q_ASSERT is compiled out of release builds,
            // so each name built here must be in the catalogue with shared memory; a new kind
            // needs its four catalogue entries first.
            Q_ASSERT(topic && topic->hasSharedMemory());
            ordered << topic;
        }
    }
    return ordered;
}

// Turns the topic's kind into the matching declaration call of the base class. The size reaches
// plain and permanent topics only; an enqueued topic is added without one.
void declare(tiv::rpc::Server& server, const TopicInfo& topic, int sharedMemorySize)
{
    switch (topic.kind) {
    case TopicInfo::Plain:
        server.addTopic(topic.wireName, sharedMemorySize, topic.serverOnly);
        break;
    case TopicInfo::Permanent:
        server.addPermanentTopic(topic.wireName, sharedMemorySize, topic.serverOnly);
        break;
    case TopicInfo::Enqueued:
        server.addEnqueuedTopic(topic.wireName, topic.serverOnly);
        break;
    // Such a topic stays in the catalogue, but the server does not add it.
    case TopicInfo::Undeclared:
        break;
    }
}

} // namespace

Server::Server(QObject* parent)
    : tiv::rpc::Server(parent)
{
    // The value types have to be known to Qt before functions and topics that carry them are used.
    // For a second server in the same process this call does no further work.
    once();
    // Copied at construction, so the application name has to be set before the server is created.
    // It becomes the prefix under which the server's own parameters are published.
    serverName = QCoreApplication::applicationName();

    beginAddTopicGroup();
    registerFunctions();
    // The shared-memory topics wait for init(), which knows their sizes.
    for (const TopicInfo& topic : TopicCatalogue::topics()) {
        if (!topic.hasSharedMemory())
            declare(*this, topic, 0);
    }
    endAddTopicGroup();

    setGreeting(QStringLiteral("Korvella RPC Server"));

    // The server is both sender and receiver, so these connections last exactly as long as the
    // object. The two client handlers keep connectedClients up to date; the other three only log.
    connect(this, &tiv::rpc::Server::listening, this, &Server::on_listening);
    connect(this, &tiv::rpc::Server::closed, this, &Server::on_closed);
    connect(this, &tiv::rpc::Server::serverError, this, &Server::on_serverError);
    connect(this, &tiv::rpc::Server::clientConnected, this, &Server::on_clientConnected);
    connect(this, &tiv::rpc::Server::clientDisconnected, this, &Server::on_clientDisconnected);
}

Server::~Server() = default;

// Takes each size from getParameter(), which falls back to the catalogue's default when nothing is
// stored. Meant to run once per server, since a second run would add the same topics again.
// setParameter() only stores and publishes, so changing a size afterwards does not resize a
// declared topic.
void Server::init()
{
    beginAddTopicGroup();
    for (const TopicInfo* topic : sharedMemoryTopicsInDeclarationOrder()) {
        const QVariant stored = getParameter(topic->sharedMemoryParameter, topic->sharedMemoryDefaultSize);
        declare(*this, *topic, sharedMemorySize(stored));
    }
    endAddTopicGroup();
}

// --- parameter store -------------------------------------------------------------------------------

void Server::readParameters(const QString& defaultParametersFile, const QString& userParametersFile)
{
    // Both paths are remembered; saveUserParameters() later writes to the user path and does
    // nothing while it is empty.
    defaultParametersPath = defaultParametersFile;
    userParametersPath = userParametersFile;

    const QSettings defaults(defaultParametersFile, QSettings::IniFormat);
    logLine(statusText(defaults, defaultParametersFile));
    const QSettings user(userParametersFile, QSettings::IniFormat);
    logLine(statusText(user, userParametersFile));

    QString listing = QStringLiteral("\n");
    // A set, so that a key found in both files is listed and published once. Its order is
    // unspecified, and so is the order of the lines in the listing.
    QSet<QString> keys;
    for (const QString& key : defaults.allKeys()) {
        defaultParameters.insert(key, defaults.value(key));
        keys.insert(key);
    }
    for (const QString& key : user.allKeys()) {
        userParameters.insert(key, user.value(key));
        keys.insert(key);
    }
    // qAsConst keeps the range loop from detaching, and so copying, the implicitly shared set.
    for (const QString& key : qAsConst(keys)) {
        // The user's value wins over the default. With speed=1 in the defaults and speed=2 in the
        // user file, the listing shows "*speed : 2" and 2 is published; the star marks a user
        // value.
        const bool fromUser = userParameters.contains(key);
        const QVariant value = fromUser ? userParameters.value(key) : defaultParameters.value(key);
        listing += (fromUser ? QStringLiteral("*") : QString()) + key + QStringLiteral(" : ") + value.toString()
                   + QLatin1Char('\n');
        publishedParameters.insert(serverName + QLatin1Char('/') + key, value);
    }
    // Called after the loop, so clients get the complete map in one message instead of one message
    // per key.
    publishParameters();
    logLine(listing);
}

void Server::saveUserParameters()
{
    if (userParametersPath.isEmpty())
        return;
    QSettings user(userParametersPath, QSettings::IniFormat);
    for (auto it = userParameters.cbegin(); it != userParameters.cend(); ++it)
        user.setValue(it.key(), it.value());
    // setValue() only changes the settings in memory; sync() writes the file, and a write failure
    // shows in status() only after it.
    user.sync();
    // Otherwise a parameter the program believes saved would be gone after the next start.
    if (user.status() != QSettings::NoError)
        logLine(QStringLiteral("Error saveUserParameters: cannot write %1").arg(userParametersPath));
}

// A key with the marker changes the user's overrides, is written to file and is then published
// under its prefixed name: on a server named "arm", "~/speed" is published as "arm/speed". Any
// other key goes into the published map as it stands and is not saved, so it is gone after a
// restart.
void Server::setParameter(const QString& key, const QVariant& value)
{
    QString publishedKey = key;
    if (isUserKey(key)) {
        const QString bare = bareKey(key);
        userParameters.insert(bare, value);
        saveUserParameters();
        publishedKey = serverName + QLatin1Char('/') + bare;
    }
    publishedParameters.insert(publishedKey, value);
    publishParameters();
}

// Merges the map into the published one: keys that are not in the argument keep their values.
// Nothing is written to file, and clients get one message for the whole batch.
void Server::setParameters(const QVariantMap& parameters)
{
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        publishedParameters.insert(it.key(), it.value());
    publishParameters();
}

// A marked key is looked up in the user's overrides, then in the file defaults, and last falls
// back to defaultValue. An unmarked key is looked up in the published map alone, so the server's
// own values are found there only under their prefixed names.
QVariant Server::getParameter(const QString& key, const QVariant& defaultValue) const
{
    if (!isUserKey(key))
        return publishedParameters.value(key, defaultValue);
    const QString bare = bareKey(key);
    if (userParameters.contains(bare))
        return userParameters.value(bare);
    return defaultParameters.value(bare, defaultValue);
}

QVariantMap Server::getParameters() const
{
    return publishedParameters;
}

bool Server::containsParameter(const QString& key) const
{
    if (!isUserKey(key))
        return publishedParameters.contains(key);
    const QString bare = bareKey(key);
    return defaultParameters.contains(bare) || userParameters.contains(bare);
}

// Sends the whole map on each change, not just the changed key. A failure is only logged: the maps
// already hold the new value, and it goes out with the next successful publication.
void Server::publishParameters()
{
    try {
        publishTopic(QStringLiteral("tiv_korvella_rpc_parameters"),
                     QSharedPointer<tiv::rpc::serialization::Primitive<QVariantMap>>::create(publishedParameters));
    } catch (const tiv::rpc::Exception& exception) {
        logLine(QStringLiteral("Error publishParameters: ") + exception.getMessage());
    }
}

// --- remote functions ------------------------------------------------------------------------------

void Server::tiv_korvella_rpc_set_parameter(const tiv_korvella_rpc_set_parameter_t& parameter,
                                            tiv::rpc::serialization::Primitive<bool>& result,
                                            const tiv::rpc::ClientInfo&)
{
    // The reply of true means that the value was stored; a failure to save or publish it shows
    // only in the log.
    setParameter(parameter.key->value, parameter.value->value);
    result.value = true;
}

void Server::tiv_korvella_rpc_set_parameters(const tiv::rpc::serialization::Primitive<QVariantMap>& parameters,
                                             tiv::rpc::serialization::Primitive<bool>& result,
                                             const tiv::rpc::ClientInfo&)
{
    setParameters(parameters.value);
    result.value = true;
}

void Server::tiv_korvella_rpc_get_parameter(const tiv::rpc::serialization::String& key,
                                            tiv::rpc::serialization::Primitive<QVariant>& result,
                                            const tiv::rpc::ClientInfo&)
{
    // An unknown key gives an invalid QVariant, which lets the caller tell it from a stored value.
    result.value = getParameter(key.value, QVariant());
}

void Server::tiv_korvella_rpc_get_parameters(const tiv::rpc::serialization::Serializable&,
                                             tiv::rpc::serialization::Primitive<QVariantMap>& result,
                                             const tiv::rpc::ClientInfo&)
{
    result.value = publishedParameters;
}

void Server::tiv_korvella_rpc_contains_parameter(const tiv::rpc::serialization::String& key,
                                                 tiv::rpc::serialization::Primitive<bool>& result,
                                                 const tiv::rpc::ClientInfo&)
{
    result.value = defaultParameters.contains(key.value);
}

void Server::tiv_korvella_rpc_disconnect_client(const tiv_korvella_rpc_disconnect_client_t& client,
                                                tiv::rpc::serialization::Primitive<bool>& result,
                                                const tiv::rpc::ClientInfo&)
{
    disconnectClient(client.address->value, client.port->value);
    result.value = true;
}

void Server::tiv_korvella_rpc_process_launch(const tiv_korvella_rpc_process_launch_t& launch,
                                             tiv::rpc::serialization::Primitive<int>& result,
                                             const tiv::rpc::ClientInfo&)
{
    // The process functions hand their arguments to the hooks below and return the answer
    // unchanged, so -1 from a hook reaches the remote caller as the result.
    result.value = launchProcess(launch.command->value, launch.arguments->value, launch.workingDirectory->value);
}

void Server::tiv_korvella_rpc_process_kill(const tiv::rpc::serialization::Primitive<int>& pid,
                                           tiv::rpc::serialization::Primitive<int>& result,
                                           const tiv::rpc::ClientInfo&)
{
    result.value = killProcess(pid.value);
}

void Server::tiv_korvella_rpc_process_terminate(const tiv::rpc::serialization::Primitive<int>& pid,
                                                tiv::rpc::serialization::Primitive<int>& result,
                                                const tiv::rpc::ClientInfo&)
{
    result.value = terminateProcess(pid.value);
}

void Server::tiv_korvella_rpc_process_getids(const tiv::rpc::serialization::Serializable&,
                                             tiv::rpc::serialization::Primitive<QVector<int>>& result,
                                             const tiv::rpc::ClientInfo&)
{
    result.value = getProcessIds();
}

void Server::tiv_korvella_rpc_process_getstatus(const tiv::rpc::serialization::Primitive<int>& pid,
                                                tiv::rpc::serialization::Primitive<ProcessStatus>& result,
                                                const tiv::rpc::ClientInfo&)
{
    result.value = getProcessStatus(pid.value);
}

// --- hooks -----------------------------------------------------------------------------------------

void Server::customHandler(const QByteArray&, QByteArray*, const QHostAddress&, quint16) {}

// This body starts nothing and answers -1, as do the ones for terminating and killing. The id list
// is empty, and the status is a default one whose number1 is -1.
int Server::launchProcess(const QString&, const QStringList&, const QString&)
{
    return -1;
}

int Server::terminateProcess(int)
{
    return -1;
}

int Server::killProcess(int)
{
    return -1;
}

QVector<int> Server::getProcessIds()
{
    return {};
}

ProcessStatus Server::getProcessStatus(int)
{
    return ProcessStatus();
}

// --- clients and server events ---------------------------------------------------------------------

QString Server::clientName(const QHostAddress& address, quint16 port) const
{
    // A null address with port 0 stands for the server itself. Other pairs are searched among the
    // connected clients, and an unknown pair gives an empty name.
    if (port == 0 && address.isNull())
        return QStringLiteral("server");
    const auto found = std::find_if(connectedClients.cbegin(), connectedClients.cend(),
                                    [&](const tiv::rpc::ClientInfo& client) {
                                        return client.address == address && client.port == port;
                                    });
    return found == connectedClients.cend() ? QString() : found->name;
}

void Server::on_listening()
{
    logLine(QStringLiteral("Listening on port %1").arg(serverPort()));
}

void Server::on_closed()
{
    logLine(QStringLiteral("Server closed"));
}

void Server::on_serverError(QAbstractSocket::SocketError, const QString& errorString)
{
    logLine(errorString);
}

void Server::on_clientConnected(const tiv::rpc::ClientInfo& info)
{
    // The list is updated before it is published, so the new client is already in the list that
    // goes out.
    connectedClients.append(info);
    publishClients();
}

void Server::on_clientDisconnected(const tiv::rpc::ClientInfo& info)
{
    logLine(QStringLiteral("Client disconnected %1 %2:%3").arg(info.name, info.address.toString()).arg(info.port));
    // ClientInfo equality compares address and port only, as a disconnection report requires.
    const int index = connectedClients.indexOf(info);
    // indexOf() gives -1 for a client that is not in the list; nothing is removed then, but the
    // list is still published.
    if (index >= 0)
        connectedClients.remove(index);
    publishClients();
}

void Server::publishClients()
{
    publish(QStringLiteral("publishClients"), QStringLiteral("tiv_korvella_rpc_clients_connected"),
            QSharedPointer<tiv::rpc::serialization::Primitive<QVector<tiv::rpc::ClientInfo>>>::create(connectedClients));
}

// --- publishers ------------------------------------------------------------------------------------

bool Server::publish(const QString& slotName, const QString& wireName,
                     const QSharedPointer<const tiv::rpc::serialization::Serializable>& payload)
{
    // slotName serves the log line only, as in "Error publishClients: " plus the exception's
    // message; wireName selects the topic. The caller learns of a failure by the return value, not
    // by an exception.
    try {
        publishTopic(wireName, payload);
        return true;
    } catch (const tiv::rpc::Exception& exception) {
        logLine(QStringLiteral("Error ") + slotName + QStringLiteral(": ") + exception.getMessage());
        return false;
    }
}

bool Server::set_json_message_with_data(int topic, const QByteArray& jsonData, const QByteArray& data)
{
    const auto payload = QSharedPointer<tiv_korvella_rpc_json_message_with_data_t>::create();
    payload->jsonData->value = jsonData;
    payload->data->value = data;
    try {
        // The number becomes part of the wire name: topic 2 goes out on a name ending in
        // "_topic_2".
        publishTopic(QStringLiteral("tiv_korvella_rpc_json_message_with_data_topic_%1").arg(topic), payload);
        return true;
    } catch (const tiv::rpc::Exception& exception) {
        // The same line as the protocol client's publisher of these topics.
        logLine(QStringLiteral("Error set_%1 for topic %2: ").arg(QStringLiteral("json_message_with_data")).arg(topic)
                + exception.getMessage());
        return false;
    }
}

bool Server::set_image(unsigned int cameraNumber, const QByteArray& data, unsigned int width, unsigned int height,
                       unsigned int step, const QString& format)
{
    // The position in the table is the camera number, so the entries must stay in numeric order.
    // set_scan() and set_kinect_depth() choose their publisher in the same way.
    static constexpr bool (Server::*publishers[])(const QByteArray&, unsigned int, unsigned int, unsigned int,
                                                  const QString&) = {&Server::set_image0, &Server::set_image1,
                                                                     &Server::set_image2, &Server::set_image3};
    // The number is unsigned, so this one test also catches a negative argument, which arrives as
    // a very large value. With four entries, 3 is the last valid number.
    if (cameraNumber >= std::size(publishers)) {
        logLine(QStringLiteral("camera number out of range"));
        return false;
    }
    return (this->*publishers[cameraNumber])(data, width, height, step, format);
}

bool Server::set_scan(unsigned int laserNumber, const QVector<float>& ranges, const QVector<float>& intensities,
                      const QVariantMap& parameters)
{
    static constexpr bool (Server::*publishers[])(const QVector<float>&, const QVector<float>&, const QVariantMap&) = {
        &Server::set_scan0, &Server::set_scan1, &Server::set_scan2, &Server::set_scan3};
    if (laserNumber >= std::size(publishers)) {
        logLine(QStringLiteral("laserNumber out of range"));
        return false;
    }
    return (this->*publishers[laserNumber])(ranges, intensities, parameters);
}

bool Server::set_kinect_depth(unsigned int id, const QByteArray& data, const QByteArray& object_data,
                              unsigned int width, unsigned int height, unsigned int format, unsigned int stamp)
{
    static constexpr bool (Server::*publishers[])(const QByteArray&, const QByteArray&, unsigned int, unsigned int,
                                                  unsigned int, unsigned int) = {
        &Server::set_kinect0_depth, &Server::set_kinect1_depth, &Server::set_kinect2_depth, &Server::set_kinect3_depth};
    // An id of 4 or more returns false without a log line.
    if (id >= std::size(publishers))
        return false;
    return (this->*publishers[id])(data, object_data, width, height, format, stamp);
}

void Server::logLine(const QString& line)
{
    // The lines of this class leave through the log signal at one fixed level; a receiver must be
    // connected before readParameters() runs to see its report.
    emit log(line, logLevel);
}

} // namespace rpc
} // namespace korvella
} // namespace tiv
