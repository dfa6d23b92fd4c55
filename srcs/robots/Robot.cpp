/*
 * Mirrors one robot: values reported by its link or set by callers are stored here and announced
 * by signals, while commands and stream switches pass on to the link. The constructor creates that
 * link and wires its signals to the slots below through queued connections. Setters for plain
 * flags and numbers return early on an equal value, whereas images, plans, carrot points and job
 * messages are announced on each call. The address and the stream switches live in the link alone,
 * so their getters ask it. The destructor hands the link over for retirement instead of deleting
 * it directly.
 */
#include "Robot.h"

#include "PeerJson.h"
#include "KorvellaSmartLog.h"
#include "Person.h"
#include "RobotCom.h"
#include "RobotComPacer.h"
#include "RobotContainer.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>

#include <cfloat>
#include <cmath>

namespace {

struct StateText
{
    int bit;
    const char* text;
};

// The order here is the order of the words in the joined text. SmartRobotState_Init is missing
// because its value is 0, so no bit test could match it.
const StateText stateTexts[] = {
    {Robot::SmartRobotState_Idle, "Idle"},
    {Robot::SmartRobotState_Busy, "Busy"},
    {Robot::SmartRobotState_FreeNavigation, "FreeNavigation"},
    {Robot::SmartRobotState_PathNavigation, "PathNavigation"},
    {Robot::SmartRobotState_SafetyField_Entered, "SafetyFieldEntered"},
    {Robot::SmartRobotState_Error, "Error"},
    {Robot::SmartRobotState_Docking, "Docking"},
    {Robot::SmartRobotState_Undocking, "Undocking"},
    {Robot::SmartRobotState_OutOfService, "OutOfService"},
};

} // namespace

// Tests each table bit against the state and joins the matches. A state of 34, which is 2 + 32,
// gives "Busy|Error"; 0 gives an empty string, and bits outside the table add nothing.
QString smartRobotStateToString(Robot::SmartRobotState state)
{
    QStringList texts;
    for (const StateText& entry : stateTexts) {
        if (int(state) & entry.bit)
            texts.append(QString::fromLatin1(entry.text));
    }
    const QString text = texts.join(QLatin1Char('|'));
    qDebug().nospace() << int(state) << "  " << text;
    return text;
}

// The container becomes the QObject parent and so deletes this robot unless it is deleted earlier.
// The link is in turn a child of the robot.
Robot::Robot(int id)
    : QObject(RobotContainer::_impl)
    , m_id(id)
    , m_pose(this)
    , m_link(new RobotCom(this, id))
{
    // Queued delivery runs the slot from the event loop, not inside the link's callback. Arguments
    // are copied into the event, so each argument type has to be known to the meta-object system.
    connect(m_link, &RobotCom::poseChanged, this, &Robot::setApi2Pose, Qt::QueuedConnection);
    connect(m_link, &RobotCom::powerManagementReadingsChanged, this, &Robot::setPowerManagementReadings,
            Qt::QueuedConnection);
    connect(m_link, &RobotCom::scanChanged, this, &Robot::setScanPoints, Qt::QueuedConnection);
    connect(m_link, &RobotCom::image0Changed, this, &Robot::setImage0, Qt::QueuedConnection);
    connect(m_link, &RobotCom::smartDockingVisChanged, this, &Robot::setSmartDockingVis, Qt::QueuedConnection);
    connect(m_link, &RobotCom::navigationPlanChanged, this, &Robot::setNavigationPlan, Qt::QueuedConnection);
    connect(m_link, &RobotCom::carrotPointChanged, this, &Robot::setCarrotPoint, Qt::QueuedConnection);
    connect(m_link, &RobotCom::costMapChanged, this, &Robot::setCostMap, Qt::QueuedConnection);
    connect(m_link, &RobotCom::redLampChanged, this, &Robot::setRedLamp, Qt::QueuedConnection);
    connect(m_link, &RobotCom::yellowLampChanged, this, &Robot::setYellowLamp, Qt::QueuedConnection);
    connect(m_link, &RobotCom::greenLampChanged, this, &Robot::setGreenLamp, Qt::QueuedConnection);
    connect(m_link, &RobotCom::smartPersonTrackerDataChanged, this, &Robot::setSmartPersonTrackerData,
            Qt::QueuedConnection);
    // Log results are passed from signal to signal; the robot keeps no copy of them.
    connect(m_link, &RobotCom::logListChanged, this, &Robot::logListChanged, Qt::QueuedConnection);
    connect(m_link, &RobotCom::downloadLogStatusChanged, this, &Robot::downloadLogStatusChanged, Qt::QueuedConnection);
    // Forwards changes made inside the pose object, because its address, the value of the pose
    // property, stays the same.
    connect(&m_pose, &Pose::poseChanged, this, &Robot::poseChanged);
}

Robot::~Robot()
{
    qDebug().noquote().nospace() << "Robot::~Robot()";
    // The persons go first, so a receiver of removed() that asks for tracker data gets an empty
    // list. The pose and the link still exist at that point.
    clearPersons();
    emit removed();
    // The link stops before the pose member goes; its connection closes on a later turn.
    RobotComPacer::instance().retire(m_link);
}

double Robot::batteryVoltage() const { return m_batteryVoltage; }
int Robot::id() const { return m_id; }
bool Robot::hasUIElement() const { return m_hasUIElement; }

void Robot::setHasUIElement(bool hasUIElement)
{
    if (hasUIElement == m_hasUIElement)
        return;
    m_hasUIElement = hasUIElement;
    emit hasUIElementChanged(hasUIElement);
}

// An empty link address is shown as "na". The setter therefore compares with the link's own
// address, not with this text.
QString Robot::address() const
{
    const QString address = m_link->address();
    return address.isEmpty() ? QStringLiteral("na") : address;
}

void Robot::setAddress(const QString& address)
{
    if (address == m_link->address())
        return;
    m_link->setAddress(address);
    // Sends the getter's text, so clearing the address announces "na".
    emit addressChanged(this->address());
}

Pose* Robot::pose() { return &m_pose; }

// Copies the three coordinates and keeps no pointer to the argument; null leaves the pose as it
// is.
void Robot::setPose(Pose* pose)
{
    if (pose)
        m_pose.setPose(pose->x(), pose->y(), pose->phi());
}

bool Robot::scanEnabled() const { return m_link->isScanEnabled(); }

void Robot::setScanEnabled(bool enabled)
{
    if (enabled == m_link->isScanEnabled())
        return;
    m_link->setScanEnabled(enabled);
    // The signal carries the state read back from the link, which is the only place where the
    // switch is stored.
    emit scanEnabledChanged(m_link->isScanEnabled());
}

bool Robot::showImage0() const { return m_link->isImage0Enabled(); }

void Robot::setShowImage0(bool show)
{
    if (show == m_link->isImage0Enabled())
        return;
    m_link->setImage0Enabled(show);
    emit showImage0Changed(m_link->isImage0Enabled());
}

bool Robot::costMapEnabled() const { return m_link->isCostMapEnabled(); }

void Robot::setCostMapEnabled(bool enabled)
{
    if (enabled == m_link->isCostMapEnabled())
        return;
    m_link->setCostMapEnabled(enabled);
    emit costMapEnabledChanged();
}

int Robot::kioskMode() const { return m_kioskMode; }

void Robot::setKioskMode(int mode)
{
    if (mode == m_kioskMode)
        return;
    m_kioskMode = mode;
    emit kioskModeChanged();
}

// The stored number may combine bits, such as 5 for Idle and FreeNavigation, so the result need
// not equal one named value. Test it with a bit mask.
Robot::SmartRobotState Robot::smartRobotState() const { return SmartRobotState(m_smartRobotState); }

void Robot::setSmartRobotState(int state)
{
    if (state == m_smartRobotState)
        return;
    m_smartRobotState = state;
    emit smartRobotStateChanged(state);
}

Robot::SmartRobotTimeliness Robot::smartRobotTimeliness() const
{
    return SmartRobotTimeliness(m_smartRobotTimeliness);
}

void Robot::setSmartRobotTimeliness(int timeliness)
{
    if (timeliness == m_smartRobotTimeliness)
        return;
    m_smartRobotTimeliness = timeliness;
    emit smartRobotTimelinessChanged(timeliness);
}

Robot::SmartFleetType Robot::smartFleetType() const { return SmartFleetType(m_smartFleetType); }

void Robot::setSmartFleetType(int fleetType)
{
    if (fleetType == m_smartFleetType)
        return;
    m_smartFleetType = fleetType;
    emit smartFleetTypeChanged(fleetType);
}

QVariant Robot::carrotPoint() const { return QVariant::fromValue(m_carrotPoint); }
bool Robot::redLamp() const { return m_redLamp; }
bool Robot::yellowLamp() const { return m_yellowLamp; }
bool Robot::greenLamp() const { return m_greenLamp; }

void Robot::setRedLamp(bool on)
{
    if (on == m_redLamp)
        return;
    m_redLamp = on;
    emit redLampChanged();
}

void Robot::setYellowLamp(bool on)
{
    if (on == m_yellowLamp)
        return;
    m_yellowLamp = on;
    emit yellowLampChanged();
}

void Robot::setGreenLamp(bool on)
{
    if (on == m_greenLamp)
        return;
    m_greenLamp = on;
    emit greenLampChanged();
}

double Robot::costMapRadius() const { return m_costMapRadius; }

void Robot::setCostMapRadius(double radius)
{
    // A NaN never equals, so it always counts as a change.
    if (radius == m_costMapRadius)
        return;
    m_costMapRadius = radius;
    emit costMapRadiusChanged();
}

QString Robot::jobErrorMessage() const { return m_jobErrorMessage; }

// There is no equality check, so the same message set twice is announced twice and a repeated
// error is noticed again.
void Robot::setJobErrorMessage(const QString& message)
{
    m_jobErrorMessage = message;
    emit jobErrorMessageChanged();
}

QString Robot::jobStateMessage() const { return m_jobStateMessage; }

void Robot::setJobStateMessage(const QString& message)
{
    m_jobStateMessage = message;
    emit jobStateMessageChanged();
}

bool Robot::centerViewOnRobot() const { return m_centerViewOnRobot; }

void Robot::setCenterViewOnRobot(bool center)
{
    if (center == m_centerViewOnRobot)
        return;
    m_centerViewOnRobot = center;
    emit centerViewOnRobotChanged();
}

QImage Robot::image0() const { return m_image0; }
QImage Robot::costMap() const { return m_costMap; }

void Robot::setPose(double x, double y, double phi)
{
    m_pose.setPose(x, y, phi);
}

// The link drops the command while its drive device does not exist, so a call made before the link
// is built has no effect and is not repeated later.
void Robot::setVelocity(float vx, float vy, float omega)
{
    m_link->setVelocity(vx, vy, omega);
}

// Stopping is a zero velocity sent on the same path as driving, with the same condition that the
// drive device exists.
void Robot::stop()
{
    setVelocity(0, 0, 0);
}

void Robot::poweroff()
{
    m_link->shutdown();
}

// Builds a new list on each call, with one map per plan point under the keys x, y and cost. Later
// plans do not alter a list already returned.
QVariantList Robot::navigationPlan() const
{
    QVariantList list;
    for (const NavigationPlanPoint& point : m_navigationPlan) {
        list.append(QVariantMap{{QStringLiteral("x"), point.x()},
                                {QStringLiteral("y"), point.y()},
                                {QStringLiteral("cost"), point.cost()}});
    }
    return list;
}

// The list holds pointers to objects that the robot owns. The next tracker message deletes them,
// so fetch the list again after smartPersonTrackerDataChanged and keep no pointer across it.
QVariantList Robot::smartPersonTrackerData() const
{
    QVariantList list;
    for (Person* person : persons)
        list.append(QVariant::fromValue(person));
    return list;
}

void Robot::getLogList()
{
    if (KorvellaSmartLog* log = linkLog())
        log->getLogList();
}

void Robot::downloadLog(QString type, QString logName)
{
    if (KorvellaSmartLog* log = linkLog())
        log->downloadLog(type, logName);
}

void Robot::stopLogAction()
{
    if (KorvellaSmartLog* log = linkLog())
        log->stop();
}

KorvellaSmartLog* Robot::linkLog() const
{
    KorvellaSmartLog* log = m_link->log();
    if (!log)
        qDebug().noquote().nospace() << "Robot " << m_id << ": link not made yet, log request dropped";
    return log;
}

// The link has already converted phi to degrees. The error estimates and the sequence number are
// not used.
void Robot::setApi2Pose(double x, double y, double phi, double, double, double, uint)
{
    m_pose.setPose(x, y, phi);
}

void Robot::setPowerManagementReadings(float battery_voltage, float, bool, int, QString, bool, int)
{
    const double voltage = battery_voltage;
    // Only the voltage is used from this reading. Equal readings such as 24.5 and 24.5 are
    // dropped, while 24.5 followed by 24.4 is announced. A NaN fails this comparison and therefore
    // counts as a change.
    if (std::fabs(voltage - m_batteryVoltage) <= FLT_EPSILON)
        return;
    m_batteryVoltage = voltage;
    emit batteryVoltageChanged(voltage);
}

// Scans are forwarded without being stored, so a receiver that connects late sees nothing until
// the next one.
void Robot::setScanPoints(QVariantList scanPoints, QVariantList intensities)
{
    emit scanPointsChanged(scanPoints, intensities);
}

void Robot::setImage0(QImage image)
{
    // The image is stored before the signal, which carries no picture: receivers fetch it through
    // image0().
    m_image0 = image;
    emit image0Changed();
}

void Robot::setSmartDockingVis(QByteArray)
{
}

void Robot::setNavigationPlan(NavigationPlan data)
{
    m_navigationPlan = data;
    emit navigationPlanChanged();
}

void Robot::setCarrotPoint(QPointF point)
{
    m_carrotPoint = point;
    emit carrotPointChanged();
}

void Robot::setCostMap(QImage image, QVariantMap parameters)
{
    m_costMap = image;
    // The placement values travel only with the signal and are not kept. A key absent from the map
    // is read as 0.
    emit costMapChanged(parameters.value(QStringLiteral("offsetx")).toDouble(),
                        parameters.value(QStringLiteral("offsety")).toDouble(),
                        parameters.value(QStringLiteral("resolution")).toDouble());
}

// Deletes the objects at once and empties the list right after, so that no dangling pointer stays
// in it. It emits nothing; callers announce the change themselves.
void Robot::clearPersons()
{
    qDeleteAll(persons);
    persons.clear();
}

void Robot::setSmartPersonTrackerData(QByteArray jsonData, QByteArray)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(jsonData, &error);
    // The old persons go before the parse result is checked. A broken document therefore leaves an
    // empty list, which is announced as well, instead of outdated persons.
    clearPersons();
    if (error.error != QJsonParseError::NoError) {
        qDebug().noquote().nospace() << "Robot::setSmartPersonTrackerData " << error.errorString();
        emit smartPersonTrackerDataChanged();
        return;
    }
    const QJsonArray array =
        PeerJson::capped(document.object().value(QStringLiteral("persons")).toArray(), "persons");
    for (const QJsonValue& value : array) {
        const QJsonObject object = value.toObject();
        // A Person has no QObject parent, so the list is its sole owner and clearPersons() has to
        // free it.
        auto* person = new Person;
        // QML reads the persons but must never delete them.
        QQmlEngine::setObjectOwnership(person, QQmlEngine::CppOwnership);
        // Missing or mistyped fields take Qt's defaults: an entry that is no object becomes a
        // person with id 0, not followed, at (0, 0).
        person->setId(object.value(QStringLiteral("id")).toInt());
        person->setSelected(object.value(QStringLiteral("followed")).toBool());
        person->setPose(object.value(QStringLiteral("x")).toDouble(), object.value(QStringLiteral("y")).toDouble(), 0);
        persons.append(person);
    }
    emit smartPersonTrackerDataChanged();
}
