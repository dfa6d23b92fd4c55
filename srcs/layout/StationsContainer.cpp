#include "StationsContainer.h"

#include "GoalPoseContainer.h"
#include "MyPlant4.h"
#include "PeerJson.h"
#include "Utils.h"

#include <QDebug>
#include <QJsonParseError>

#include <algorithm>

StationsContainer* StationsContainer::_impl = nullptr;

StationsContainer::StationsContainer(QObject* parent)
    : QObject(parent)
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
    const QMap<int, Station*> stations = m_stations;
    m_stations.clear();
    qDeleteAll(stations);
    if (_impl == this)
        _impl = nullptr;
}

Station* StationsContainer::findStation(int id) const
{
    return m_stations.value(id, nullptr);
}

QVariantList StationsContainer::stations() const
{
    QVariantList list;
    for (Station* station : m_stations)
        list << QVariant::fromValue(station);
    return list;
}

void StationsContainer::removeStation(int id)
{
    // The index may still name the id; a station added later under it marks the index stale.
    delete m_stations.take(id);
    emitCountChanged();
}

void StationsContainer::addNewStation(double x, double y)
{
    auto* station = new Station(findFirstFreeId());
    station->setPose(x, y, 0);
    insert(station);
    emitCountChanged();
}

void StationsContainer::insert(Station* station)
{
    m_stations.insert(station->id(), station);
    m_dockingIndexStale = true;
    connect(station, &Station::dockingPoseIdChanged, this, [this] {
        if (!m_clearingDockingPoses)
            m_dockingIndexStale = true;
    });
}

void StationsContainer::rebuildDockingIndex()
{
    m_stationsByDockingPose.clear();
    for (const Station* station : qAsConst(m_stations))
        m_stationsByDockingPose[station->dockingPoseId()] << station->id();
    m_dockingIndexStale = false;
}

void StationsContainer::rejectChanges()
{
    m_reapplyDocument = true;
    load(QByteArray(m_document));
}

QString StationsContainer::replaceStationsCommand() const
{
    QStringList lines{QStringLiteral("ReplaceStations")};
    for (const Station* station : m_stations) {
        const Pose* pose = station->pose();
        lines << QString::asprintf("Station %d %g %g %g %d ", station->id(), pose->x(), pose->y(), pose->phi(),
                                   station->numBelts())
                     + Station::wordOfStationType(station->stationType()) + QLatin1Char(' ')
                     + Station::wordOfDockingType(station->dockingType()) + QLatin1Char(' ')
                     + QString::number(station->dockingPoseId());
    }
    qDebug() << lines;
    return lines.join(QLatin1Char(' '));
}

void StationsContainer::acceptChanges()
{
    const QByteArray command = replaceStationsCommand().toLatin1();
    if (!MyPlant4::_impl) {
        qDebug() << "StationsContainer::acceptChanges no fleet link, nothing sent";
        return;
    }
    MyPlant4::_impl->sendMessage(command.constData());
}

QVariant StationsContainer::findStationAt(double x, double y) const
{
    for (Station* station : m_stations) {
        if (Utils::distance(station->pose()->x(), station->pose()->y(), x, y) < Utils::stationSearchRadius)
            return QVariant::fromValue(station);
    }
    return QVariant();
}

QMap<int, StationsContainer::Entry> StationsContainer::parse(const QJsonDocument& document)
{
    // Plain values, not station objects: a document of thousands of stations that mostly stay would otherwise
    // make and delete as many objects each time it arrives.
    QMap<int, Entry> parsed;
    for (const QJsonObject& element :
         PeerJson::records(document.object(), QStringLiteral("DATA"), "StationsContainer::load")) {
        Entry entry;
        entry.id = PeerJson::integer(element, QStringLiteral("id"));
        entry.x = Pose::asStoredFromZero(PeerJson::number(element, QStringLiteral("x")));
        entry.y = Pose::asStoredFromZero(PeerJson::number(element, QStringLiteral("y")));
        entry.phi = Pose::asStoredFromZero(PeerJson::number(element, QStringLiteral("phi")));
        entry.stationType = Station::stationTypeFromWord(PeerJson::text(element, QStringLiteral("stationType")));
        // As a new station takes them: any count, then one belt for a small station.
        entry.numBelts = entry.stationType == Station::StationType_SMALL_BXS
            ? 1
            : PeerJson::integer(element, QStringLiteral("numBelts"));
        entry.dockingType = Station::dockingTypeFromWord(PeerJson::text(element, QStringLiteral("dockingType")));
        entry.dockingPoseId = PeerJson::integer(element, QStringLiteral("approachLocation"));
        parsed.insert(entry.id, entry);
    }
    return parsed;
}

void StationsContainer::update(Station* station, const Entry& entry)
{
    station->setPose(entry.x, entry.y, entry.phi);
    // The type first: a small station ignores its belt count, a belt station takes it.
    station->setStationType(entry.stationType);
    station->setNumBelts(entry.numBelts);
    station->setDockingType(entry.dockingType);
    if (station->dockingPoseId() != entry.dockingPoseId)
        station->setDockingPoseId(entry.dockingPoseId);
}

Station* StationsContainer::create(const Entry& entry)
{
    auto* station = new Station(entry.id);
    station->setPose(entry.x, entry.y, entry.phi);
    station->setNumBelts(entry.numBelts);
    station->setStationType(entry.stationType);
    station->setDockingType(entry.dockingType);
    station->setDockingPoseId(entry.dockingPoseId);
    return station;
}

void StationsContainer::load(const QByteArray& data)
{
    if (!m_reapplyDocument && data == m_document) {
        qDebug() << "StationsContainer::load - Received identical smartstations data - current data size:"
                 << m_document.size() << "  new data size:" << data.size();
        return;
    }
    m_reapplyDocument = false;
    m_document = data;

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError) {
        qDebug() << error.errorString();
        return;
    }
    const QMap<int, Entry> parsed = parse(document);
    if (isEqual(parsed)) {
        qDebug() << "StationsContainer::load - poses are identical to current poses";
        return;
    }

    const int countBefore = count();
    m_applyingDocument = true;
    QList<int> removedIds;
    for (Station* station : qAsConst(m_stations)) {
        const auto entry = parsed.constFind(station->id());
        if (entry != parsed.cend())
            update(station, *entry);
        else
            removedIds << station->id();
    }
    for (const Entry& entry : parsed) {
        if (!m_stations.contains(entry.id))
            addStation(create(entry));
    }
    for (int id : qAsConst(removedIds))
        removeStation(id);
    m_applyingDocument = false;
    if (!removedIds.isEmpty() || count() != countBefore)
        emit countChanged(count());
}

bool StationsContainer::isEqual(const QMap<int, Entry>& other) const
{
    if (other.size() != m_stations.size())
        return false;
    auto theirs = other.cbegin();
    for (auto mine = m_stations.cbegin(); mine != m_stations.cend(); ++mine, ++theirs) {
        const Station* a = mine.value();
        const Entry& b = theirs.value();
        if (mine.key() != theirs.key() || Pose::differs(a->pose()->x(), b.x) || Pose::differs(a->pose()->y(), b.y)
            || Pose::differs(a->pose()->phi(), b.phi) || a->numBelts() != b.numBelts
            || a->stationType() != b.stationType || a->dockingType() != b.dockingType
            || a->dockingPoseId() != b.dockingPoseId)
            return false;
    }
    return true;
}

int StationsContainer::findFirstFreeId() const
{
    int id = 1;
    while (m_stations.contains(id))
        ++id;
    return id;
}

void StationsContainer::addStation(Station* station)
{
    qDebug() << "StationsContainer::addStation " << station->id();
    insert(station);
    emitCountChanged();
}

void StationsContainer::on_poseRemoved(int id)
{
    // A goal-pose document that removes many goal poses asks once per goal pose: the index answers each in the
    // time of the stations docked there, and stays valid across the writes made here.
    if (m_dockingIndexStale)
        rebuildDockingIndex();
    QVector<int> docked = m_stationsByDockingPose.take(id);
    std::sort(docked.begin(), docked.end());
    m_clearingDockingPoses = true;
    for (int stationId : qAsConst(docked)) {
        if (Station* station = m_stations.value(stationId, nullptr))
            station->setDockingPoseId(-1);
    }
    m_clearingDockingPoses = false;
    m_stationsByDockingPose[-1] << docked;
}

void StationsContainer::emitCountChanged()
{
    if (!m_applyingDocument)
        emit countChanged(count());
}
