#pragma once

#include <QString>
#include <QTime>

namespace tiv {
namespace korvella {
namespace api2 {
namespace comevent {

/// A connection event that a worker thread queues for its connection until the next pump.
class Event
{
public:
    enum Type { Connected = 0, Disconnected = 1, Error = 2, Log = 5 };

    virtual ~Event();

    qint32 type() const { return _type; }
    /// Time of day at which the event was queued.
    QTime time() const { return _time; }

protected:
    explicit Event(Type type);

private:
    qint32 _type;
    QTime _time;
};

/// The connection came up.
class ConnectedEvent : public Event
{
public:
    ConnectedEvent();
};

/// The connection was closed or lost.
class DisconnectedEvent : public Event
{
public:
    DisconnectedEvent();
};

/// A socket error with its description.
class ErrorEvent : public Event
{
public:
    explicit ErrorEvent(const QString& message);
    QString message() const { return _message; }

private:
    QString _message;
};

/// One log line of the protocol client or the transport.
class LogEvent : public Event
{
public:
    LogEvent(const QString& message, qint32 level);
    QString message() const { return _message; }
    qint32 level() const { return _level; }

private:
    QString _message;
    qint32 _level;
};

} // namespace comevent
} // namespace api2
} // namespace korvella
} // namespace tiv
