/*
 * Offers one robot to QML and C++ as properties, invokable commands, slots for the link's data and
 * change signals. Small values are members with a getter and a notifying setter, while the address
 * and the stream switches are read from the RobotCom link. Images, the plan and tracked persons
 * are no properties: a signal tells that they changed, and the receiver then calls the matching
 * getter. Scan points are kept nowhere and exist only as arguments of their signal.
 */
#pragma once

#include "NavigationPlanPoint.h"
#include "Pose.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QVariant>

// Forward declarations are enough here because these types appear only as pointers.
class KorvellaSmartLog;
class Person;
class RobotCom;

/// The application's model of one robot of the fleet: what the robot reports over its own link and what the
/// fleet server reports about it; manual driving, power-off and log requests go out through the link.
class Robot : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double batteryVoltage READ batteryVoltage NOTIFY batteryVoltageChanged)
    Q_PROPERTY(int id READ id NOTIFY idChanged)
    Q_PROPERTY(bool hasUIElement READ hasUIElement WRITE setHasUIElement NOTIFY hasUIElementChanged)
    Q_PROPERTY(QString address READ address NOTIFY addressChanged)
    Q_PROPERTY(Pose* pose READ pose WRITE setPose NOTIFY poseChanged)
    Q_PROPERTY(bool scanEnabled READ scanEnabled WRITE setScanEnabled NOTIFY scanEnabledChanged)
    Q_PROPERTY(bool showImage0 READ showImage0 WRITE setShowImage0 NOTIFY showImage0Changed)
    Q_PROPERTY(bool costMapEnabled READ costMapEnabled WRITE setCostMapEnabled NOTIFY costMapEnabledChanged)
    Q_PROPERTY(int kioskMode READ kioskMode WRITE setKioskMode NOTIFY kioskModeChanged)
    Q_PROPERTY(SmartRobotState smartRobotState READ smartRobotState NOTIFY smartRobotStateChanged)
    Q_PROPERTY(SmartRobotTimeliness smartRobotTimeliness READ smartRobotTimeliness NOTIFY smartRobotTimelinessChanged)
    Q_PROPERTY(SmartFleetType smartFleetType READ smartFleetType NOTIFY smartFleetTypeChanged)
    Q_PROPERTY(QVariant carrotPoint READ carrotPoint NOTIFY carrotPointChanged)
    Q_PROPERTY(bool redLamp READ redLamp WRITE setRedLamp NOTIFY redLampChanged)
    Q_PROPERTY(bool yellowLamp READ yellowLamp WRITE setYellowLamp NOTIFY yellowLampChanged)
    Q_PROPERTY(bool greenLamp READ greenLamp WRITE setGreenLamp NOTIFY greenLampChanged)
    Q_PROPERTY(double costMapRadius READ costMapRadius WRITE setCostMapRadius NOTIFY costMapRadiusChanged)
    Q_PROPERTY(QString jobErrorMessage READ jobErrorMessage WRITE setJobErrorMessage NOTIFY jobErrorMessageChanged)
    Q_PROPERTY(QString jobStateMessage READ jobStateMessage WRITE setJobStateMessage NOTIFY jobStateMessageChanged)
    Q_PROPERTY(bool centerViewOnRobot READ centerViewOnRobot WRITE setCenterViewOnRobot NOTIFY centerViewOnRobotChanged)
public:
    // The values are single bits that may be combined: 65 means Idle and Docking together. Init is
    // the absence of all bits and cannot be found with a bit test.
    enum SmartRobotState {
        SmartRobotState_Init = 0,
        SmartRobotState_Idle = 1,
        SmartRobotState_Busy = 2,
        SmartRobotState_FreeNavigation = 4,
        SmartRobotState_PathNavigation = 8,
        SmartRobotState_SafetyField_Entered = 16,
        SmartRobotState_Error = 32,
        SmartRobotState_Docking = 64,
        SmartRobotState_Undocking = 128,
        SmartRobotState_OutOfService = 256
    };
    // Q_ENUM makes the names known to the meta-object system, which QML and debug output rely on.
    Q_ENUM(SmartRobotState)
    enum SmartRobotTimeliness { SmartRobotTimeliness_Neutral = 0, SmartRobotTimeliness_Intime = 1, SmartRobotTimeliness_Delayed = 2 };
    Q_ENUM(SmartRobotTimeliness)
    enum SmartFleetType { SmartFleetType_Slave = 0, SmartFleetType_Master = 1 };
    Q_ENUM(SmartFleetType)
    enum KioskModeType { KioskModeType_None = 0, KioskModeType_Front = 1 };
    Q_ENUM(KioskModeType)

    explicit Robot(int id);
    // Emits removed() while the members are still alive, then retires the link.
    ~Robot() override;

    double batteryVoltage() const;
    int id() const;
    bool hasUIElement() const;
    void setHasUIElement(bool hasUIElement);
    QString address() const;
    // The address property has no WRITE, so QML can read the address while only C++ code changes
    // it. A new address makes an existing link disconnect and, if it is not empty, connect anew.
    void setAddress(const QString& address);
    // Points to a member of the robot, so it is valid only as long as the robot lives and must not
    // be deleted.
    Pose* pose();
    void setPose(Pose* pose);
    bool scanEnabled() const;
    void setScanEnabled(bool enabled);
    bool showImage0() const;
    void setShowImage0(bool show);
    bool costMapEnabled() const;
    void setCostMapEnabled(bool enabled);
    int kioskMode() const;
    void setKioskMode(int mode);
    SmartRobotState smartRobotState() const;
    // Takes a plain int because a report may combine several bits.
    void setSmartRobotState(int state);
    SmartRobotTimeliness smartRobotTimeliness() const;
    void setSmartRobotTimeliness(int timeliness);
    SmartFleetType smartFleetType() const;
    void setSmartFleetType(int fleetType);
    QVariant carrotPoint() const;
    bool redLamp() const;
    bool yellowLamp() const;
    bool greenLamp() const;
    double costMapRadius() const;
    void setCostMapRadius(double radius);
    QString jobErrorMessage() const;
    void setJobErrorMessage(const QString& message);
    QString jobStateMessage() const;
    void setJobStateMessage(const QString& message);
    bool centerViewOnRobot() const;
    void setCenterViewOnRobot(bool center);
    // Not a property: call it again after image0Changed. It returns a null image until the first
    // picture arrives.
    QImage image0() const;
    QImage costMap() const;

    // This overload is the one that QML calls directly; the overload taking a Pose serves the pose
    // property.
    Q_INVOKABLE void setPose(double x, double y, double phi);
    Q_INVOKABLE void setVelocity(float vx, float vy, float omega);
    Q_INVOKABLE void stop();
    Q_INVOKABLE void poweroff();
    Q_INVOKABLE QVariantList navigationPlan() const;
    // The returned Person objects stay owned by the robot and live until the next tracker message.
    Q_INVOKABLE QVariantList smartPersonTrackerData() const;
    Q_INVOKABLE void getLogList();
    Q_INVOKABLE void downloadLog(QString type, QString logName);
    Q_INVOKABLE void stopLogAction();

public slots:
    // The parameter list has to match the link's signal although only x, y and phi are used.
    void setApi2Pose(double x, double y, double phi, double errx, double erry, double errphi, uint sequence);
    void setPowerManagementReadings(float battery_voltage, float system_current, bool ext_power, int num_chargers,
                                    QString batteryType, bool batteryLow, int batteryLowShutdownCounter);
    void setScanPoints(QVariantList scanPoints, QVariantList intensities);
    void setImage0(QImage image);
    void setSmartDockingVis(QByteArray data);
    void setNavigationPlan(NavigationPlan data);
    void setCarrotPoint(QPointF point);
    void setCostMap(QImage image, QVariantMap parameters);
    // The lamp setters serve both the link's reports and property writes. A write changes this
    // model alone; no command goes to the robot.
    void setRedLamp(bool on);
    void setYellowLamp(bool on);
    void setGreenLamp(bool on);
    void setSmartPersonTrackerData(QByteArray jsonData, QByteArray payloadData);

signals:
    void batteryVoltageChanged(double voltage);
    void idChanged(int id);
    void hasUIElementChanged(bool hasUIElement);
    void addressChanged(QString address);
    void poseChanged();
    void scanEnabledChanged(bool enabled);
    void showImage0Changed(bool showImage0);
    void costMapEnabledChanged();
    void kioskModeChanged();
    void smartRobotStateChanged(int smartRobotState);
    void smartRobotTimelinessChanged(int smartRobotTimeliness);
    void smartFleetTypeChanged(int smartFleetType);
    void carrotPointChanged();
    void redLampChanged();
    void yellowLampChanged();
    void greenLampChanged();
    void costMapRadiusChanged();
    void jobErrorMessageChanged();
    void jobStateMessageChanged();
    void centerViewOnRobotChanged();
    // Both lists come from one scan. The intensities can be shorter than the points, so check the
    // size before indexing.
    void scanPointsChanged(QVariantList scanPoints, QVariantList intensities);
    void image0Changed();
    void navigationPlanChanged();
    // The offsets and the resolution belong to the image that costMap() returns at this moment and
    // cannot be queried later.
    void costMapChanged(double offsetx, double offsety, double resolution);
    void smartPersonTrackerDataChanged();
    void logListChanged(QVariantList logList);
    void downloadLogStatusChanged(QVariantMap status);
    // Emitted from the destructor: drop pointers to the robot here and start no new work with it.
    void removed();

private:
    void clearPersons();
    /// The link's log service, null (with a debug line) while the link is not made yet.
    KorvellaSmartLog* linkLog() const;

    double m_batteryVoltage = 0;
    // Set once by the constructor; no setter exists.
    int m_id;
    bool m_hasUIElement = false;
    // Held by value and declared before the link, so it is already built when the constructor
    // creates the link.
    Pose m_pose;
    // Starts as Busy, so a robot does not count as idle before its first report. A first report of
    // plain Busy then emits no signal.
    int m_smartRobotState = SmartRobotState_Busy;
    int m_smartRobotTimeliness = SmartRobotTimeliness_Neutral;
    int m_smartFleetType = SmartFleetType_Slave;
    QImage m_image0;
    NavigationPlan m_navigationPlan;
    QPointF m_carrotPoint;
    int m_kioskMode = KioskModeType_None;
    QImage m_costMap;
    // Created in the constructor and never replaced, so it is used without null checks. The
    // devices inside it may still be missing.
    RobotCom* m_link;
    bool m_redLamp = false;
    bool m_yellowLamp = false;
    bool m_greenLamp = false;
    double m_costMapRadius = 2.0;
    QString m_jobErrorMessage;
    QString m_jobStateMessage;
    // Owned objects without a QObject parent; clearPersons() is the one place that deletes them.
    QList<Person*> persons;
    bool m_centerViewOnRobot = false;
};

// Each call also prints the number and the text as a debug line.
QString smartRobotStateToString(Robot::SmartRobotState state);
