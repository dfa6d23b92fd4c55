#pragma once

#include <QByteArray>
#include <QMap>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>

namespace tivtest {

/// The hall layout of the simulated fleet: path network, goal poses and stations, the documents that carry them
/// and the edits that the console sends back.
class SimLayout
{
public:
    struct GoalPose
    {
        double x = 0;
        double y = 0;
        double phi = 0;
        QString kind; ///< as the commands spell it: "pose", "parking" or "charging"
    };

    struct Station
    {
        double x = 0;
        double y = 0;
        double phi = 0;
        int numBelts = 1;
        QString stationType;
        QString dockingType;
        int approachLocation = -1;
    };

    /// A rectangular loop of four two-way paths around the hall's middle, a goal pose at each corner and a station.
    SimLayout();

    QVector<QVector<QPointF>> paths() const { return m_paths; }
    QMap<int, GoalPose> goalPoses() const { return m_goalPoses; }
    QMap<int, Station> stations() const { return m_stations; }

    QByteArray pathNetworkDocument() const { return m_pathNetworkDocument; }
    QByteArray pathLayoutDocument() const;
    QByteArray goalPosesDocument() const;
    QByteArray stationsDocument() const;

    /// Takes an edited path-network document as the network; false (and no change) when it holds no readable path.
    bool applyPathNetwork(const QByteArray &document);
    /// "ReplacePositions ..." and "ReplaceStations ...": false (and no change) when the text does not read.
    bool applyReplacePositions(const QString &command);
    bool applyReplaceStations(const QString &command);

private:
    static QVector<QVector<QPointF>> readPaths(const QByteArray &document);

    QVector<QVector<QPointF>> m_paths;
    QByteArray m_pathNetworkDocument;
    QMap<int, GoalPose> m_goalPoses;
    QMap<int, Station> m_stations;
};

} // namespace tivtest
