/*
 * Ties one robot's connection and its devices to Qt signals. Each nested class derives from a
 * library device and, where it overrides an event, is the place where library data enters; the
 * signals of the outer class carry it on as Qt values. The outer object can exist before its
 * connection does: RobotComPacer calls makeLink on a later event-loop turn, and at the end stops
 * the link, detaches its receivers and deletes it. An address change can leave closed events of
 * the former connection outstanding, so these are counted apart from those of the current one.
 */
#pragma once

#include "NavigationPlanPoint.h"

#include "tiv_korvella_api2_Camera.h"
#include "tiv_korvella_api2_Com.h"
#include "tiv_korvella_api2_CustomVis.h"
#include "tiv_korvella_api2_DigitalOutputReader.h"
#include "tiv_korvella_api2_LaserRangeFinder.h"
#include "tiv_korvella_api2_OmniDrive.h"
#include "tiv_korvella_api2_Pose.h"
#include "tiv_korvella_api2_PowerManagement.h"
#include "tiv_korvella_api2_Shutdown.h"
#include "tiv_korvella_api2_SmartCdl.h"
#include "tiv_korvella_api2_SmartDockingVis.h"
#include "tiv_korvella_api2_SmartPersonTracker.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

class QTimer;
class KorvellaSmartNavigationPlanner;
class KorvellaSmartLog;

/// The direct link to one robot: its own connection, pumped every 50 ms in the main thread, reopened a second
/// after each loss while the robot has an address, and one device object per kind of robot data shown.
class RobotCom : public QObject
{
    Q_OBJECT
public:
    // The back pointer starts null and the constructor takes no link, so robotCom has to be
    // assigned after construction and before an event can use it. The same holds for the device
    // classes below, which inherit the library's constructors unchanged.
    class KorvellaCom : public tiv::korvella::api2::Com
    {
    public:
        KorvellaCom();
        void connectedEvent() override;
        void connectionClosedEvent() override;
        RobotCom* robotCom = nullptr;
    };

    class KorvellaPose : public tiv::korvella::api2::Pose
    {
    public:
        using tiv::korvella::api2::Pose::Pose;
        // Takes the same seven values in the same order as the signal poseChanged, sequence
        // included.
        void readingsEvent(double x, double y, double phi, double errx, double erry, double errphi,
                           unsigned int sequence) override;
        RobotCom* robotCom = nullptr;
    };

    class KorvellaPowerManagement : public tiv::korvella::api2::PowerManagement
    {
    public:
        using tiv::korvella::api2::PowerManagement::PowerManagement;
        // The battery type comes as a plain character pointer, while
        // powerManagementReadingsChanged carries a QString, so receivers hold their own text and
        // not this pointer.
        void readingsEvent(float battery_voltage, float system_current, bool ext_power, int num_chargers,
                           const char* batteryType, bool batteryLow, int batteryLowShutdownCounter) override;
        RobotCom* robotCom = nullptr;
    };

    // Overrides no event, unlike the other device classes nested here: it adds only the back
    // pointer to the library's drive.
    class KorvellaOmniDrive : public tiv::korvella::api2::OmniDrive
    {
    public:
        using tiv::korvella::api2::OmniDrive::OmniDrive;
        RobotCom* robotCom = nullptr;
    };

    class KorvellaSmartDockingVis : public tiv::korvella::api2::SmartDockingVis
    {
    public:
        using tiv::korvella::api2::SmartDockingVis::SmartDockingVis;
        // The length comes with the pointer: read dataSize bytes and do not look for a terminating
        // zero.
        void smartdockingvisEvent(const char* data, unsigned int dataSize) override;
        RobotCom* robotCom = nullptr;
    };

    class KorvellaSmartCdl : public tiv::korvella::api2::SmartCdl
    {
    public:
        using tiv::korvella::api2::SmartCdl::SmartCdl;
        // Two independent buffers, each with its own size: the JSON text first, then the data that
        // goes with it.
        void smartCdlEvent(const char* jsonData, unsigned int jsonDataSize, const char* data,
                           unsigned int dataSize) override;
        RobotCom* robotCom = nullptr;
    };

    class KorvellaCustomVis : public tiv::korvella::api2::CustomVis
    {
    public:
        using tiv::korvella::api2::CustomVis::CustomVis;
        void customVisEvent(const char* jsonData, unsigned int jsonDataSize, const char* data,
                            unsigned int dataSize) override;
        RobotCom* robotCom = nullptr;
    };

    class KorvellaSmartPersonTracker : public tiv::korvella::api2::SmartPersonTracker
    {
    public:
        using tiv::korvella::api2::SmartPersonTracker::SmartPersonTracker;
        void smartPersonTrackerEvent(const char* jsonData, unsigned int jsonDataSize, const char* data,
                                     unsigned int dataSize) override;
        RobotCom* robotCom = nullptr;
    };

    class KorvellaDigitalOutputReader : public tiv::korvella::api2::DigitalOutputReader
    {
    public:
        using tiv::korvella::api2::DigitalOutputReader::DigitalOutputReader;
        // An index into values is valid only below size, so a lamp's output has to be checked
        // against size before it is read.
        void digitalOutputReaderEvent(const unsigned char* values, unsigned int size) override;
        RobotCom* robotCom = nullptr;
    };

    class KorvellaLaserrangeFinder : public tiv::korvella::api2::LaserRangeFinder
    {
    public:
        using tiv::korvella::api2::LaserRangeFinder::LaserRangeFinder;
        void scanEvent(const tiv::korvella::api2::LaserRangeFinderReadings& readings) override;
        RobotCom* robotCom = nullptr;
    };

    class KorvellaCamera : public tiv::korvella::api2::Camera
    {
    public:
        using tiv::korvella::api2::Camera::Camera;
        void imageReceivedEvent(const unsigned char* data, unsigned int dataSize, unsigned int width,
                                unsigned int height, unsigned int step) override;
        RobotCom* robotCom = nullptr;
    };

    // Leaves the link without a connection until the pacer's turn comes. The pacer queues it as a
    // QPointer, so a link deleted while it waits is skipped there.
    RobotCom(QObject* parent, int robotId);
    // Has to be defined where the planner and log classes are complete: they are only forward
    // declared here, and unique_ptr cannot delete an incomplete type.
    ~RobotCom() override;

    QString address() const;
    void setAddress(const QString& address);
    void setVelocity(float vx, float vy, float omega);
    void shutdown();
    void setScanEnabled(bool on);
    bool isScanEnabled() const;
    void setImage0Enabled(bool on);
    bool isImage0Enabled() const;
    void setCostMapEnabled(bool on);
    bool isCostMapEnabled() const;
    void setConnected();
    void setDisconnected();

    // The link keeps ownership, so callers must not delete the log or use it after the link is
    // gone.
    KorvellaSmartLog* log() const;

signals:
    // Once a made link is retired, the pacer disconnects its receivers before queuing it for
    // deletion, so none of these signals reaches them while it waits.
    void connected();
    void disconnected();
    void poseChanged(double x, double y, double phi, double errx, double erry, double errphi, uint sequence);
    void powerManagementReadingsChanged(float battery_voltage, float system_current, bool ext_power,
                                        int num_chargers, QString batteryType, bool batteryLow,
                                        int batteryLowShutdownCounter);
    void scanChanged(QVariantList ranges, QVariantList intensities);
    void image0Changed(QImage image);
    void smartDockingVisChanged(QByteArray data);
    void navigationPlanChanged(NavigationPlan data);
    void carrotPointChanged(QPointF point);
    void costMapChanged(QImage image, QVariantMap parameters);
    void redLampChanged(bool on);
    void yellowLampChanged(bool on);
    void greenLampChanged(bool on);
    void smartPersonTrackerDataChanged(QByteArray jsonData, QByteArray payloadData);
    void logListChanged(QVariantList logList);
    void downloadLogStatusChanged(QVariantMap status);

private slots:
    // Pumping happens in the main thread, so slow work in a device event holds up the window too.
    // At one pump every 50 ms there are at most 20 a second.
    void on_comtimer_timeout();
    // A retired link can wait several turns for its deletion, which is why stop() has to end this
    // timer as well: otherwise the link could open a new connection while waiting to go.
    void on_reconnectTimer_timeout();

private:
    // Lets the pacer reach makeLink, isMade and stop, which stay private so that other classes
    // cannot start a connection out of turn.
    friend class RobotComPacer;
    /// The connection and its devices, made by the pacer on a later turn than the link itself; until then
    /// commands are dropped as they are while the robot is not connected.
    void makeLink();
    // Decides how the pacer retires a link: one not made is deleted at once, a made one is stopped
    // and queued, since ending its connection can take time.
    bool isMade() const;
    /// Stops pumping and reconnecting, for a link that is to be deleted.
    void stop();
    void connectTo(const QString& address);
    /// Makes or deletes the laser and camera devices to match what the user interface shows.
    void updateStreams();

    void closedEvent();
    void corridorEvent(const QByteArray& json);
    void scanEvent(const tiv::korvella::api2::LaserRangeFinderReadings& readings);
    void cameraEvent(const unsigned char* data, unsigned int dataSize, unsigned int width, unsigned int height,
                     unsigned int step);
    // Works with m_deliveringStaleEvents and m_staleCloses, which let a late close of the former
    // connection be told from a loss of the current one.
    void deliverStaleConnectionEvents();
    /// Tells the fleet connection `id` when this link's address is the fleet server's.
    void reportMasterRobot(int id);
    template<typename Device>
    std::unique_ptr<Device> makeDevice();

    // Neither timer pointer has an initialiser, so the constructor must set both before any other
    // method touches them.
    QTimer* comTimer;
    QTimer* reconnectTimer;
    QString m_address;
    // Keep this above the devices. Members are destroyed in reverse order of declaration, so
    // devices still held at that point go before the connection they were made for.
    std::unique_ptr<KorvellaCom> m_com;
    std::unique_ptr<KorvellaPose> m_pose;
    std::unique_ptr<KorvellaPowerManagement> m_power;
    // The laser and the camera come and go with updateStreams, so either pointer can be null even
    // while the robot is connected.
    std::unique_ptr<KorvellaLaserrangeFinder> m_laser;
    std::unique_ptr<KorvellaCamera> m_camera;
    std::unique_ptr<KorvellaOmniDrive> m_drive;
    std::unique_ptr<KorvellaSmartDockingVis> m_docking;
    std::unique_ptr<KorvellaSmartNavigationPlanner> m_planner;
    std::unique_ptr<KorvellaSmartCdl> m_corridor;
    std::unique_ptr<KorvellaCustomVis> m_drawings;
    std::unique_ptr<KorvellaSmartPersonTracker> m_persons;
    // The library class is used directly, as no event of it is overridden and it needs no back
    // pointer.
    std::unique_ptr<tiv::korvella::api2::Shutdown> m_shutdown;
    std::unique_ptr<KorvellaDigitalOutputReader> m_outputs;
    std::unique_ptr<KorvellaSmartLog> m_log;
    // What the user interface asked for, kept apart from the devices because those can be deleted
    // and made again. All three start off.
    bool m_costMapEnabled = false;
    bool m_scanEnabled = false;
    bool m_image0Enabled = false;
    // Set while the events of the connection an address change has just closed are delivered.
    bool m_deliveringStaleEvents = false;
    // Closed events still to come from the connection that the last address change closed.
    int m_staleCloses = 0;
    int m_robotId;
    QString debugLineName;
};
