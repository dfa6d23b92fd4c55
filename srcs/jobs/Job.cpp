/*
 * Keeps one job as the server's record in a variant map. Getters read the map on each call and
 * setters write back to it, so no field exists twice; a setter signals only when the value
 * differs.
 */
#include "Job.h"

Job* Job::load(const QJsonObject& record)
{
    auto* job = new Job;
    job->m_record = record.toVariantMap();
    return job;
}

// A missing key gives -1, while a value that is present but not a number gives 0.
int Job::integer(const char* key) const
{
    const QVariant value = m_record.value(QLatin1String(key));
    return value.isValid() ? value.toInt() : -1;
}

QString Job::text(const char* key) const
{
    return m_record.value(QLatin1String(key)).toString();
}

int Job::jobId() const { return integer("id"); }
int Job::robotId() const { return integer("robotid"); }
QString Job::jobType() const { return text("type"); }
QString Job::jobError() const { return text("error-state"); }
QString Job::jobState() const { return text("state"); }
QVariantMap Job::jobProperties() const { return m_record; }

void Job::setJobProperties(QVariantMap properties)
{
    // Replaces the whole record and emits one signal, whichever fields differ.
    if (properties == m_record)
        return;
    m_record = properties;
    emit jobPropertiesChanged();
}

void Job::setJobId(int id)
{
    if (id == jobId())
        return;
    m_record.insert(QStringLiteral("id"), id);
    emit jobIdChanged();
}

void Job::setRobotId(int id)
{
    if (id == robotId())
        return;
    m_record.insert(QStringLiteral("robotid"), id);
    emit robotIdChanged();
}

void Job::setJobType(QString type)
{
    if (type == jobType())
        return;
    m_record.insert(QStringLiteral("type"), type);
    emit jobTypeChanged();
}

void Job::setJobError(QString error)
{
    // A record without "error-state" reads as empty text, so setting an empty error adds no key
    // and emits nothing.
    if (error == jobError())
        return;
    m_record.insert(QStringLiteral("error-state"), error);
    emit jobErrorChanged();
}

void Job::setJobState(QString state)
{
    if (state == jobState())
        return;
    m_record.insert(QStringLiteral("state"), state);
    emit jobStateChanged();
}
