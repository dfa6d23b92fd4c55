#pragma once

#include "tivtest_peerserver.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QVariantMap>
#include <QVector>

#include <memory>

namespace tivtest {

/// Plays a robot: publishes its pose, battery, digital outputs (the lamps), laser scans, camera images and
/// JSON-with-data streams, and records the velocity, power-off and log requests that clients send it.
/// All methods may be called from any thread; the signals arrive in the peer's own thread.
class RobotPeer : public QObject
{
    Q_OBJECT
public:
    struct Velocity
    {
        float vx = 0;
        float vy = 0;
        float omega = 0;
    };

    /// A value a client published on a recorded topic: the topic's wire name and the payload's bytes.
    struct RecordedValue
    {
        QString topic;
        QByteArray payload;
    };

    /// JSON-with-data topic of the robot's log service requests ("fileSystem_request").
    static const int logRequestTopic = 3;

    /// Listens on `port`, or on an ephemeral port when it is 0.
    explicit RobotPeer(QObject *parent = nullptr, quint16 port = 0);
    ~RobotPeer() override;

    quint16 port() const;
    QString address() const;
    /// The server underneath, for what this interface does not cover.
    PeerServer &peerServer();

    // Each returns once the server has taken the value; false when it refused it.
    /// Metres and radians.
    bool publishPose(double x, double y, double phi, double errx = 0, double erry = 0, double errphi = 0,
                     unsigned int sequence = 0);
    bool publishBattery(float voltage, float current, bool externalPower = false, int chargers = 0,
                        const QString &batteryType = QStringLiteral("Pb"), bool low = false,
                        int lowShutdownCounter = 0);
    /// The digital outputs as last set ("set_digital_output_array"); the signal-tower lamps are 2 to 4.
    bool publishDigitalOutputs(const QVector<bool> &outputs);
    bool publishScan(unsigned int scanner, const QVector<float> &ranges, const QVector<float> &intensities,
                     const QVariantMap &parameters);
    bool publishImage(unsigned int camera, const QByteArray &data, unsigned int width, unsigned int height,
                      unsigned int step, const QString &format);
    bool publishJsonWithData(int topic, const QByteArray &json, const QByteArray &data = QByteArray());

    /// Records from now on every value a client publishes on the topic, as its payload bytes; this replaces
    /// any other listener of that topic at this peer.
    void recordTopic(const QString &wireName);
    /// The values recorded on all recorded topics, in arrival order.
    QList<RecordedValue> recorded() const;

    // What clients sent, oldest first.
    QList<Velocity> velocities() const;
    /// Shutdown commands that asked for a power-off.
    int powerOffRequests() const;
    QList<JsonWithData> logRequests() const;

signals:
    void velocityReceived(float vx, float vy, float omega);
    void powerOffRequested();
    void logRequestReceived(const QByteArray &json, const QByteArray &data);

private:
    // Called in the server's thread.
    void onVelocity(float vx, float vy, float omega);
    void onShutdown(const tiv::rpc::serialization::Primitive<bool> &shutdown, const tiv::rpc::ClientInfo &,
                    tiv::rpc::ErrorCode);
    void onLogRequest(const tiv_korvella_rpc_json_message_with_data_t &request, const tiv::rpc::ClientInfo &,
                      tiv::rpc::ErrorCode);
    void listen(PeerServer::Server &server);
    void onRecorded(const QString &wireName, const QByteArray &payload);

    mutable QMutex m_mutex;
    QList<Velocity> m_velocities;
    int m_powerOffRequests = 0;
    QList<JsonWithData> m_logRequests;
    QList<RecordedValue> m_recorded;
    // Last, so that the server and its listeners go first.
    std::unique_ptr<PeerServer> m_peerServer;
};

} // namespace tivtest
