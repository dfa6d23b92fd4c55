#pragma once

#include "Station.h"

#include <QByteArray>
#include <QHash>
#include <QJsonDocument>
#include <QMap>
#include <QObject>
#include <QVariant>
#include <QVector>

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
    struct Entry
    {
        int id = 0;
        double x = 0;
        double y = 0;
        double phi = 0;
        int numBelts = 1;
        Station::StationType stationType = Station::StationType_CS_BXS;
        Station::DockingType dockingType = Station::DockingType_Laser;
        int dockingPoseId = -1;
    };

    int count() const { return m_stations.size(); }

    Q_INVOKABLE Station* findStation(int id) const;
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
    void emitCountChanged();
    QString replaceStationsCommand() const;
    static QMap<int, Entry> parse(const QJsonDocument& document);
    /// Gives `station` every field of the entry.
    static void update(Station* station, const Entry& entry);
    /// A new station with the entry's fields, set as a new station takes them.
    static Station* create(const Entry& entry);
    /// Files the station under its id.
    void insert(Station* station);
    void rebuildDockingIndex();

    QMap<int, Station*> m_stations;
    QByteArray m_document;
    // While a document is applied its additions and removals raise one count change at the end, not one each:
    // the map walks the whole container on every count change.
    bool m_applyingDocument = false;
    // Set by a reject so that the next load applies the remembered document even though its bytes are known.
    bool m_reapplyDocument = false;
    // The ids of the stations docking at each goal pose, built when a goal pose is removed after any station
    // changed its docking goal pose.
    QHash<int, QVector<int>> m_stationsByDockingPose;
    bool m_dockingIndexStale = true;
    bool m_clearingDockingPoses = false;
};
