// The job list model: documents merged row by row, roles, person-following lookup and a unique job id that
// is found even when the clock's ids are taken.

#include "JobContainer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

namespace {

// QJsonObject keeps its keys sorted and the output is compact, so equal jobs give equal bytes.
QByteArray document(const QJsonArray& jobs)
{
    return QJsonDocument(QJsonObject{{"DATA", jobs}}).toJson(QJsonDocument::Compact);
}

// The defaults let a test name only the fields that matter to it.
QJsonObject job(int id, const QString& state = QStringLiteral("queued"), int robot = 1,
                const QString& type = QStringLiteral("goto"))
{
    return QJsonObject{{"id", id}, {"robotid", robot}, {"type", type}, {"state", state}};
}

// Reads the ids through the model's own data() in row order, so it checks the sorting as a view
// would see it.
QList<int> ids(const JobContainer& jobs)
{
    QList<int> result;
    for (int row = 0; row < jobs.rowCount(); ++row)
        result.append(jobs.data(jobs.index(row), JobContainer::JobIdRole).toInt());
    return result;
}

} // namespace

Q_DECLARE_METATYPE(QList<int>)

class tst_JobContainer : public QObject
{
    Q_OBJECT
private slots:
    void merge_data();
    void merge();
    void changedJobKeepsItsObjectAndRow();
    void insertBeforeRemove();
    void identicalBytesIgnored();
    void identicalRecordsIgnored();
    void unparsableDocumentEmptiesTheList();
    void duplicateAndMissingIds();
    void roles();
    void personTracking();
    void uniqueJobIdIsFree();
    void uniqueJobIdWithFullTable();

private:
    // Used only by the test for identical bytes; the other tests make a model of their own, so
    // that their signal counts start clean.
    JobContainer m_jobs;
};

// New jobs go in first, then old ones are removed. In "interleaved" 2, 4, 6, 8 takes in 1 at row
// 0, 3 at row 2, 7 at row 5, 9 at row 7 and 10 at row 8. From 1, 2, 3, 4, 6, 7, 8, 9, 10 the
// removal then takes 2 at row 1, 6 at row 3 and 8 at row 4.
void tst_JobContainer::merge_data()
{
    QTest::addColumn<QJsonArray>("before");
    QTest::addColumn<QJsonArray>("after");
    QTest::addColumn<QList<int>>("insertedRows");
    QTest::addColumn<QList<int>>("removedRows");
    QTest::addColumn<QList<int>>("changedRows");
    QTest::addColumn<QList<int>>("ids");
    QTest::newRow("into empty") << QJsonArray{} << QJsonArray{job(9), job(3)} << QList<int>{0, 1} << QList<int>{}
                                << QList<int>{} << QList<int>{3, 9};
    // Both removals are at row 0, because the second job moves up once the first is gone.
    QTest::newRow("all removed") << QJsonArray{job(1), job(2)} << QJsonArray{} << QList<int>{} << QList<int>{0, 0}
                                 << QList<int>{} << QList<int>{};
    QTest::newRow("one changed") << QJsonArray{job(1), job(2)} << QJsonArray{job(1), job(2, "started")} << QList<int>{}
                                 << QList<int>{} << QList<int>{1} << QList<int>{1, 2};
    // Job 7 goes in between 5 and 9 at row 1, then 5 leaves row 0. Job 9 is reported as changed at
    // row 1, its row before the insertion and again after the removal.
    QTest::newRow("mixed") << QJsonArray{job(5), job(9)} << QJsonArray{job(7), job(9, "done")} << QList<int>{1}
                           << QList<int>{0} << QList<int>{1} << QList<int>{7, 9};
    // Inserted rows count the jobs that are still there; each removal counts the rows left before it.
    QTest::newRow("interleaved") << QJsonArray{job(2), job(4), job(6), job(8)}
                                 << QJsonArray{job(1), job(3), job(4), job(7), job(9), job(10)}
                                 << QList<int>{0, 2, 5, 7, 8} << QList<int>{1, 3, 4} << QList<int>{}
                                 << QList<int>{1, 3, 4, 7, 9, 10};
}

void tst_JobContainer::merge()
{
    QFETCH(QJsonArray, before);
    QFETCH(QJsonArray, after);
    QFETCH(QList<int>, insertedRows);
    QFETCH(QList<int>, removedRows);
    QFETCH(QList<int>, changedRows);
    QFETCH(QList<int>, ids);
    JobContainer jobs;
    // Loaded before the spies exist, so only the signals of the second document are counted.
    jobs.load(document(before));
    QSignalSpy inserted(&jobs, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&jobs, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&jobs, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&jobs, &QAbstractItemModel::modelReset);
    jobs.load(document(after));
    // Argument 1 of the row signals is the first row; argument 0 is the parent. Rows combined into
    // one signal would give fewer entries, so the expected lists also demand one signal per row.
    QList<int> insertedAt, removedAt, changedAt;
    for (const QList<QVariant>& signal : qAsConst(inserted))
        insertedAt.append(signal.at(1).toInt());
    for (const QList<QVariant>& signal : qAsConst(removed))
        removedAt.append(signal.at(1).toInt());
    for (const QList<QVariant>& signal : qAsConst(changed))
        changedAt.append(signal.at(0).toModelIndex().row());
    QCOMPARE(insertedAt, insertedRows);
    QCOMPARE(removedAt, removedRows);
    QCOMPARE(changedAt, changedRows);
    // A reset would give the right ids too, but views would lose their selection and position.
    QCOMPARE(reset.count(), 0);
    // The fetched column hides the function of the same name, hence the global qualifier.
    QCOMPARE(::ids(jobs), ids);
    QCOMPARE(jobs.count(), ids.size());
    for (int row = 0; row < ids.size(); ++row)
        QCOMPARE(jobs.rowFromId(ids.at(row)), row);
}

void tst_JobContainer::changedJobKeepsItsObjectAndRow()
{
    JobContainer jobs;
    jobs.load(document({job(1), job(2)}));
    // An empty filter finds all jobs in row order. Comparing the pointers later shows that the
    // changed job was updated in place and not replaced.
    const QList<Job*> before = jobs.findJobs({});
    QSignalSpy changed(&jobs, &QAbstractItemModel::dataChanged);
    jobs.load(document({job(1), job(2, "started")}));
    QCOMPARE(jobs.findJobs({}), before);
    QCOMPARE(changed.count(), 1);
    // An empty role list tells views that any role may have changed.
    QVERIFY(changed.first().at(2).value<QVector<int>>().isEmpty());
    QCOMPARE(before.at(1)->jobState(), QStringLiteral("started"));
}

void tst_JobContainer::insertBeforeRemove()
{
    JobContainer jobs;
    jobs.load(document({job(5), job(9)}));
    QStringList order;
    connect(&jobs, &QAbstractItemModel::rowsInserted, this,
            [&](const QModelIndex&, int first) { order.append(QStringLiteral("insert %1").arg(first)); });
    connect(&jobs, &QAbstractItemModel::rowsRemoved, this,
            [&](const QModelIndex&, int first) { order.append(QStringLiteral("remove %1").arg(first)); });
    QSignalSpy countChanged(&jobs, &JobContainer::countChanged);
    jobs.load(document({job(7), job(9)}));
    QCOMPARE(order, (QStringList{"insert 1", "remove 0"}));
    // The count goes from 2 to 3 with the insertion and back to 2 with the removal, so it is
    // signalled twice although it ends where it began.
    QCOMPARE(countChanged.count(), 2);
}

void tst_JobContainer::identicalBytesIgnored()
{
    const QByteArray bytes = document({job(1)});
    m_jobs.load(bytes);
    QSignalSpy countChanged(&m_jobs, &JobContainer::countChanged);
    // Has to be announced before the load that logs it. The test fails if the message does not
    // come, which proves that the comparison of the raw bytes took effect.
    QTest::ignoreMessage(QtDebugMsg, "JobContainer::load - Received identical smartjoblist data");
    m_jobs.load(bytes);
    QCOMPARE(countChanged.count(), 0);
}

void tst_JobContainer::identicalRecordsIgnored()
{
    JobContainer jobs;
    jobs.load(R"({"DATA":[{"id":1,"state":"a"}]})");
    QSignalSpy changed(&jobs, &QAbstractItemModel::dataChanged);
    QSignalSpy countChanged(&jobs, &JobContainer::countChanged);
    QTest::ignoreMessage(QtDebugMsg, "JobContainer::load - jobs are identical to current jobs");
    // Spacing and key order differ from the first document, so the bytes do not match and only the
    // comparison of the parsed records can find them equal.
    jobs.load(R"({ "DATA" : [ { "state":"a", "id":1 } ] })");
    QCOMPARE(changed.count(), 0);
    QCOMPARE(countChanged.count(), 0);
}

void tst_JobContainer::unparsableDocumentEmptiesTheList()
{
    JobContainer jobs;
    jobs.load(document({job(1), job(2), job(3)}));
    QSignalSpy reset(&jobs, &QAbstractItemModel::modelReset);
    QSignalSpy countChanged(&jobs, &JobContainer::countChanged);
    // A document that cannot be parsed clears the list by one reset, with one count signal for 3
    // to 0. Sending it again resets nothing.
    jobs.load("{ not json");
    QCOMPARE(reset.count(), 1);
    QCOMPARE(jobs.count(), 0);
    QCOMPARE(countChanged.count(), 1);
    jobs.load("{ not json");
    QCOMPARE(reset.count(), 1);
}

void tst_JobContainer::duplicateAndMissingIds()
{
    JobContainer jobs;
    // The later entry with id 4 wins, an entry without an id is kept under -1 and sorts first, and
    // the bare 7 adds no row of its own.
    jobs.load(R"({"DATA":[{"id":4,"state":"first"},{"state":"anonymous"},{"id":4,"state":"second"},7]})");
    QCOMPARE(ids(jobs), (QList<int>{-1, 4}));
    QCOMPARE(jobs.findJobs({{"id", 4}}).first()->jobState(), QStringLiteral("second"));
    QCOMPARE(jobs.data(jobs.index(0), JobContainer::RobotIdRole).toInt(), -1);
}

void tst_JobContainer::roles()
{
    JobContainer jobs;
    // The numbers are written out, beginning at Qt::UserRole + 1 = 257, so that a shifted role
    // shows up here.
    const QHash<int, QByteArray> expected{{257, "jobId"},    {258, "robotId"}, {259, "jobType"}, {260, "jobError"},
                                          {261, "jobState"}, {262, "jobKeys"}, {263, "jobValues"}};
    QCOMPARE(jobs.roleNames(), expected);
    jobs.load(R"({"DATA":[{"id":3,"robotid":2,"type":"goto","state":"started","error-state":"none","Priority":5}]})");
    const QModelIndex row = jobs.index(0);
    QCOMPARE(jobs.data(row, 257).toInt(), 3);
    QCOMPARE(jobs.data(row, 258).toInt(), 2);
    QCOMPARE(jobs.data(row, 259).toString(), QStringLiteral("goto"));
    QCOMPARE(jobs.data(row, 260).toString(), QStringLiteral("none"));
    QCOMPARE(jobs.data(row, 261).toString(), QStringLiteral("started"));
    // Keys and values are parallel lists sorted by key, in which capitals come before small
    // letters. Numbers arrive as doubles whatever they looked like in the document.
    QCOMPARE(jobs.data(row, 262).toStringList(),
             (QStringList{"Priority", "error-state", "id", "robotid", "state", "type"}));
    QCOMPARE(jobs.data(row, 263).toList(),
             (QVariantList{5.0, "none", 3.0, 2.0, "started", "goto"}));
    // Requests that cannot be met are answered with a text and not with an invalid QVariant: "na"
    // for an unknown role, another text for an index outside the single row.
    QCOMPARE(jobs.data(row, 300).toString(), QStringLiteral("na"));
    QCOMPARE(jobs.data(jobs.index(1), 257).toString(), QStringLiteral("index out of range"));
    QCOMPARE(jobs.data(jobs.index(-1), 257).toString(), QStringLiteral("index out of range"));
}

void tst_JobContainer::personTracking()
{
    JobContainer jobs;
    jobs.load(document({job(8, "started", 2, "followperson"), job(5, "started", 2, "followperson"),
                        job(3, "queued", 2, "followperson"), job(4, "started", 1, "goto")}));
    // Jobs 5 and 8 both qualify and the lower id is returned. Job 3 is lower still but only
    // queued. The result 0 means that the robot follows nobody, whether its jobs are of another
    // type or it has none.
    QCOMPARE(jobs.personTrackingEnabled(2), 5);
    QCOMPARE(jobs.personTrackingEnabled(1), 0);
    QCOMPARE(jobs.personTrackingEnabled(9), 0);
}

void tst_JobContainer::uniqueJobIdIsFree()
{
    JobContainer jobs;
    const int id = jobs.uniqueJobId();
    QVERIFY(id >= 65535 && id <= 131070);
    QVERIFY(jobs.findJobs({{"id", id}}).isEmpty());
}

void tst_JobContainer::uniqueJobIdWithFullTable()
{
    // A document gives at most 10000 jobs; here they take the first 10000 ids the clock can give.
    QJsonArray records;
    // Makes 10001 records with the ids 65535 to 75535; the last one is over the limit, which
    // leaves 65535 to 75534 taken.
    for (int id = 65535; id < 65535 + 10001; ++id)
        records.append(QJsonObject{{"id", id}});
    JobContainer jobs;
    // Silences the log output of this large load. The former handler has to be put back
    // afterwards, or later messages would be lost.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    jobs.load(document(records));
    qInstallMessageHandler(previous);
    QCOMPARE(jobs.count(), 10000);
    // The id depends on the clock, so one draw could be free by chance; a hundred draws make it
    // likely that taken ids are hit. Row -1 means that no job has the id.
    for (int draw = 0; draw < 100; ++draw)
        QCOMPARE(jobs.rowFromId(jobs.uniqueJobId()), -1);
}

QTEST_MAIN(tst_JobContainer)
#include "tst_jobcontainer.moc"
