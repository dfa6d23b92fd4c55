#pragma once

#include "LayoutEntryWatcher.h"
#include "Pose.h"

#include <QObject>

/// A docking place in the hall: pose, station type, belts, how a robot docks and the goal pose it comes from.
class Station : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int id READ id CONSTANT)
    Q_PROPERTY(Pose* pose READ pose WRITE setPose NOTIFY poseChanged)
    Q_PROPERTY(int numBelts READ numBelts WRITE setNumBelts NOTIFY numBeltsChanged)
    Q_PROPERTY(StationType stationType READ stationType WRITE setStationType NOTIFY stationTypeChanged)
    Q_PROPERTY(DockingType dockingType READ dockingType WRITE setDockingType NOTIFY dockingTypeChanged)
    Q_PROPERTY(int dockingPoseId READ dockingPoseId WRITE setDockingPoseId NOTIFY dockingPoseIdChanged)
public:
    enum StationType {
        StationType_SMALL_BXS = 0,
        StationType_CS_BXS = 1,
        StationType_Manual = 2,
        StationType_Unknown = 3
    };
    Q_ENUM(StationType)
    enum DockingType { DockingType_Laser = 0, DockingType_Laser_IR = 1, DockingType_Vision = 2, DockingType_Unkown = 3 };
    Q_ENUM(DockingType)

    /// Created as a child of the stations container, so that it goes with it.
    explicit Station(int id);
    ~Station() override;

    int id() const { return m_id; }
    Pose* pose() { return &m_pose; }
    const Pose* pose() const { return &m_pose; }
    void setPose(Pose* pose);
    int numBelts() const { return m_numBelts; }
    void setNumBelts(int numBelts);
    StationType stationType() const { return m_stationType; }
    void setStationType(StationType stationType);
    DockingType dockingType() const { return m_dockingType; }
    void setDockingType(DockingType dockingType);
    int dockingPoseId() const { return m_dockingPoseId; }
    void setDockingPoseId(int dockingPoseId);

    Q_INVOKABLE void setPose(double x, double y, double phi);
    /// The one watcher told of the station's changes and its end, besides the signals; null for none.
    void setWatcher(LayoutEntryWatcher* watcher) { m_watcher = watcher; }

    // The words of the stations document and of the accept command.
    static StationType stationTypeFromWord(const QString& word);
    static QString wordOfStationType(StationType type);
    static DockingType dockingTypeFromWord(const QString& word);
    static QString wordOfDockingType(DockingType type);

signals:
    void poseChanged();
    void removed();
    void numBeltsChanged();
    void stationTypeChanged();
    void dockingTypeChanged();
    void dockingPoseIdChanged();

private:
    void tell(LayoutEntryWatcher::Change change);

    const int m_id;
    Pose m_pose;
    int m_numBelts = 1;
    StationType m_stationType = StationType_CS_BXS;
    DockingType m_dockingType = DockingType_Laser;
    int m_dockingPoseId = -1;
    LayoutEntryWatcher* m_watcher = nullptr;
};
