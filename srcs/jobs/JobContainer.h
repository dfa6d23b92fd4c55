#pragma once

#include "IdRowIndex.h"
#include "Job.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QMap>

/// The fleet server's job list as a list model in ascending job id, brought in line with each new document
/// row by row, and the answers person following needs.
class JobContainer : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Roles {
        JobIdRole = Qt::UserRole + 1,
        RobotIdRole,
        JobTypeRole,
        JobErrorRole,
        JobStateRole,
        JobKeysRole,
        JobValuesRole
    };

    /// Random draws before uniqueJobId scans for a free id.
    static constexpr int uniqueIdDraws = 16;

    static JobContainer* _impl;

    JobContainer();
    ~JobContainer() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QHash<int, QByteArray> roleNames() const override;
    QVariant data(const QModelIndex& index, int role) const override;
    int count() const;

    void load(const QByteArray& data);
    QList<Job*> findJobs(QVariantMap query) const;
    Q_INVOKABLE int personTrackingEnabled(int robotId) const;
    int uniqueJobId() const;
    void addJob(Job* job);
    void removeJob(int id);
    bool isEqual(const QMap<int, Job*>& other) const;
    int rowFromId(int id) const;
    int rowWhenAddingId(int id) const;
    void rebuildId2RowMapping();

signals:
    void countChanged();

private slots:
    void on_jobChanged();

private:
    void clear();
    /// Enters the job at a row the caller knows, with the model's row signals; the row mapping is the caller's.
    void insertJob(int row, Job* job);
    static bool matches(const Job* job, const QVariantMap& query);

    QMap<int, Job*> jobs;
    IdRowIndex id2RowMapping;
    QByteArray lastJobListData;
};
