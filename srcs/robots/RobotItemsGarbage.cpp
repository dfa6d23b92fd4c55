#include "RobotItemsGarbage.h"

#include "FreedMemory.h"
#include "RobotContainer.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlEngine>

namespace {
// Long enough for the deferred deletes of the removed robots' items, short against an operator's look.
constexpr int quietMs = 200;
} // namespace

RobotItemsGarbage& RobotItemsGarbage::instance()
{
    static QPointer<RobotItemsGarbage> garbage;
    if (!garbage)
        garbage = new RobotItemsGarbage(QCoreApplication::instance());
    return *garbage;
}

void RobotItemsGarbage::collectSoon()
{
    instance().m_quiet.start();
}

RobotItemsGarbage::RobotItemsGarbage(QObject* parent)
    : QObject(parent)
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(quietMs);
    connect(&m_quiet, &QTimer::timeout, this, &RobotItemsGarbage::collectNow);
}

void RobotItemsGarbage::collectNow()
{
    // The robot list is a singleton of the engine that shows the robots; without a window there is none.
    if (QQmlEngine* engine = RobotContainer::_impl ? qmlEngine(RobotContainer::_impl) : nullptr)
        engine->collectGarbage();
    FreedMemory::returnSoon();
    emit collected();
}
