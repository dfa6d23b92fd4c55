/*
 * Declares an owning map from id to robot that QML can read through the invokable methods.
 */
#pragma once

#include <QImage>
#include <QMap>
#include <QObject>
#include <QVariantList>

class Robot;

/// The fleet's robots in ascending id.
class RobotContainer : public QObject
{
    Q_OBJECT
public:
    explicit RobotContainer(QObject* parent = nullptr);
    ~RobotContainer() override;

    static RobotContainer* _impl;

    Q_INVOKABLE QVariantList robots() const;
    // Null if no robot is held under the id.
    Q_INVOKABLE Robot* findRobot(int id) const;
    void addRobot(Robot* robot);
    void removeRobot(int id);
    QImage costMap(int robotId) const;

private:
    QMap<int, Robot*> m_robots;
};
