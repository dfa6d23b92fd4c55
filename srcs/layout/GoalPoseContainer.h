#pragma once

#include "GoalPose.h"
#include "PointGrid.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QMap>
#include <QObject>
#include <QPolygonF>
#include <QVariant>

/// Every goal pose of the hall layout by id: filled from the fleet server's documents, edited in place,
/// accepted to or rejected against the fleet server.
class GoalPoseContainer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    /// The first container made becomes the process-wide instance.
    explicit GoalPoseContainer(QObject* parent = nullptr);
    ~GoalPoseContainer() override;

    static GoalPoseContainer* _impl;

    /// One goal pose as a document gives it.
    struct Entry
    {
        int id = 0;
        double x = 0;
        double y = 0;
        double phi = 0;
        GoalPose::GoalPoseType type = GoalPose::GoalPoseType_Normal;
    };

    int count() const { return m_goalPoses.size(); }

    Q_INVOKABLE GoalPose* findGoalPose(int id) const;
    Q_INVOKABLE QVariantList goalPoses() const;
    Q_INVOKABLE void removeGoalPose(int id);
    Q_INVOKABLE void addNewGoalPose(double x, double y);
    Q_INVOKABLE void rejectChanges();
    Q_INVOKABLE void acceptChanges();
    Q_INVOKABLE QVariant findGoalPoseAt(double x, double y) const;

    /// The goal poses whose positions lie inside the polygon by the odd-even rule, ascending id.
    QList<GoalPose*> goalPosesInside(const QPolygonF& polygon) const;

    void load(const QByteArray& data);
    bool isEqual(const QMap<int, Entry>& other) const;
    int findFirstFreeId() const;
    void addGoalPose(GoalPose* goalPose);

signals:
    void countChanged(int count);
    void poseRemoved(int id);

private:
    /// Files the goal pose under its id and follows its position.
    void insert(GoalPose* goalPose);
    /// The grid of the goal poses' positions now, made again after any goal pose moved, came or went.
    const PointGrid& grid() const;
    void emitCountChanged();
    QString replacePositionsCommand() const;
    static QMap<int, Entry> parse(const QJsonDocument& document);

    QMap<int, GoalPose*> m_goalPoses;
    QByteArray m_document;
    // While a document is applied its additions and removals raise one count change at the end, not one each:
    // the map walks the whole container on every count change.
    bool m_applyingDocument = false;
    // Set by a reject so that the next load applies the remembered document even though its bytes are known.
    bool m_reapplyDocument = false;
    // Position look-ups come in bursts over an unchanged set (a written document asks once per path node).
    mutable PointGrid m_grid;
    mutable QVector<GoalPose*> m_gridGoalPoses;
    mutable bool m_gridStale = true;
};
