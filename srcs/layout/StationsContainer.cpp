#include "StationsContainer.h"

#include "DebugLines.h"
#include "GoalPoseContainer.h"
#include "LayoutObjectSet.h"
#include "PeerJson.h"
#include "Utils.h"

#include <QDebug>

#include <algorithm>

StationsContainer* StationsContainer::_impl = nullptr;

struct StationsContainer::Kind : LayoutKind<StationsContainer, Station, StationsContainer::Entry>
{
    static constexpr LayoutNames names{"StationsContainer", "smartstations", "ReplaceStations"};

    static void read(const QJsonObject& element, Entry& entry)
    {
        entry.stationType = Station::stationTypeFromWord(PeerJson::text(element, QStringLiteral("stationType")));
        // As a new station takes them: any count, then one belt for a small station.
        entry.numBelts = entry.stationType == Station::StationType_SMALL_BXS
            ? 1
            : PeerJson::integer(element, QStringLiteral("numBelts"));
        entry.dockingType = Station::dockingTypeFromWord(PeerJson::text(element, QStringLiteral("dockingType")));
        entry.dockingPoseId = PeerJson::integer(element, QStringLiteral("approachLocation"));
    }

    static bool matches(const Station& station, const Entry& entry)
    {
        return station.numBelts() == entry.numBelts && station.stationType() == entry.stationType
            && station.dockingType() == entry.dockingType && station.dockingPoseId() == entry.dockingPoseId;
    }

    static void update(Station& station, const Entry& entry)
    {
        station.setPose(entry.x, entry.y, entry.phi);
        // The type first: a small station ignores its belt count, a belt station takes it.
        station.setStationType(entry.stationType);
        station.setNumBelts(entry.numBelts);
        station.setDockingType(entry.dockingType);
        if (station.dockingPoseId() != entry.dockingPoseId)
            station.setDockingPoseId(entry.dockingPoseId);
    }

    /// A new station with the entry's fields, set as a new station takes them.
    static Station* create(const Entry& entry)
    {
        auto* station = new Station(entry.id);
        station->setPose(entry.x, entry.y, entry.phi);
        station->setNumBelts(entry.numBelts);
        station->setStationType(entry.stationType);
        station->setDockingType(entry.dockingType);
        station->setDockingPoseId(entry.dockingPoseId);
        return station;
    }

    static void addFromDocument(StationsContainer& container, Station* station) { container.addStation(station); }

    static QString commandLine(const Station& station)
    {
        const Pose* pose = station.pose();
        return QString::asprintf("Station %d %g %g %g %d ", station.id(), pose->x(), pose->y(), pose->phi(),
                                 station.numBelts())
            + Station::wordOfStationType(station.stationType()) + QLatin1Char(' ')
            + Station::wordOfDockingType(station.dockingType()) + QLatin1Char(' ')
            + QString::number(station.dockingPoseId());
    }

    static void inserted(StationsContainer& container, Station* station)
    {
        container.m_dockingIndexStale = true;
        QObject::connect(station, &Station::dockingPoseIdChanged, &container, [&container] {
            if (!container.m_clearingDockingPoses)
                container.m_dockingIndexStale = true;
        });
    }

    /// The docking index may still name the id; a station added later under it marks the index stale.
    static void removed(StationsContainer&, int) {}
};

StationsContainer::StationsContainer(QObject* parent)
    : QObject(parent)
    , m_stations(std::make_unique<LayoutObjectSet<Kind>>(*this))
{
    if (!_impl)
        _impl = this;
    if (GoalPoseContainer::_impl)
        connect(GoalPoseContainer::_impl, &GoalPoseContainer::poseRemoved, this, &StationsContainer::on_poseRemoved);
    else
        qDebug() << "StationsContainer::StationsContainer no goal-pose container to follow";
}

StationsContainer::~StationsContainer()
{
    qDebug() << "StationsContainer::~StationsContainer()";
    // While the container is whole and still the process-wide instance, for what hears of them going.
    m_stations->deleteAll();
    if (_impl == this)
        _impl = nullptr;
}

int StationsContainer::count() const
{
    return m_stations->count();
}

Station* StationsContainer::findStation(int id) const
{
    return m_stations->find(id);
}

QList<Station*> StationsContainer::allStations() const
{
    return m_stations->objects().values();
}

QVariantList StationsContainer::stations() const
{
    return m_stations->variants();
}

void StationsContainer::removeStation(int id)
{
    m_stations->remove(id);
}

void StationsContainer::addNewStation(double x, double y)
{
    auto* station = new Station(findFirstFreeId());
    station->setPose(x, y, 0);
    m_stations->add(station);
}

void StationsContainer::rebuildDockingIndex()
{
    m_stationsByDockingPose.clear();
    // Kept at this size: a document that removes thousands of goal poses takes their ids out one by one, and a
    // shrinking hash would rehash again and again.
    m_stationsByDockingPose.reserve(m_stations->count());
    for (const Station* station : m_stations->objects()) {
        if (station->dockingPoseId() != -1)
            m_stationsByDockingPose[station->dockingPoseId()] << station->id();
    }
    m_dockingIndexStale = false;
}

void StationsContainer::rejectChanges()
{
    m_stations->reject();
}

void StationsContainer::acceptChanges()
{
    m_stations->accept();
}

QVariant StationsContainer::findStationAt(double x, double y) const
{
    for (Station* station : m_stations->objects()) {
        if (Utils::distance(station->pose()->x(), station->pose()->y(), x, y) < Utils::stationSearchRadius)
            return QVariant::fromValue(station);
    }
    return QVariant();
}

void StationsContainer::load(const QByteArray& data)
{
    m_stations->load(data);
}

bool StationsContainer::isEqual(const QMap<int, Entry>& other) const
{
    return m_stations->isEqual(other);
}

int StationsContainer::findFirstFreeId() const
{
    return m_stations->findFirstFreeId();
}

void StationsContainer::addStation(Station* station)
{
    qCDebug(debugLines) << "StationsContainer::addStation " << station->id();
    m_stations->add(station);
}

void StationsContainer::on_poseRemoved(int id)
{
    // A goal-pose document that removes many goal poses asks once per goal pose: the index answers each in the
    // time of the stations docked there, and stays valid across the writes made here, which leave the stations
    // docked nowhere and so out of the index.
    if (m_dockingIndexStale)
        rebuildDockingIndex();
    QVector<int> docked = m_stationsByDockingPose.take(id);
    std::sort(docked.begin(), docked.end());
    m_clearingDockingPoses = true;
    for (int stationId : qAsConst(docked)) {
        if (Station* station = m_stations->find(stationId))
            station->setDockingPoseId(-1);
    }
    m_clearingDockingPoses = false;
}
