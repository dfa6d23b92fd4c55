/*
 * The base constructor records type code and creation time, so each subclass passes only its type
 * and keeps its own data.
 */
#include "tiv_korvella_api2_comevent_Event.h"

namespace tiv {
namespace korvella {
namespace api2 {
namespace comevent {

// Local time of day without a date, so values restart at midnight.
Event::Event(Type type)
    : _type(type)
    , _time(QTime::currentTime())
{
}

Event::~Event() = default;

ConnectedEvent::ConnectedEvent()
    : Event(Connected)
{
}

DisconnectedEvent::DisconnectedEvent()
    : Event(Disconnected)
{
}

ErrorEvent::ErrorEvent(const QString& message)
    : Event(Error)
    , _message(message)
{
}

LogEvent::LogEvent(const QString& message, qint32 level)
    : Event(Log)
    , _message(message)
    , _level(level)
{
}

} // namespace comevent
} // namespace api2
} // namespace korvella
} // namespace tiv
