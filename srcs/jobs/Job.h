/*
 * Keeps the job in one variant map, the only data member, so no property has a member of its own.
 * Each property has its own change signal; the job list connects all six to one slot and turns
 * them into row updates.
 */
#pragma once

#include <QJsonObject>
#include <QObject>
#include <QVariantMap>

/// One job of the fleet server's job list: its whole record, with the fields the console reads derived from it.
class Job : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int jobId READ jobId NOTIFY jobIdChanged)
    Q_PROPERTY(int robotId READ robotId NOTIFY robotIdChanged)
    Q_PROPERTY(QString jobType READ jobType NOTIFY jobTypeChanged)
    Q_PROPERTY(QString jobError READ jobError NOTIFY jobErrorChanged)
    Q_PROPERTY(QString jobState READ jobState NOTIFY jobStateChanged)
    Q_PROPERTY(QVariantMap jobProperties READ jobProperties WRITE setJobProperties NOTIFY jobPropertiesChanged)
public:
    // The caller owns the returned job. The job list uses the result without a null check, then
    // either keeps the job or deletes it.
    static Job* load(const QJsonObject& record);

    int jobId() const;
    int robotId() const;
    QString jobType() const;
    QString jobError() const;
    QString jobState() const;
    QVariantMap jobProperties() const;
    // The only setter the property system can reach; the others can be called from C++ alone.
    void setJobProperties(QVariantMap properties);
    void setJobId(int id);
    void setRobotId(int id);
    void setJobType(QString type);
    void setJobError(QString error);
    void setJobState(QString state);

signals:
    void jobIdChanged();
    void robotIdChanged();
    void jobTypeChanged();
    void jobErrorChanged();
    void jobStateChanged();
    void jobPropertiesChanged();

private:
    int integer(const char* key) const;
    QString text(const char* key) const;

    QVariantMap m_record;
};
