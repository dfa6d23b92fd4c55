/*
 * Plays the robot's side of the protocol on top of a PeerServer. Outgoing values are handed to the
 * server in its thread and the caller waits for the result. Incoming requests reach the handlers
 * in the server's thread, which store them under m_mutex and then queue a signal to the thread of
 * this object. A test can therefore either read the stored lists or wait for the signals.
 */
#include "tivtest_robotpeer.h"

#include <QMutexLocker>

#include <functional>

namespace tivtest {

namespace {

// A payload kept as the bytes that arrived, whatever its type.
class RawPayload : public tiv::rpc::serialization::Serializable
{
public:
    // Takes everything left in the stream without interpreting it, so one class serves topics of
    // different payload types.
    void deserialize(QDataStream &stream) override { bytes = stream.device()->readAll(); }
    QByteArray bytes;
};

// Connects a topic to a plain callback: createData() supplies the object that the payload is read
// into, and listen() passes its bytes on.
class RawRecorder : public tiv::rpc::TopicListenerBase
{
public:
    using Record = std::function<void(const QByteArray &)>;
    explicit RawRecorder(const Record &record)
        : m_record(record)
    {
    }
    tiv::rpc::serialization::SerializablePtr createData() const override
    {
        return QSharedPointer<RawPayload>::create();
    }
    void listen(const tiv::rpc::serialization::Serializable &data, const tiv::rpc::ClientInfo &,
                tiv::rpc::ErrorCode) const override
    {
        // The cast holds only because createData() makes nothing but RawPayload objects.
        m_record(static_cast<const RawPayload &>(data).bytes);
    }

private:
    Record m_record;
};

} // namespace

RobotPeer::RobotPeer(QObject *parent, quint16 port)
    : QObject(parent)
    , m_peerServer(new PeerServer([this, port](PeerServer::Server &server) {
        // With port 0 the ephemeral port that PeerServer has already set stays in force. This
        // lambda runs while m_peerServer is still being initialised, so it must use the server it
        // is given and not that member. The mutex and the lists are declared earlier and are
        // ready.
        if (port != 0)
            server.setPort(port);
        listen(server);
    }))
{
}

RobotPeer::~RobotPeer() = default;

quint16 RobotPeer::port() const
{
    return m_peerServer->port();
}

QString RobotPeer::address() const
{
    return m_peerServer->address();
}

PeerServer &RobotPeer::peerServer()
{
    return *m_peerServer;
}

bool RobotPeer::publishPose(double x, double y, double phi, double errx, double erry, double errphi,
                            unsigned int sequence)
{
    // Capturing by reference is fine here and in the other publish methods, because call() returns
    // only after the lambda has run.
    return m_peerServer->call(
        [&](PeerServer::Server &server) { return server.set_pose(x, y, phi, errx, erry, errphi, sequence); });
}

bool RobotPeer::publishBattery(float voltage, float current, bool externalPower, int chargers,
                               const QString &batteryType, bool low, int lowShutdownCounter)
{
    return m_peerServer->call([&](PeerServer::Server &server) {
        return server.set_battery(voltage, current, externalPower, chargers, batteryType, low, lowShutdownCounter);
    });
}

bool RobotPeer::publishDigitalOutputs(const QVector<bool> &outputs)
{
    // This topic goes out by its wire name, so a server that throws its protocol exception gives
    // false here.
    return m_peerServer->publish(QStringLiteral("tiv_korvella_rpc_set_digital_output_array"),
                                 QSharedPointer<tiv::rpc::serialization::Primitive<QVector<bool>>>::create(outputs));
}

bool RobotPeer::publishScan(unsigned int scanner, const QVector<float> &ranges, const QVector<float> &intensities,
                            const QVariantMap &parameters)
{
    return m_peerServer->call(
        [&](PeerServer::Server &server) { return server.set_scan(scanner, ranges, intensities, parameters); });
}

bool RobotPeer::publishImage(unsigned int camera, const QByteArray &data, unsigned int width, unsigned int height,
                             unsigned int step, const QString &format)
{
    return m_peerServer->call(
        [&](PeerServer::Server &server) { return server.set_image(camera, data, width, height, step, format); });
}

bool RobotPeer::publishJsonWithData(int topic, const QByteArray &json, const QByteArray &data)
{
    return m_peerServer->call(
        [&](PeerServer::Server &server) { return server.set_json_message_with_data(topic, json, data); });
}

void RobotPeer::recordTopic(const QString &wireName)
{
    // The outer lambda borrows the name for the length of the call. The inner one lives on with
    // the listener, so it holds its own copy, which also labels each recorded value.
    m_peerServer->call([&](PeerServer::Server &server) {
        server.registerTopicListener(wireName, QSharedPointer<tiv::rpc::TopicListenerBase>(new RawRecorder(
                                                   [this, wireName](const QByteArray &payload) {
                                                       onRecorded(wireName, payload);
                                                   })));
    });
}

QList<RobotPeer::RecordedValue> RobotPeer::recorded() const
{
    // The list is copied under the lock, so the caller's copy does not change when the server's
    // thread appends later.
    QMutexLocker lock(&m_mutex);
    return m_recorded;
}

void RobotPeer::onRecorded(const QString &wireName, const QByteArray &payload)
{
    QMutexLocker lock(&m_mutex);
    m_recorded.append(RecordedValue{wireName, payload});
}

QList<RobotPeer::Velocity> RobotPeer::velocities() const
{
    QMutexLocker lock(&m_mutex);
    return m_velocities;
}

int RobotPeer::powerOffRequests() const
{
    QMutexLocker lock(&m_mutex);
    return m_powerOffRequests;
}

QList<JsonWithData> RobotPeer::logRequests() const
{
    QMutexLocker lock(&m_mutex);
    return m_logRequests;
}

void RobotPeer::listen(PeerServer::Server &server)
{
    server.set_tiv_korvella_rpc_omnidrive_enabled(true);
    // The server emits in its own thread, where the recording must happen.
    connect(&server, &PeerServer::Server::omnidrive_changed, &server,
            [this](float vx, float vy, float omega) { onVelocity(vx, vy, omega); });
    // These handlers run in the server's thread as well, so whatever they touch in this object
    // needs m_mutex.
    listenTo(server, QStringLiteral("tiv_korvella_rpc_set_shutdown"), this, &RobotPeer::onShutdown);
    listenTo(server, QStringLiteral("tiv_korvella_rpc_json_message_with_data_topic_%1").arg(logRequestTopic), this,
             &RobotPeer::onLogRequest);
}

// The handlers record at once, so that a test may read the records as soon as a request arrived, and emit
// in the peer's own thread, where tests wait for the signals.

void RobotPeer::onVelocity(float vx, float vy, float omega)
{
    {
        // The lock ends with this block, before the signal is queued, so a slot may call
        // velocities() without waiting on it.
        QMutexLocker lock(&m_mutex);
        m_velocities.append(Velocity{vx, vy, omega});
    }
    QMetaObject::invokeMethod(this, [=] { emit velocityReceived(vx, vy, omega); }, Qt::QueuedConnection);
}

void RobotPeer::onShutdown(const tiv::rpc::serialization::Primitive<bool> &shutdown, const tiv::rpc::ClientInfo &,
                           tiv::rpc::ErrorCode)
{
    // The topic carries a flag, and false asks for nothing: the values true, false, true count as
    // two requests.
    if (!shutdown.value)
        return;
    {
        QMutexLocker lock(&m_mutex);
        ++m_powerOffRequests;
    }
    QMetaObject::invokeMethod(this, [this] { emit powerOffRequested(); }, Qt::QueuedConnection);
}

void RobotPeer::onLogRequest(const tiv_korvella_rpc_json_message_with_data_t &request, const tiv::rpc::ClientInfo &,
                             tiv::rpc::ErrorCode)
{
    // Copies both parts out of the request, since the queued lambda runs after this handler has
    // returned and can't rely on the reference.
    const JsonWithData recorded{request.jsonData->value, request.data->value};
    {
        QMutexLocker lock(&m_mutex);
        m_logRequests.append(recorded);
    }
    QMetaObject::invokeMethod(
        this, [this, recorded] { emit logRequestReceived(recorded.json, recorded.data); }, Qt::QueuedConnection);
}

} // namespace tivtest
