#pragma once

#include <QObject>
#include <QTimer>

/// Hands memory back to the system after large parts of the hall were dropped: thousands of small objects freed
/// between ones that stay leave holes that the allocator keeps for good unless asked to return them. Asked for by
/// whatever freed much; done once things have been quiet for a moment, on a thread of its own, so that a flood
/// of documents pays nothing and the window never waits for it.
class FreedMemory : public QObject
{
    Q_OBJECT
public:
    /// Made on first use as a child of the application.
    static FreedMemory& instance();

    /// Returns the freed memory once nothing more was asked for a moment.
    static void returnSoon();

signals:
    /// The memory freed until the return began went back to the system.
    void returned();

private:
    explicit FreedMemory(QObject* parent);
    void returnNow();

    QTimer m_quiet;
    bool m_returning = false;
    bool m_askedMeanwhile = false;
};
