/*
 * Keeps a station's data and reports real changes in two ways: by signal to whoever is connected,
 * and through tell() to the single watcher, with the kind of change. Setters return early on an
 * equal value, so neither hears of it. Pose changes take a detour, coming back from the member
 * m_pose through its poseChanged signal.
 */
#include "Station.h"

#include "DebugLines.h"
#include "StationsContainer.h"

#include <QDebug>

#include <utility>

namespace {

// One table per enumeration: the word read and written for each value; the last value stands for any other word.
const char* const stationTypeWords[] = {"SMALL-BXS", "CS-BXS", "MANUAL-STATION", "unkown"};
// The order must follow the enumeration, whose values index the table.
const char* const dockingTypeWords[] = {"LASER", "LASER-IR", "VISION", "unkown"};

// Gives the word's index, or `known` if none of the first `known` words matches: "VISION" gives 2,
// any word outside the table 3.
int indexOfWord(const char* const* words, int known, const QString& word)
{
    for (int i = 0; i < known; ++i) {
        if (word == QLatin1String(words[i]))
            return i;
    }
    return known;
}

} // namespace

Station::Station(int id)
    : QObject(StationsContainer::_impl)
    , m_id(id)
    , m_pose(this)
{
    // Pose emits poseChanged only from Pose::setPose(), so setting x, y or phi singly on the pose
    // does not reach the watcher.
    connect(&m_pose, &Pose::poseChanged, this, [this] {
        emit poseChanged();
        tell(LayoutEntryWatcher::Change::Pose);
    });
}

Station::~Station()
{
    emit removed();
    // The pointer is cleared before the call, so that nothing done in entryGone() can make tell()
    // reach the watcher again.
    if (LayoutEntryWatcher* watcher = std::exchange(m_watcher, nullptr))
        watcher->entryGone();
}

void Station::tell(LayoutEntryWatcher::Change change)
{
    if (m_watcher)
        m_watcher->entryChanged(change);
}

void Station::setPose(Pose* pose)
{
    // Copies the values; the station keeps its own Pose object, and null changes nothing.
    if (pose)
        m_pose.setPose(pose->x(), pose->y(), pose->phi());
}

void Station::setPose(double x, double y, double phi)
{
    m_pose.setPose(x, y, phi);
}

void Station::setNumBelts(int numBelts)
{
    // A SMALL-BXS station stays at the one belt that setStationType() gave it.
    if (m_stationType == StationType_SMALL_BXS || numBelts == m_numBelts)
        return;
    m_numBelts = numBelts;
    emit numBeltsChanged();
    tell(LayoutEntryWatcher::Change::Look);
}

void Station::setStationType(StationType stationType)
{
    if (stationType == m_stationType)
        return;
    // A CS-BXS station with 3 belts drops to 1 here, and listeners to numBeltsChanged still read
    // the old type. Changing back does not restore the 3.
    if (stationType == StationType_SMALL_BXS && m_numBelts != 1) {
        m_numBelts = 1;
        emit numBeltsChanged();
        tell(LayoutEntryWatcher::Change::Look);
    }
    m_stationType = stationType;
    emit stationTypeChanged();
    tell(LayoutEntryWatcher::Change::Look);
}

void Station::setDockingType(DockingType dockingType)
{
    if (dockingType == m_dockingType)
        return;
    m_dockingType = dockingType;
    // Unlike the other setters, this one tells the watcher nothing; only the signal reports it.
    emit dockingTypeChanged();
}

void Station::setDockingPoseId(int dockingPoseId)
{
    qCDebug(debugLines).nospace() << "Station " << m_id << " setDockingPoseId " << dockingPoseId;
    if (dockingPoseId == m_dockingPoseId)
        return;
    m_dockingPoseId = dockingPoseId;
    emit dockingPoseIdChanged();
    tell(LayoutEntryWatcher::Change::DockingPose);
}

Station::StationType Station::stationTypeFromWord(const QString& word)
{
    return static_cast<StationType>(indexOfWord(stationTypeWords, StationType_Unknown, word));
}

QString Station::wordOfStationType(StationType type)
{
    // The clamp keeps a number cast to the type from reading outside the table: 7 gives the last
    // word, -1 the first.
    return QLatin1String(stationTypeWords[qBound(0, int(type), int(StationType_Unknown))]);
}

Station::DockingType Station::dockingTypeFromWord(const QString& word)
{
    return static_cast<DockingType>(indexOfWord(dockingTypeWords, DockingType_Unkown, word));
}

QString Station::wordOfDockingType(DockingType type)
{
    return QLatin1String(dockingTypeWords[qBound(0, int(type), int(DockingType_Unkown))]);
}
