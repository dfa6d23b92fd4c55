/*
 * Puts a layer over the base RPC client in which topic switches, publishing and remote calls log a
 * tiv::rpc::Exception and report failure by their return value. Remote calls run through call(),
 * which completes the function name and has the result filled in. Keys that start with "~/" belong
 * to this client: they live in a robot map and a user map, where the user value wins, and the
 * server gets them under the client's name. Call readParameters before connecting, since
 * on_connected sends what the maps hold at that moment.
 */
#include "tiv_korvella_rpc_Client.h"

#include "tiv_korvella_rpc_once.h"

#include <QSet>
#include <QSettings>

namespace tiv {
namespace korvella {
namespace rpc {

namespace {

// Callers leave this part out: "get_parameters" is invoked as "tiv_korvella_rpc_get_parameters".
const char topicPrefix[] = "tiv_korvella_rpc_";
const char defaultPortSuffix[] = ":12080";
const char localPrefix[] = "~/";

using tiv::rpc::serialization::Primitive;
using tiv::rpc::serialization::Serializable;
using tiv::rpc::serialization::String;

bool isLocalKey(const QString& key)
{
    return key.startsWith(QLatin1String(localPrefix));
}

// The key under which the local maps hold a "~/" key.
QString localKey(const QString& key)
{
    return QString(key).remove(QLatin1String(localPrefix));
}

// The payload type follows from the argument, so primitive(false) makes a Primitive<bool> that can
// take in a yes-or-no answer. The value passed is also what the payload holds until an answer
// arrives.
template<typename T>
QSharedPointer<Primitive<T>> primitive(const T& value)
{
    return QSharedPointer<Primitive<T>>::create(value);
}

} // namespace

Client::Client(QObject* parent)
    : tiv::rpc::Client(parent)
{
    once();
    setExpectedGreeting(QStringLiteral("Korvella RPC Server"));
    connect(this, &tiv::rpc::Client::connected, this, &Client::on_connected);
    connect(this, &tiv::rpc::Client::disconnected, this, &Client::on_disconnected);
    connect(this, &tiv::rpc::Client::stateChanged, this, &Client::on_stateChanged);
    connect(this, &tiv::rpc::Client::error, this, &Client::on_error);
    fillTopicTables();
}

Client::~Client() = default;

void Client::setAddress(const QString& address)
{
    QString resolved = address;
    // This exact text is a placeholder for the environment variable of the same name; the local
    // host stands in when the variable is not set.
    if (resolved == QLatin1String("$RPCD_SERVER_ADDRESS")) {
        resolved = qEnvironmentVariableIsSet("RPCD_SERVER_ADDRESS") ? qEnvironmentVariable("RPCD_SERVER_ADDRESS")
                                                                     : QStringLiteral("127.0.0.1");
    }
    // Comes after the placeholder is replaced, so a value from the environment gets the default
    // port too: "robot" becomes "robot:12080", while "robot:9000" stays as it is.
    if (!resolved.contains(QLatin1Char(':')))
        resolved += QLatin1String(defaultPortSuffix);
    tiv::rpc::Client::setAddress(resolved);
}

QString Client::address() const
{
    // Takes the default port off again, so "robot" set through setAddress reads back as "robot". A
    // 12080 the caller wrote out is hidden as well.
    return tiv::rpc::Client::address().remove(QLatin1String(defaultPortSuffix));
}

bool Client::setTopicEnabled(const QString& topicName, bool enable)
{
    EnableFunction function = _topicEnableFunctions.value(QLatin1String(topicPrefix) + topicName);
    // value() gives a null function for an unknown name. A topic listed in _jsonTopicNumbers then
    // gets a second try under its numbered name: with number 7 that is
    // "tiv_korvella_rpc_json_message_with_data_topic_7".
    if (!function && _jsonTopicNumbers.contains(topicName)) {
        const QString numbered = QStringLiteral("tiv_korvella_rpc_json_message_with_data_topic_%1")
                                     .arg(_jsonTopicNumbers.value(topicName));
        function = _topicEnableFunctions.value(numbered);
    }
    if (!function) {
        emit log(QStringLiteral("Unknown topic %1").arg(topicName), logLevel);
        return false;
    }
    return callEnableFunction(function, enable);
}

bool Client::set_json_message_with_data_topic_Enabled(int topic, bool enable)
{
    const EnableFunction function = _jsonTopicEnableFunctions.value(topic);
    if (!function) {
        emit log(QStringLiteral("Unknown json_message_with_data_topic %1").arg(topic), logLevel);
        return false;
    }
    return callEnableFunction(function, enable);
}

bool Client::callEnableFunction(EnableFunction function, bool enable)
{
    // The function must not be null; both callers check that first. Only tiv::rpc::Exception is
    // turned into a log line and false, other exceptions pass through.
    try {
        (this->*function)(enable);
        return true;
    } catch (const tiv::rpc::Exception& exception) {
        emit log(QStringLiteral("Client error: ") + exception.getMessage(), logLevel);
        return false;
    }
}

// ---- publishing

bool Client::tryPublish(const QString& topic, tiv::rpc::serialization::SerializablePtrConst payload, QString* reason)
{
    // Logs nothing, so the caller decides what to do with the message. The reason may be null and
    // is left untouched on success; true means only that publishTopic did not throw.
    try {
        publishTopic(topic, payload);
        return true;
    } catch (const tiv::rpc::Exception& exception) {
        if (reason)
            *reason = exception.getMessage();
        return false;
    }
}

bool Client::publish(const QString& topic, tiv::rpc::serialization::SerializablePtrConst payload,
                     const QString& failurePrefix)
{
    QString reason;
    if (tryPublish(topic, payload, &reason))
        return true;
    emit log(failurePrefix + reason, logLevel);
    return false;
}

// ---- remote calls

bool Client::call(const char* function, tiv::rpc::serialization::SerializablePtrConst parameter,
                  tiv::rpc::serialization::SerializablePtr result, const QString& failurePrefix)
{
    // Callers read the result as soon as this returns true, so the call has to wait for the
    // answer. On false they ignore the result object and return their own fallback.
    try {
        invoke(QLatin1String(topicPrefix) + QLatin1String(function), parameter, result, true);
        return true;
    } catch (const tiv::rpc::Exception& exception) {
        emit log(failurePrefix + exception.getMessage(), logLevel);
        return false;
    }
}

QVariantMap Client::getParameters()
{
    const auto result = primitive(QVariantMap());
    // A failed call and a server without parameters both give an empty map; only the log tells
    // them apart.
    return call("get_parameters", Serializable::empty, result, QString()) ? result->value : QVariantMap();
}

bool Client::setParameters(const QMap<QString, QVariant>& parameters)
{
    const auto result = primitive(false);
    // True needs both a call that went through and a server that answered true.
    return call("set_parameters", primitive(parameters), result, QString()) && result->value;
}

QVariant Client::getParameter(const QString& key, const QVariant& defaultValue)
{
    // Local keys are answered from the maps without a call, so they work without a connection.
    if (isLocalKey(key))
        return getLocalParameter(key, defaultValue);
    const auto result = primitive(QVariant());
    if (!call("get_parameter", QSharedPointer<String>::create(key), result,
              QStringLiteral("Error getParameter %1: ").arg(key)))
        return defaultValue;
    // A null answer counts as no value, so the caller gets the default for it just as for a failed
    // call.
    return result->value.isNull() ? defaultValue : result->value;
}

bool Client::containsParameter(const QString& key)
{
    if (isLocalKey(key)) {
        const QString local = localKey(key);
        return _userParameters.contains(local) || _robotParameters.contains(local);
    }
    const auto result = primitive(false);
    return call("contains_parameter", QSharedPointer<String>::create(key), result, QString()) && result->value;
}

bool Client::setParameter(const QString& key, const QVariant& value)
{
    const auto parameter = QSharedPointer<tiv_korvella_rpc_set_parameter_t>::create();
    parameter->key->value = key;
    parameter->value->value = value;
    // With the name "arm", "~/speed" is stored and saved as "speed" and sent as "arm/speed". The
    // local value stays even when the call fails, so the return value speaks for the server only.
    if (isLocalKey(key)) {
        const QString local = localKey(key);
        _userParameters.insert(local, value);
        saveUserParameters();
        parameter->key->value = name() + QLatin1Char('/') + local;
    }
    const auto result = primitive(false);
    return call("set_parameter", parameter, result, QString()) && result->value;
}

bool Client::disconnectClient(const QHostAddress& address, quint16 port)
{
    const auto parameter = QSharedPointer<tiv_korvella_rpc_disconnect_client_t>::create();
    parameter->address->value = address;
    parameter->port->value = port;
    const auto result = primitive(false);
    return call("disconnect_client", parameter, result, QStringLiteral("Error disconnectClient: ")) && result->value;
}

QVector<int> Client::getProcessIds()
{
    const auto result = primitive(QVector<int>());
    return call("process_getids", Serializable::empty, result, QStringLiteral("Error getProcessIds: "))
               ? result->value
               : QVector<int>();
}

ProcessStatus Client::getProcessStatus(int pid)
{
    const auto result = primitive(ProcessStatus());
    return call("process_getstatus", primitive(pid), result, QStringLiteral("Error getProcessStatus: "))
               ? result->value
               : ProcessStatus();
}

int Client::killProcess(int pid)
{
    const auto result = primitive(0);
    // Here and in the two methods below, -1 stands for a failed call; otherwise the server's
    // number is handed on unchanged.
    return call("process_kill", primitive(pid), result, QStringLiteral("Error killProcess: ")) ? result->value : -1;
}

int Client::terminateProcess(int pid)
{
    const auto result = primitive(0);
    return call("process_terminate", primitive(pid), result, QStringLiteral("Error terminateProcess: "))
               ? result->value
               : -1;
}

int Client::launchProcess(const QString& command, const QStringList& arguments, const QString& workingDirectory)
{
    const auto parameter = QSharedPointer<tiv_korvella_rpc_process_launch_t>::create();
    parameter->command->value = command;
    parameter->arguments->value = arguments;
    parameter->workingDirectory->value = workingDirectory;
    const auto result = primitive(0);
    return call("process_launch", parameter, result, QStringLiteral("Error launchProcess: ")) ? result->value : -1;
}

// ---- local parameters

namespace {

// Copies the entries of an INI file into the map and returns the line that tells how reading went. The keys
// are read whatever the status, so a damaged file still gives what could be read.
QString readParameterFile(const QString& path, QMap<QString, QVariant>& parameters, QSet<QString>& seen)
{
    QSettings file(path, QSettings::IniFormat);
    const QStringList keys = file.allKeys();
    // A key inside an INI section carries the section's name: speed under [arm] is read as
    // "arm/speed". Entries are added to the map or replaced, so keys from an earlier read that the
    // file lacks remain.
    for (const QString& key : keys) {
        parameters.insert(key, file.value(key));
        seen.insert(key);
    }
    // QSettings treats a file that does not exist as an empty one without an error, so that case
    // ends in the default branch.
    switch (file.status()) {
    case QSettings::AccessError:
        return QStringLiteral("AccessError %1").arg(path);
    case QSettings::FormatError:
        return QStringLiteral("FormatError %1").arg(path);
    default:
        return QStringLiteral("Success reading %1").arg(path);
    }
}

} // namespace

void Client::readParameters(const QString& robotParametersFile, const QString& userParametersFile)
{
    // The user path is kept because saveUserParameters writes to it; until it is set, changed user
    // values stay in memory.
    _robotParametersFile = robotParametersFile;
    _userParametersFile = userParametersFile;
    QSet<QString> seen;
    emit log(readParameterFile(_robotParametersFile, _robotParameters, seen), logLevel);
    emit log(readParameterFile(_userParametersFile, _userParameters, seen), logLevel);

    // The set holds a key found in both files once, but in no fixed order, hence the sorting.
    QStringList keys = seen.values();
    keys.sort();
    QString listing = QStringLiteral("\n");
    for (const QString& key : qAsConst(keys)) {
        // The star marks a user value, which hides the robot's: with speed 1 in the robot file and
        // 2 in the user file, the line reads "*speed : 2".
        if (_userParameters.contains(key))
            listing += QLatin1Char('*') + key + QLatin1String(" : ") + _userParameters.value(key).toString();
        else
            listing += key + QLatin1String(" : ") + _robotParameters.value(key).toString();
        listing += QLatin1Char('\n');
    }
    emit log(listing, logLevel);
}

void Client::saveUserParameters()
{
    // Before readParameters there is no user file; writing would pick some other place.
    if (_userParametersFile.isEmpty())
        return;
    QSettings file(_userParametersFile, QSettings::IniFormat);
    // Only sets values, so entries of the file that are missing from the map are kept.
    for (auto it = _userParameters.cbegin(); it != _userParameters.cend(); ++it)
        file.setValue(it.key(), it.value());
    file.sync();
}

QVariant Client::getLocalParameter(const QString& key, const QVariant& defaultValue) const
{
    const QString local = localKey(key);
    // Asks for the key and not for the value, so a user entry holding a null variant still hides
    // the robot's entry.
    if (_userParameters.contains(local))
        return _userParameters.value(local);
    return _robotParameters.value(local, defaultValue);
}

QVariantMap Client::getLocalParameters() const
{
    // The user values go in last and replace equal keys, which gives the same precedence as
    // getLocalParameter.
    QVariantMap parameters = _robotParameters;
    for (auto it = _userParameters.cbegin(); it != _userParameters.cend(); ++it)
        parameters.insert(it.key(), it.value());
    return parameters;
}

// ---- connection

void Client::on_connected()
{
    emit log(QStringLiteral("Connected"), logLevel);
    emit is_connected();

    QMap<QString, QVariant> parameters;
    // Builds the same names as setParameter does for "~/" keys, so a later change to "~/speed"
    // reaches the server under the key sent here.
    const QString keyPrefix = name() + QLatin1Char('/');
    const QVariantMap local = getLocalParameters();
    for (auto it = local.cbegin(); it != local.cend(); ++it)
        parameters.insert(keyPrefix + it.key(), it.value());
    // Blocking: the server has our parameters before this thread handles anything of the new connection.
    setParameters(parameters);
}

void Client::on_disconnected(tiv::rpc::ErrorCode)
{
    emit log(QStringLiteral("Disconnected"), logLevel);
    emit is_disconnected();
}

void Client::on_stateChanged(QAbstractSocket::SocketState state)
{
    // The state is logged as Qt's enum number, for example 3 for ConnectedState.
    emit log(QStringLiteral("State changed to %1").arg(static_cast<int>(state)), logLevel);
}

void Client::on_error(QAbstractSocket::SocketError, const QString& errorString)
{
    emit log(errorString, logLevel);
}

} // namespace rpc
} // namespace korvella
} // namespace tiv
