#pragma once

#include "GoalPose.h"
#include "LayoutEntry.h"
#include "PointGrid.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QPolygonF>
#include <QVariant>

#include <memory>

template <typename Kind>
class LayoutObjectSet;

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
    struct Entry : LayoutEntry
    {
        GoalPose::GoalPoseType type = GoalPose::GoalPoseType_Normal;
    };

    int count() const;

    Q_INVOKABLE GoalPose* findGoalPose(int id) const;
    /// Every goal pose, ascending id.
    QList<GoalPose*> allGoalPoses() const;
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
    /// What is particular to goal poses in the shared document handling.
    struct Kind;

    /// The grid of the goal poses' positions now, made again after any goal pose moved, came or went.
    const PointGrid& grid() const;

    // Through a pointer, so that the kind and its steps stand in the source file alone.
    std::unique_ptr<LayoutObjectSet<Kind>> m_goalPoses;
    // Position look-ups come in bursts over an unchanged set (a written document asks once per path node).
    mutable PointGrid m_grid;
    mutable QVector<GoalPose*> m_gridGoalPoses;
    mutable bool m_gridStale = true;
};
