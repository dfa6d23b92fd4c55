/*
 * Runs the API connection to one robot: callback classes turn incoming readings into signals, and
 * commands leave through device objects bound to the same connection. The constructor only
 * prepares timers and registers with the pacer, and makeLink() later creates the connection and
 * its devices. Until then the address and the stream switches are merely remembered, and
 * makeLink() applies them. A 50 ms timer pumps the connection's events. A lost connection starts a
 * one-second reconnect timer, unless the address is empty or the close belongs to an address that
 * was just replaced.
 */
#include "RobotCom.h"

#include "DebugObjects.h"
#include "KorvellaSmartLog.h"
#include "KorvellaSmartNavigationPlanner.h"
#include "MyCom.h"
#include "PeerImageReader.h"
#include "RobotComPacer.h"

#include "tiv_korvella_api2_KorvellaException.h"
#include "tiv_korvella_api2_LaserRangeFinderReadings.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <cmath>

using tiv::korvella::api2::KorvellaException;

namespace {

// The robot API throws once its connections are shut down; nothing may leave a slot or callback.
template<typename F>
void guarded(const char* what, F f)
{
    // The API's own exception ends here as a debug line that names the caller. Other exception
    // types still pass through.
    try {
        f();
    } catch (const KorvellaException& e) {
        qDebug().noquote().nospace() << what << " " << e.what();
    }
}

constexpr double pi = 3.141592653589793;

} // namespace

RobotCom::KorvellaCom::KorvellaCom()
    : Com("korvellaCom", true, false)
{
}

void RobotCom::KorvellaCom::connectedEvent()
{
    // The back pointer is set by makeLink() after construction, as it is by makeDevice() for the
    // devices, and the callbacks use it without a check.
    robotCom->setConnected();
}

void RobotCom::KorvellaCom::connectionClosedEvent()
{
    robotCom->closedEvent();
}

void RobotCom::KorvellaPose::readingsEvent(double x, double y, double phi, double errx, double erry, double errphi,
                                           unsigned int sequence)
{
    // The heading changes from radians to degrees, so pi / 2 becomes 90. The error estimates are
    // passed on as received.
    emit robotCom->poseChanged(x, y, phi * 180 / pi, errx, erry, errphi, sequence);
}

void RobotCom::KorvellaPowerManagement::readingsEvent(float battery_voltage, float system_current, bool ext_power,
                                                      int num_chargers, const char* batteryType, bool batteryLow,
                                                      int batteryLowShutdownCounter)
{
    emit robotCom->powerManagementReadingsChanged(battery_voltage, system_current, ext_power, num_chargers,
                                                  QString::fromLatin1(batteryType), batteryLow,
                                                  batteryLowShutdownCounter);
}

void RobotCom::KorvellaSmartDockingVis::smartdockingvisEvent(const char* data, unsigned int dataSize)
{
    // This constructor copies the bytes, so receivers with a queued connection can still read them
    // after the callback has returned.
    const QByteArray bytes(data, int(dataSize));
    qDebug().noquote().nospace() << bytes;
    emit robotCom->smartDockingVisChanged(bytes);
}

void RobotCom::KorvellaSmartCdl::smartCdlEvent(const char* jsonData, unsigned int jsonDataSize, const char*,
                                               unsigned int)
{
    robotCom->corridorEvent(QByteArray(jsonData, int(jsonDataSize)));
}

void RobotCom::KorvellaCustomVis::customVisEvent(const char* jsonData, unsigned int jsonDataSize, const char* data,
                                                 unsigned int dataSize)
{
    if (!DebugObjects::_impl) {
        qDebug().noquote().nospace() << "RobotCom: no debug drawings, drawing document dropped";
        return;
    }
    // The drawings are filed under the robot's id, which is also how closedEvent() removes them.
    DebugObjects::_impl->loadData(robotCom->m_robotId, QByteArray(jsonData, int(jsonDataSize)),
                                  QByteArray(data, int(dataSize)));
}

void RobotCom::KorvellaSmartPersonTracker::smartPersonTrackerEvent(const char* jsonData, unsigned int jsonDataSize,
                                                                   const char* data, unsigned int dataSize)
{
    emit robotCom->smartPersonTrackerDataChanged(QByteArray(jsonData, int(jsonDataSize)),
                                                 QByteArray(data, int(dataSize)));
}

void RobotCom::KorvellaDigitalOutputReader::digitalOutputReaderEvent(const unsigned char* values, unsigned int size)
{
    // A reading of any other size is ignored as a whole, which also keeps the fixed indices below
    // within the array.
    if (size != 8)
        return;
    // Emitted for each reading, changed or not; the lamp setters of Robot filter out repeats.
    emit robotCom->redLampChanged(values[2] != 0);
    emit robotCom->yellowLampChanged(values[3] != 0);
    emit robotCom->greenLampChanged(values[4] != 0);
}

void RobotCom::KorvellaLaserrangeFinder::scanEvent(const tiv::korvella::api2::LaserRangeFinderReadings& readings)
{
    robotCom->scanEvent(readings);
}

void RobotCom::KorvellaCamera::imageReceivedEvent(const unsigned char* data, unsigned int dataSize,
                                                  unsigned int width, unsigned int height, unsigned int step)
{
    robotCom->cameraEvent(data, dataSize, width, height, step);
}

// Binds a new device to the connection through its id and gives it the way back to this object.
// The connection has to exist before the call.
template<typename Device>
std::unique_ptr<Device> RobotCom::makeDevice()
{
    std::unique_ptr<Device> device(new Device(m_com->id()));
    device->robotCom = this;
    return device;
}

RobotCom::RobotCom(QObject* parent, int robotId)
    : QObject(parent)
    , comTimer(new QTimer(this))
    , reconnectTimer(new QTimer(this))
    , m_robotId(robotId)
    , debugLineName(QStringLiteral("corridorLine"))
{
    comTimer->setInterval(50);
    connect(comTimer, &QTimer::timeout, this, &RobotCom::on_comtimer_timeout);
    // Each start gives one attempt, so a further attempt needs another close event.
    reconnectTimer->setSingleShot(true);
    reconnectTimer->setInterval(1000);
    connect(reconnectTimer, &QTimer::timeout, this, &RobotCom::on_reconnectTimer_timeout);
    // Registration comes last because makeLink() starts the event timer, which has to exist by
    // then.
    RobotComPacer::instance().make(this);
}

// Creates the connection first, since each device needs its id, and connects last, so that the
// devices are in place before the first connection attempt.
void RobotCom::makeLink()
{
    m_com.reset(new KorvellaCom);
    m_com->robotCom = this;
    const tiv::korvella::api2::ComId id = m_com->id();
    m_pose = makeDevice<KorvellaPose>();
    m_power = makeDevice<KorvellaPowerManagement>();
    m_drive = makeDevice<KorvellaOmniDrive>();
    m_docking = makeDevice<KorvellaSmartDockingVis>();
    m_planner.reset(new KorvellaSmartNavigationPlanner(id, this));
    m_corridor = makeDevice<KorvellaSmartCdl>();
    m_drawings = makeDevice<KorvellaCustomVis>();
    m_persons = makeDevice<KorvellaSmartPersonTracker>();
    m_shutdown.reset(new tiv::korvella::api2::Shutdown(id));
    m_outputs = makeDevice<KorvellaDigitalOutputReader>();
    m_log.reset(new KorvellaSmartLog(id, this, KorvellaSmartLog::Slave));
    // Creates the laser and camera devices if they were switched on before the link existed.
    updateStreams();
    comTimer->start();
    if (!m_address.isEmpty())
        connectTo(m_address);
}

bool RobotCom::isMade() const
{
    return bool(m_com);
}

// Ends the event pump and cancels a waiting reconnect. The connection and its devices stay until
// the destructor runs.
void RobotCom::stop()
{
    comTimer->stop();
    reconnectTimer->stop();
}

RobotCom::~RobotCom()
{
    qDebug().noquote().nospace() << __FILE__ << " ~RobotCom";
    // Every device leaves the connection's registry before the connection and its worker thread go.
    m_laser.reset();
    m_power.reset();
    m_pose.reset();
    m_camera.reset();
    m_drive.reset();
    m_docking.reset();
    m_planner.reset();
    m_corridor.reset();
    m_drawings.reset();
    m_persons.reset();
    m_shutdown.reset();
    m_outputs.reset();
    m_log.reset();
    m_com.reset();
}

QString RobotCom::address() const
{
    return m_address;
}

// Replaces the connection's target. The order matters: mark the old close as stale, disconnect,
// cancel a pending reconnect, pump what is already queued, and only then take over the new
// address.
void RobotCom::setAddress(const QString& address)
{
    if (address == m_address)
        return;
    qDebug().noquote().nospace() << "Disconnected from " << m_address;
    if (!m_com) {
        // The link connects once it is made.
        m_address = address;
        return;
    }
    // The old connection's closed event may be queued already or still on its way from the socket; either way
    // it must not start a reconnect.
    m_staleCloses = m_com->isConnected() ? 1 : 0;
    m_com->disconnectFromServer();
    reconnectTimer->stop();
    deliverStaleConnectionEvents();
    // Set only after the pump, so that a connected event still in the queue is judged by the old
    // address and not the new one.
    m_address = address;
    if (!m_address.isEmpty())
        connectTo(m_address);
}

void RobotCom::connectTo(const QString& address)
{
    // The Latin-1 bytes are a temporary that lives until the end of this statement, so the pointer
    // is good for this call only.
    m_com->setAddress(address.toLatin1().constData());
    m_com->connectToServer(false);
}

// Events handled while the flag is set count as stale. Because guarded() swallows the API's
// exceptions, the flag is cleared again even if pumping throws one.
void RobotCom::deliverStaleConnectionEvents()
{
    m_deliveringStaleEvents = true;
    guarded("RobotCom::setAddress", [&] { m_com->processComEvents(); });
    m_deliveringStaleEvents = false;
}

void RobotCom::setVelocity(float vx, float vy, float omega)
{
    // The drive device is missing until makeLink() has run; a command sent before that is dropped,
    // not queued.
    if (!m_drive)
        return;
    guarded("RobotCom::setVelocity", [&] { m_drive->setVelocity(vx, vy, omega); });
}

void RobotCom::shutdown()
{
    if (!m_shutdown)
        return;
    guarded("RobotCom::shutdown", [&] { m_shutdown->shutdown(); });
}

void RobotCom::setScanEnabled(bool on)
{
    // The wish is stored even without a connection, and makeLink() acts on it through
    // updateStreams().
    m_scanEnabled = on;
    updateStreams();
}

bool RobotCom::isScanEnabled() const
{
    return m_scanEnabled;
}

void RobotCom::setImage0Enabled(bool on)
{
    m_image0Enabled = on;
    updateStreams();
}

bool RobotCom::isImage0Enabled() const
{
    return m_image0Enabled;
}

void RobotCom::updateStreams()
{
    // The laser and camera topics are subscribed only while their device objects exist.
    if (!m_com)
        return;
    // Switching on twice keeps the existing device, so a running subscription is not interrupted.
    if (m_scanEnabled && !m_laser)
        m_laser = makeDevice<KorvellaLaserrangeFinder>();
    else if (!m_scanEnabled)
        m_laser.reset();
    if (m_image0Enabled && !m_camera) {
        m_camera = makeDevice<KorvellaCamera>();
        // With decoding off, cameraEvent() decodes the bytes itself through PeerImageReader, which
        // is given a limit on the image side.
        guarded("RobotCom::setImage0Enabled", [&] { m_camera->setJPGDecodingEnabled(false); });
    } else if (!m_image0Enabled) {
        m_camera.reset();
    }
}

void RobotCom::setCostMapEnabled(bool on)
{
    // Only the flag changes here; unlike for the laser and the camera, no device is created or
    // dropped.
    m_costMapEnabled = on;
}

bool RobotCom::isCostMapEnabled() const
{
    return m_costMapEnabled;
}

// Null until makeLink() has run. The link keeps ownership, so callers must not delete the result.
KorvellaSmartLog* RobotCom::log() const
{
    return m_log.get();
}

void RobotCom::setConnected()
{
    // The old connection closed before this one came up, in the worker's order.
    m_staleCloses = 0;
    emit connected();
    qDebug().noquote().nospace() << "Connected to " << m_address;
    reportMasterRobot(m_robotId);
}

// Removes the robot's drawings on each close, stale or not, before the reconnect decision is made.
void RobotCom::closedEvent()
{
    if (DebugObjects::_impl)
        DebugObjects::_impl->removeObjects(m_robotId);
    setDisconnected();
}

void RobotCom::setDisconnected()
{
    emit disconnected();
    qDebug().noquote().nospace() << "Disconnected";
    // Evaluated before the counter drops. With one expected close the counter goes from 1 to 0 and
    // this close still counts as stale; the next one is a real loss and starts the reconnect
    // timer.
    const bool stale = m_deliveringStaleEvents || m_staleCloses > 0;
    if (m_staleCloses > 0)
        --m_staleCloses;
    if (m_address.isEmpty() || stale)
        return;
    qDebug().noquote().nospace() << "Start auto reconnect";
    reconnectTimer->start();
    // Withdraws the master role with -1, which has an effect only if this robot has the fleet
    // server's address.
    reportMasterRobot(-1);
}

void RobotCom::reportMasterRobot(int id)
{
    // The robot that the fleet server runs on is the master: while its own link is up, it delivers the
    // fleet-wide drawings instead of the fleet connection.
    if (MyCom::_impl && m_address == QString::fromLatin1(MyCom::_impl->address()))
        MyCom::_impl->setMasterRobotId(id);
}

void RobotCom::on_comtimer_timeout()
{
    // The timer is started only by makeLink(), so the connection exists whenever this runs.
    guarded("RobotCom::on_comtimer_timeout", [&] { m_com->processEvents(); });
}

void RobotCom::on_reconnectTimer_timeout()
{
    // A link that came back by itself keeps its connection.
    if (m_address.isEmpty() || m_com->isConnected())
        return;
    qDebug().noquote().nospace() << "Auto reconnect to " << m_address;
    m_com->connectToServer(false);
}

// Reads the carrot point and the corridor line from one document. A document that fails to parse
// changes nothing, so the last point and line stay as they are.
void RobotCom::corridorEvent(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        qDebug().noquote().nospace() << "RobotCom::smartCdlEvent " << error.errorString();
        return;
    }
    const QJsonObject root = document.object();
    const QJsonObject carrot = root.value(QStringLiteral("carrotpoint")).toObject();
    // Sent before the check for debug drawings, because the point does not depend on them. If it
    // is missing from the document, the point is (0, 0).
    emit carrotPointChanged(QPointF(carrot.value(QStringLiteral("x")).toDouble(),
                                    carrot.value(QStringLiteral("y")).toDouble()));
    if (!DebugObjects::_impl) {
        qDebug().noquote().nospace() << "RobotCom::smartCdlEvent: no debug drawings, corridor line dropped";
        return;
    }
    if (root.contains(QStringLiteral("corridorLine"))) {
        const QJsonObject line = root.value(QStringLiteral("corridorLine")).toObject();
        const double x0 = line.value(QStringLiteral("x0")).toDouble();
        qDebug().noquote().nospace() << "corridorLine x0: " << x0;
        DebugObjects::_impl->setLine(m_robotId, QString(), debugLineName, x0, line.value(QStringLiteral("y0")).toDouble(),
                                     line.value(QStringLiteral("x1")).toDouble(),
                                     line.value(QStringLiteral("y1")).toDouble(), QStringLiteral("green"), 0.2);
    } else {
        // A document without a line means there is no corridor now, so the line drawn earlier has
        // to go.
        DebugObjects::_impl->removeObject(m_robotId, debugLineName);
    }
}

// Turns polar ranges into points in the scanner's own frame and leaves out beams without an echo.
void RobotCom::scanEvent(const tiv::korvella::api2::LaserRangeFinderReadings& readings)
{
    QVariantList points;
    QVariantList intensities;
    points.reserve(int(readings.numRanges));
    for (unsigned int i = 0; i < readings.numRanges; ++i) {
        // With a range_max of 4.0, a range of 3.90 is kept because 3.95 is below 4.0, while 3.96
        // gives 4.01 and is skipped.
        const double r = readings.ranges[i];
        // Ranges at the scanner's reach are no echoes; a NaN passes on as the robot sent it.
        if (r + 0.05 >= double(readings.range_max))
            continue;
        // The angle follows from the beam's index, not from the number of kept points, so skipped
        // beams do not shift later ones. With a start of -1.5 and a step of 0.01, beam 100 lies at
        // -0.5 radians.
        const float angle = float(i) * readings.angle_increment + readings.angle_min;
        const double a = angle;
        points.append(QVariant::fromValue(QPointF(r * std::cos(a), r * std::sin(a))));
        // Reached only for kept beams, so point and intensity share a position in their lists. If
        // the scanner sends fewer intensities than ranges, that list ends early or stays empty.
        if (i < readings.numIntensities)
            intensities.append(QVariant::fromValue(readings.intensities[i]));
    }
    emit scanChanged(points, intensities);
}

void RobotCom::cameraEvent(const unsigned char* data, unsigned int dataSize, unsigned int width, unsigned int height,
                           unsigned int step)
{
    QImage image;
    // fromRawData does not copy, so the array is valid only while the callback's buffer is and
    // must not be stored. Empty data skips decoding and ends in the failure branch below.
    if (dataSize != 0)
        image = PeerImageReader::read(QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(dataSize)),
                                   "jpg", PeerImageReader::maxImageSide);
    // A picture that cannot be decoded emits nothing, so the receiver keeps showing the last good
    // one.
    if (image.isNull()) {
        qDebug().noquote().nospace() << "Error decoding image - w:" << width << " h:" << height << " s:" << step
                 << " dataSize:" << dataSize;
        return;
    }
    emit image0Changed(image);
}
