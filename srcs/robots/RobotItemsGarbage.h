#pragma once

#include <QObject>
#include <QTimer>

/// Clears what removed robots left in the script engine: their map items and list entries leave script objects
/// behind until the engine next collects its garbage, and those pin the memory around them, so that little of
/// what the robots freed could go back to the system. Asked for once the removed robots' links are gone; it
/// collects once things have been quiet for a moment and then has the freed memory handed back.
class RobotItemsGarbage : public QObject
{
    Q_OBJECT
public:
    /// Made on first use as a child of the application.
    static RobotItemsGarbage& instance();

    /// Collects once nothing more was asked for a moment.
    static void collectSoon();

signals:
    /// The engine that shows the robots collected its garbage and the return of the freed memory was asked for.
    void collected();

private:
    explicit RobotItemsGarbage(QObject* parent);
    void collectNow();

    QTimer m_quiet;
};
