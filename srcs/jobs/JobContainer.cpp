/*
 * Keeps the jobs in a map sorted by id, so that a job's row is its position in the map, and turns
 * each document into property updates, row inserts and row removals. load() builds a temporary
 * map, compares it with the current one and applies the differences in that order; addJob() and
 * removeJob() change a single job. The id-to-row index is separate from the map and has to be
 * rebuilt after the set of ids changes, because removeJob() and on_jobChanged() take their rows
 * from it. The search methods and uniqueJobId() only read the map.
 */
#include "JobContainer.h"

#include "PeerJson.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>

JobContainer* JobContainer::_impl = nullptr;

namespace {

constexpr int firstJobId = 0xFFFF;
// The range holds 65536 ids, from 65535 to 131070 inclusive.
constexpr int jobIdRange = 0x10000;

// A new job id from the clock: 65535 plus the low 16 bits of the milliseconds since the epoch.
int clockJobId()
{
    // Two calls within one millisecond give the same id, and the values start over after 65536 ms,
    // so uniqueJobId() checks each draw against the list.
    return firstJobId + int(QDateTime::currentMSecsSinceEpoch() & 0xFFFF);
}

} // namespace

JobContainer::JobContainer()
    : QAbstractListModel(nullptr)
{
}

JobContainer::~JobContainer()
{
    // The map holds bare pointers and the jobs get no parent here, so those still listed are
    // deleted by hand.
    qDeleteAll(jobs);
    // Another instance may be the registered one; its pointer is left in place.
    if (_impl == this)
        _impl = nullptr;
}

int JobContainer::rowCount(const QModelIndex&) const
{
    return jobs.size();
}

QHash<int, QByteArray> JobContainer::roleNames() const
{
    return {{JobIdRole, "jobId"},       {RobotIdRole, "robotId"}, {JobTypeRole, "jobType"},
            {JobErrorRole, "jobError"}, {JobStateRole, "jobState"}, {JobKeysRole, "jobKeys"},
            {JobValuesRole, "jobValues"}};
}

QVariant JobContainer::data(const QModelIndex& index, int role) const
{
    // An index outside the list yields a text, not an invalid QVariant. A default index has row -1
    // and ends here too.
    if (index.row() < 0 || index.row() >= jobs.size())
        return QStringLiteral("index out of range");
    // Rows count from the smallest id: with ids 3, 8 and 20, row 2 is job 20. The iterator steps
    // entry by entry, so the cost grows with the row.
    const Job* job = (jobs.cbegin() + index.row()).value();
    switch (role) {
    case JobIdRole:
        return job->jobId();
    case RobotIdRole:
        return job->robotId();
    case JobTypeRole:
        return job->jobType();
    case JobErrorRole:
        return job->jobError();
    case JobStateRole:
        return job->jobState();
    // Keys and values both come in ascending key order, so entry i of jobKeys names entry i of
    // jobValues.
    case JobKeysRole:
        return QStringList(job->jobProperties().keys());
    case JobValuesRole:
        return job->jobProperties().values();
    default:
        return QStringLiteral("na");
    }
}

int JobContainer::count() const
{
    return jobs.size();
}

// Leaves lastJobListData as it is, so an unreadable document that arrives again is skipped by
// load() and does not reset the model a second time.
void JobContainer::clear()
{
    beginResetModel();
    qDeleteAll(jobs);
    jobs.clear();
    id2RowMapping.clear();
    endResetModel();
    emit countChanged();
}

void JobContainer::load(const QByteArray& data)
{
    // Before the first document the stored bytes are empty, so empty input also returns here at
    // that point.
    if (data == lastJobListData) {
        qDebug().noquote().nospace() << "JobContainer::load - Received identical smartjoblist data";
        return;
    }
    lastJobListData = data;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError) {
        qDebug().noquote().nospace() << error.errorString();
        clear();
        return;
    }
    QMap<int, Job*> newJobs;
    // A root that is no object, or a missing DATA array, gives an empty array and not an error, so
    // it does not take the clear() path above.
    const QJsonArray records = PeerJson::capped(document.object().value(QStringLiteral("DATA")).toArray(), "job list");
    for (const QJsonValue& value : records) {
        Job* job = Job::load(value.toObject());
        // When an id occurs twice the later record wins. The earlier job is deleted first, since
        // insert() would merely overwrite its pointer; for a new id this deletes null, which does
        // nothing.
        delete newJobs.value(job->jobId(), nullptr);
        newJobs.insert(job->jobId(), job);
    }
    if (isEqual(newJobs)) {
        qDebug().noquote().nospace() << "JobContainer::load - jobs are identical to current jobs";
        qDeleteAll(newJobs);
        return;
    }
    QList<int> removedIds;
    // Updates come before any row moves: they can raise change signals, and on_jobChanged() needs
    // an index that still matches the map.
    for (auto it = jobs.cbegin(); it != jobs.cend(); ++it) {
        if (Job* update = newJobs.value(it.key(), nullptr))
            it.value()->setJobProperties(update->jobProperties());
        else
            removedIds.append(it.key());
    }
    // Both walks go through the table once in ascending id, so a large document costs linear time; the row
    // mapping is rebuilt once for the whole document.
    int row = 0;
    auto existing = jobs.cbegin();
    for (auto it = newJobs.begin(); it != newJobs.end();) {
        const int id = it.key();
        // The listed job already has the new properties; this copy stays in newJobs and is deleted
        // at the end.
        if (jobs.contains(id)) {
            ++it;
            continue;
        }
        // Counts the listed ids below the new one. With 3, 8 and 20 listed and 5 and 9 new, 5 goes
        // in at row 1; the walk then passes 8 and puts 9 in at row 3.
        while (existing != jobs.cend() && existing.key() < id) {
            ++existing;
            ++row;
        }
        insertJob(row, it.value());
        existing = ++jobs.constFind(id);
        ++row;
        // The list owns the job now, so it has to leave newJobs before the final qDeleteAll.
        it = newJobs.erase(it);
    }
    row = 0;
    auto removed = removedIds.cbegin();
    // removedIds was gathered in ascending order, so one pass meets its ids in turn. After a
    // removal the row stays, because the next job moves up into it: removing 3 and 5 from 3, 5, 8
    // takes row 0 twice.
    for (auto it = jobs.begin(); it != jobs.end() && removed != removedIds.cend();) {
        if (it.key() != *removed) {
            ++it;
            ++row;
            continue;
        }
        qDebug().noquote().nospace() << "removeJob " << it.key();
        beginRemoveRows(QModelIndex(), row, row);
        delete it.value();
        it = jobs.erase(it);
        endRemoveRows();
        emit countChanged();
        ++removed;
    }
    rebuildId2RowMapping();
    qDeleteAll(newJobs);
}

bool JobContainer::isEqual(const QMap<int, Job*>& other) const
{
    // Equal sizes let the loop below test one iterator for the end and advance both.
    if (other.size() != jobs.size())
        return false;
    for (auto mine = jobs.cbegin(), theirs = other.cbegin(); mine != jobs.cend(); ++mine, ++theirs) {
        if (mine.key() != theirs.key() || mine.value()->jobProperties() != theirs.value()->jobProperties())
            return false;
    }
    return true;
}

void JobContainer::addJob(Job* job)
{
    const int id = job->jobId();
    if (jobs.contains(id)) {
        qWarning().noquote().nospace() << "Job " << id << " already exists";
        // Replaces the listed job, which is deleted here, so the argument must be a different
        // object. The repeated call then finds the id free.
        removeJob(id);
        addJob(job);
        emit countChanged();
        return;
    }
    insertJob(rowWhenAddingId(id), job);
    rebuildId2RowMapping();
}

void JobContainer::insertJob(int row, Job* job)
{
    // The map places the job by its id; the row only informs the views, so it must equal the
    // number of smaller ids listed.
    beginInsertRows(QModelIndex(), row, row);
    // QML may garbage-collect a parentless object it receives from an invokable call; this keeps
    // deletion with the list.
    QQmlEngine::setObjectOwnership(job, QQmlEngine::CppOwnership);
    jobs.insert(job->jobId(), job);
    for (auto signal : {&Job::jobIdChanged, &Job::robotIdChanged, &Job::jobTypeChanged, &Job::jobErrorChanged,
                        &Job::jobStateChanged, &Job::jobPropertiesChanged})
        connect(job, signal, this, &JobContainer::on_jobChanged);
    endInsertRows();
    emit countChanged();
}

void JobContainer::removeJob(int id)
{
    qDebug().noquote().nospace() << "removeJob " << id;
    const int row = rowFromId(id);
    if (row >= 0) {
        beginRemoveRows(QModelIndex(), row, row);
        delete jobs.take(id);
        endRemoveRows();
        rebuildId2RowMapping();
    }
    emit countChanged();
}

int JobContainer::rowFromId(int id) const
{
    return id2RowMapping.rowOf(id);
}

int JobContainer::rowWhenAddingId(int id) const
{
    return IdRowIndex::rowWhenAdding(jobs, id);
}

void JobContainer::rebuildId2RowMapping()
{
    id2RowMapping.rebuild(jobs);
    qDebug().noquote().nospace() << id2RowMapping.rows();
}

void JobContainer::on_jobChanged()
{
    auto* job = qobject_cast<Job*>(sender());
    if (!job)
        return;
    const int row = rowFromId(job->jobId());
    qDebug().noquote().nospace() << "jobId: " << job->jobId() << "  row: " << row;
    qDebug().noquote().nospace() << "datatChanged";
    // Without a list of roles the views reread the whole row, as new properties can alter several
    // roles at once.
    if (row >= 0)
        emit dataChanged(index(row), index(row));
}

bool JobContainer::matches(const Job* job, const QVariantMap& query)
{
    const QVariantMap record = job->jobProperties();
    qDebug().noquote().nospace() << "jobProp: " << record << "\n"
             << "serach prop: " << query;
    // The query's pairs must all match; keys that only the record has are ignored.
    for (auto it = query.cbegin(); it != query.cend(); ++it) {
        qDebug().noquote().nospace() << "Comparing " << it.key();
        const auto found = record.constFind(it.key());
        if (found == record.cend()) {
            qDebug().noquote().nospace() << it.key() << " not found";
            return false;
        }
        // A copy is converted to the query's type, so a robotid stored as the double 7.0 or the
        // text "7" matches the int 7.
        QVariant value = found.value();
        if (!value.convert(it.value().userType())) {
            qDebug().noquote().nospace() << "Can not convert " << found.value().typeName() << " to " << it.value().typeName();
            return false;
        }
        if (value != it.value()) {
            qDebug().noquote().nospace() << value << " != " << it.value();
            return false;
        }
    }
    return true;
}

// An empty query returns the whole list, in ascending id. The jobs remain the list's own, so the
// pointers are valid only until their removal.
QList<Job*> JobContainer::findJobs(QVariantMap query) const
{
    QList<Job*> found;
    for (Job* job : jobs) {
        if (query.isEmpty() || matches(job, query))
            found.append(job);
    }
    return found;
}

int JobContainer::personTrackingEnabled(int robotId) const
{
    const QList<Job*> found = findJobs({{QStringLiteral("robotid"), robotId},
                                        {QStringLiteral("type"), QStringLiteral("followperson")},
                                        {QStringLiteral("state"), QStringLiteral("started")}});
    // Returns the lowest matching job id, with 0 for no match.
    return found.isEmpty() ? 0 : found.first()->jobId();
}

// Reserves nothing: until the id is added to the list, another call can return it again.
int JobContainer::uniqueJobId() const
{
    for (int draw = 0; draw < uniqueIdDraws; ++draw) {
        const int id = clockJobId();
        if (!jobs.contains(id))
            return id;
    }
    // The clock keeps hitting taken ids: take the first free one of the range, scanning from the last draw.
    const int start = clockJobId() - firstJobId;
    for (int step = 0; step < jobIdRange; ++step) {
        // Wraps round at the end of the range: a start of 65530 and step 10 give 65540 % 65536 =
        // 4, hence id 65539.
        const int id = firstJobId + (start + step) % jobIdRange;
        if (!jobs.contains(id))
            return id;
    }
    // Every id of the range is taken: among the next count() + 1 ids above it one is free.
    int id = firstJobId + jobIdRange;
    while (jobs.contains(id))
        ++id;
    return id;
}
