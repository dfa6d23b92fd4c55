#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class RobotCom;

/// Makes and removes the robots' links a slice per event-loop turn: each link starts a connection with threads
/// of its own, so a table of a thousand robots taken in at once would hold the window for seconds. A removed
/// link stops at once and is deleted on a later turn; once none is left, the removed robots' garbage is
/// collected and freed memory goes back to the system.
class RobotComPacer : public QObject
{
    Q_OBJECT
public:
    /// Made on first use as a child of the application; deleted with the links still waiting as the application
    /// object begins to go.
    static RobotComPacer& instance();
    ~RobotComPacer() override;

    /// The link is made on a later turn, unless it is deleted first.
    void make(RobotCom* link);
    /// Takes the link over, stopped and without receivers, and deletes it on a later turn.
    void retire(RobotCom* link);

private:
    static QPointer<RobotComPacer>& pacer();
    static void deleteInstance();
    explicit RobotComPacer(QObject* parent);
    void runSlice();

    QList<QPointer<RobotCom>> m_toMake;
    QList<RobotCom*> m_toDelete;
    bool m_garbageToCollect = false;
    QTimer m_turn;
};
