#pragma once

#include "LayoutEntry.h"
#include "Station.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QVariant>
#include <QVector>

#include <memory>

template <typename Kind>
class LayoutObjectSet;

/// Every station of the hall layout by id: filled from the fleet server's documents, edited in place, accepted
/// to or rejected against the fleet server.
class StationsContainer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    /// The first container made becomes the process-wide instance; it follows the goal poses of
    /// GoalPoseContainer::_impl, which must exist before it.
    explicit StationsContainer(QObject* parent = nullptr);
    ~StationsContainer() override;

    static StationsContainer* _impl;

    /// One station as a document gives it.
    struct Entry : LayoutEntry
    {
        int numBelts = 1;
        Station::StationType stationType = Station::StationType_CS_BXS;
        Station::DockingType dockingType = Station::DockingType_Laser;
        int dockingPoseId = -1;
    };

    int count() const;

    Q_INVOKABLE Station* findStation(int id) const;
    /// Every station, ascending id.
    QList<Station*> allStations() const;
    Q_INVOKABLE QVariantList stations() const;
    Q_INVOKABLE void removeStation(int id);
    Q_INVOKABLE void addNewStation(double x, double y);
    Q_INVOKABLE void rejectChanges();
    Q_INVOKABLE void acceptChanges();
    Q_INVOKABLE QVariant findStationAt(double x, double y) const;

    void load(const QByteArray& data);
    bool isEqual(const QMap<int, Entry>& other) const;
    int findFirstFreeId() const;
    void addStation(Station* station);

signals:
    void countChanged(int count);

private slots:
    void on_poseRemoved(int id);

private:
    /// What is particular to stations in the shared document handling.
    struct Kind;

    void rebuildDockingIndex();

    // Through a pointer, so that the kind and its steps stand in the source file alone.
    std::unique_ptr<LayoutObjectSet<Kind>> m_stations;
    // The ids of the stations docking at each goal pose (not those docking nowhere), built when a goal pose is removed after any station
    // changed its docking goal pose.
    QHash<int, QVector<int>> m_stationsByDockingPose;
    bool m_dockingIndexStale = true;
    bool m_clearingDockingPoses = false;
};
