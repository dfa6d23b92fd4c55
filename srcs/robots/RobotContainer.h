#pragma once

#include "Robot.h"

#include <QAbstractListModel>
#include <QImage>
#include <QVector>

/// Every robot of the fleet as a list model, one row per robot in ascending id, with the view rules that
/// span robots (one robot centred at a time, kiosk mode for one robot).
class RobotContainer : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Roles { IdRole = Qt::UserRole + 1, AddressRole, PoseRole, StateRole, JobStateRole = Qt::UserRole + 6 };

    static RobotContainer* _impl;

    RobotContainer();
    ~RobotContainer() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QHash<int, QByteArray> roleNames() const override;
    QVariant data(const QModelIndex& index, int role) const override;
    int count() const;

    Q_INVOKABLE Robot* findRobot(int id) const;
    Q_INVOKABLE QVariantList robots() const;
    Q_INVOKABLE void setCostMapEnabled(int robotId, bool enable);
    Q_INVOKABLE void setKioskModeEnabled(int robotId, int mode);
    Q_INVOKABLE void disableKioskMode();

    void addRobot(Robot* robot);
    void removeRobot(int id);
    QImage costMap(int robotId) const;
    /// The robot's row; -1, with a warning, for an id the list does not hold.
    int rowFromId(int id) const;

signals:
    void countChanged();

private slots:
    void on_robotPoseChanged();
    void on_robotAddressChanged(QString address);
    void on_smartRobotStateChanged(int smartRobotState);
    void on_jobStateMessageChanged();
    void on_centerViewOnRobotChanged();

private:
    void announceRole(int role);
    /// countChanged once on the next turn, however many robots came or went in this one.
    void announceCount();
    static QString poseText(Robot* robot);
    /// The first row whose id is not below `id`: a search, so that a table of a thousand robots is taken in
    /// and given up in time linear in its size.
    QVector<Robot*>::const_iterator lowerBound(int id) const;

    /// The rows, in ascending id.
    QVector<Robot*> m_robots;
    bool m_countAnnounced = false;
};
