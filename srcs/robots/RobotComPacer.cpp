#include "RobotComPacer.h"

#include "RobotCom.h"
#include "RobotItemsGarbage.h"

#include <QCoreApplication>

namespace {
// Work per turn: enough for a few links, short against a frame.
constexpr qint64 sliceMs = 8;
} // namespace

QPointer<RobotComPacer>& RobotComPacer::pacer()
{
    static QPointer<RobotComPacer> pacer;
    return pacer;
}

// While the application object is still whole: a link's thread may be in a call that only its own time-out ends,
// and no thread gets its events any more once the application object is being destroyed.
void RobotComPacer::deleteInstance()
{
    delete pacer();
}

RobotComPacer& RobotComPacer::instance()
{
    if (!pacer()) {
        pacer() = new RobotComPacer(QCoreApplication::instance());
        qAddPostRoutine(deleteInstance);
    }
    return *pacer();
}

RobotComPacer::RobotComPacer(QObject* parent)
    : QObject(parent)
{
    m_turn.setInterval(0);
    connect(&m_turn, &QTimer::timeout, this, &RobotComPacer::runSlice);
}

RobotComPacer::~RobotComPacer()
{
    qDeleteAll(m_toDelete);
}

void RobotComPacer::make(RobotCom* link)
{
    m_toMake.append(link);
    m_turn.start();
}

void RobotComPacer::retire(RobotCom* link)
{
    m_garbageToCollect = true;
    m_turn.start();
    // A link not made yet holds no connection; it leaves the queue of links to make as it goes.
    if (!link->isMade()) {
        delete link;
        return;
    }
    link->stop();
    link->setParent(nullptr);
    link->disconnect();
    m_toDelete.append(link);
}

void RobotComPacer::runSlice()
{
    QElapsedTimer slice;
    slice.start();
    // Removed links first: their threads and memory go before new ones come.
    while (!m_toDelete.isEmpty() && slice.elapsed() < sliceMs)
        delete m_toDelete.takeFirst();
    if (m_toDelete.isEmpty() && m_garbageToCollect) {
        m_garbageToCollect = false;
        // What the removed robots, their items and their links' threads freed stays with the allocator, partly
        // pinned by the items' script objects; collect those and hand it back.
        RobotItemsGarbage::collectSoon();
    }
    while (!m_toMake.isEmpty() && slice.elapsed() < sliceMs) {
        if (RobotCom* link = m_toMake.takeFirst())
            link->makeLink();
    }
    if (m_toMake.isEmpty() && m_toDelete.isEmpty())
        m_turn.stop();
}
