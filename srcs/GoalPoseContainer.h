#pragma once

#include "GoalPose.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QMap>
#include <QObject>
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

    int count() const { return m_goalPoses.size(); }

    Q_INVOKABLE GoalPose* findGoalPose(int id) const;
    Q_INVOKABLE QVariantList goalPoses() const;
    Q_INVOKABLE void removeGoalPose(int id);
    Q_INVOKABLE void addNewGoalPose(double x, double y);
    Q_INVOKABLE void rejectChanges();
    Q_INVOKABLE void acceptChanges();
    Q_INVOKABLE QVariant findGoalPoseAt(double x, double y) const;

    void load(const QByteArray& data);
    bool isEqual(const QMap<int, GoalPose*>& other) const;
    int findFirstFreeId() const;
    void addGoalPose(GoalPose* goalPose);

signals:
    void countChanged(int count);
    void poseRemoved(int id);

private:
    void emitCountChanged();
    QString replacePositionsCommand() const;
    QMap<int, GoalPose*> parse(const QJsonDocument& document) const;

    QMap<int, GoalPose*> m_goalPoses;
    QByteArray m_document;
    // While a document is applied its additions and removals raise one count change at the end, not one each:
    // the map walks the whole container on every count change.
    bool m_applyingDocument = false;
    // Set by a reject so that the next load applies the remembered document even though its bytes are known.
    bool m_reapplyDocument = false;
};
