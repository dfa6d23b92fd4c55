// Robot log download end to end: the robot peer serves a log list and a compressed log in parts; the file
// lands byte for byte in the download folder of a temporary HOME, and hostile answers write nothing.

#include "apptest_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

// Set once in initMain and shared by all tests, so downloads() and every path check depend on
// initMain having run first.
QTemporaryDir* home = nullptr;

// Text that is not a JSON object gives an empty object, so a malformed request shows up as a
// failed comparison instead of a crash.
QJsonObject parse(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

/// Plays the robot's log service on the peer: every request the console sends goes to `answer`.
class LogService : public QObject
{
public:
    using Answer = std::function<void(const QJsonObject& request)>;

    // Keeps a reference to the peer, so the peer must outlive the service; cleanup() destroys them
    // in that order.
    explicit LogService(tivtest::RobotPeer& peer)
        : m_peer(peer)
    {
        // Passing this as the context ends the connection when the service is destroyed, so no
        // later request can reach a dead `answer`.
        connect(&peer, &tivtest::RobotPeer::logRequestReceived, this,
                [this](const QByteArray& json, const QByteArray&) {
                    // Without an answer, as after init(), a request stays unanswered but the peer
                    // still records it.
                    if (answer)
                        answer(parse(json));
                });
    }
    // Sends on topic 4, the one init() waits for. A failed QVERIFY returns from this function
    // only: the test is marked failed, but its caller runs on.
    void reply(const QJsonObject& json, const QByteArray& data = QByteArray())
    {
        QVERIFY(m_peer.publishJsonWithData(4, QJsonDocument(json).toJson(QJsonDocument::Compact), data));
    }
    /// Compresses to `file` and serves its parts as asked.
    void serve(const QString& name, const QByteArray& file)
    {
        // Name and file are captured by value, because requests arrive from the event loop after
        // serve() has returned.
        answer = [this, name, file](const QJsonObject& request) {
            // Reports the size once, then cuts parts with mid(), which shortens the last one: for
            // 250000 bytes, offset 200000 with size 100000 yields the remaining 50000.
            if (request.value("ACTION").toString() == "compress")
                reply({{"RESPONSE", "getlog"}, {"NAME", name}, {"ACTION", "compress"}, {"STATUS", "finished"},
                       {"FILESIZE", file.size()}});
            else if (request.value("ACTION").toString() == "part")
                reply({{"RESPONSE", "getlog"}, {"NAME", name}, {"ACTION", "part"}},
                      file.mid(request.value("OFFSET").toInt(), request.value("SIZE").toInt()));
        };
    }

    // Tests replace this directly. A lambda that captures a test's locals by reference must be
    // cleared before that test returns.
    Answer answer;

private:
    tivtest::RobotPeer& m_peer;
};

QString downloads()
{
    return home->path() + QStringLiteral("/Downloads");
}

// Hidden and system files and subfolders are included, so a leftover temporary or dot file also
// breaks a comparison. Folders themselves are not listed.
QStringList filesUnder(const QString& path)
{
    QStringList files;
    QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    return files;
}

} // namespace

class tst_LogDownload : public QObject
{
    Q_OBJECT
public:
    // Qt Test calls this before it creates the application object, so the environment is in place
    // before any Qt code looks up a standard folder.
    static void initMain()
    {
        // The download folder follows HOME; dates are written in local time.
        home = new QTemporaryDir;
        qputenv("HOME", home->path().toLocal8Bit());
        // A value inherited from the caller would point Qt at the user's own folder configuration,
        // which can move the download folder out of the temporary HOME.
        qunsetenv("XDG_CONFIG_HOME");
        qputenv("TZ", "UTC");
    }

private slots:
    void init();
    void cleanup();

    void logListWithDates();
    void downloadArrivesByteIdentical();
    void compressingReportsTheFileBeingAdded();
    // Qt Test pairs this with the slot of the same name without _data; init() and cleanup() run
    // around every row.
    void hostileDownloadsWriteNothing_data();
    void hostileDownloadsWriteNothing();
    void answerForAnotherLogIsDropped();

private:
    std::unique_ptr<apptest::MessageLog> m_log;
    std::unique_ptr<tivtest::RobotPeer> m_peer;
    std::unique_ptr<LogService> m_service;
    std::unique_ptr<apptest::Subscriptions> m_subscriptions;
    std::unique_ptr<apptest::RobotSide> m_app;
    Robot* m_robot = nullptr;
};

void tst_LogDownload::init()
{
    // Clears both forms an earlier test may leave: a folder with a downloaded log, or the plain
    // file that the "folder cannot be written" row puts in its place.
    QDir(downloads()).removeRecursively();
    QFile::remove(downloads());
    m_log.reset(new apptest::MessageLog);
    m_peer.reset(new tivtest::RobotPeer);
    m_service.reset(new LogService(*m_peer));
    // Must exist before the robot side connects, so that it sees the subscriptions being made.
    m_subscriptions.reset(new apptest::Subscriptions(*m_peer));
    m_app.reset(new apptest::RobotSide);
    m_robot = m_app->addConnectedRobot(2, m_peer->address());
    // An answer published before the robot has subscribed to the log topic would be lost, so no
    // test starts before this.
    QTRY_VERIFY(m_subscriptions->has(apptest::jsonTopic(4)));
}

void tst_LogDownload::cleanup()
{
    // The robot side goes first, while the peer and service it talks to still exist; the rest
    // follows in reverse order of creation.
    m_app.reset();
    m_subscriptions.reset();
    m_service.reset();
    m_peer.reset();
    m_log.reset();
}

void tst_LogDownload::logListWithDates()
{
    m_service->answer = [this](const QJsonObject& request) {
        // Compares the whole object, so an extra field fails too. A mismatch leaves only this
        // lambda, without a reply, and the wait for logListChanged then times out.
        QCOMPARE(request, (QJsonObject{{"COMMAND", "getloglist"}}));
        m_service->reply(QJsonObject{
            {"RESPONSE", "getloglist"},
            {"LOGS", QJsonArray{QJsonObject{{"NAME", "0"}, {"TYPE", "slave"}, {"ISCURRENT", false}, {"CRASHES", QJsonArray{1, 2}}},
                                QJsonObject{{"NAME", "1700000000"}, {"TYPE", "slave"}, {"ISCURRENT", true}},
                                QJsonObject{{"NAME", "not a number"}}}}});
    };
    QSignalSpy logList(m_robot, &Robot::logListChanged);
    m_robot->getLogList();
    QTRY_COMPARE(logList.count(), 1);
    const QVariantList logs = logList.first().first().toList();
    QCOMPARE(logs.size(), 3);
    const QVariantMap first = logs.at(0).toMap();
    // The date comes from the name read as seconds since 1970, so "0" gives the epoch itself.
    QCOMPARE(first.value("DATE").toString(), QStringLiteral("1970/01/01 00:00:00"));
    // The count is the length of the CRASHES array, here two entries; the second log has no such
    // array and counts 0.
    QCOMPARE(first.value("NUMCRASHES").toInt(), 2);
    QCOMPARE(first.value("TYPE").toString(), QStringLiteral("slave"));
    QCOMPARE(first.value("ISCURRENT").toBool(), false);
    const QVariantMap second = logs.at(1).toMap();
    QCOMPARE(second.value("DATE").toString(), QStringLiteral("2023/11/14 22:13:20"));
    QCOMPARE(second.value("NUMCRASHES").toInt(), 0);
    // A name that is not a number keeps its place in the list and gets the same date as "0".
    QCOMPARE(logs.at(2).toMap().value("DATE").toString(), QStringLiteral("1970/01/01 00:00:00"));
}

void tst_LogDownload::downloadArrivesByteIdentical()
{
    // At 100000 bytes a part, this size takes two full parts and one of 50000, so the short last
    // part is covered.
    QByteArray file(250000, Qt::Uninitialized);
    // Neighbouring bytes differ (i = 1 gives 221, i = 2 gives 187), so a shifted or swapped part
    // would show. The largest product, 249999 * 7919, still fits a 32-bit int.
    for (int i = 0; i < file.size(); ++i)
        file[i] = char((i * 7919) >> 3);
    m_service->serve(QStringLiteral("1700000000"), file);
    QSignalSpy status(m_robot, &Robot::downloadLogStatusChanged);

    m_robot->downloadLog(QStringLiteral("slave"), QStringLiteral("1700000000"));
    // Several statuses arrive during a download; the one that carries FILENAME marks its end.
    QTRY_VERIFY(!status.isEmpty() && status.last().first().toMap().contains("FILENAME"));

    const QList<tivtest::JsonWithData> requests = m_peer->logRequests();
    // One compress request plus three parts.
    QCOMPARE(requests.size(), 4);
    QCOMPARE(parse(requests.at(0).json),
             (QJsonObject{{"COMMAND", "getlog"}, {"NAME", "1700000000"}, {"TYPE", "slave"}, {"ACTION", "compress"}}));
    for (int part = 0; part < 3; ++part) {
        // SIZE stays 100000 even for the last part, where 50000 bytes remain; cutting it short is
        // left to the robot.
        QCOMPARE(parse(requests.at(part + 1).json), (QJsonObject{{"COMMAND", "getlog"}, {"NAME", "1700000000"},
                                                                 {"ACTION", "part"}, {"OFFSET", part * 100000},
                                                                 {"SIZE", 100000}}));
        QVERIFY(requests.at(part + 1).data.isEmpty());
    }
    const QVariantMap last = status.last().first().toMap();
    const QString path = downloads() + QStringLiteral("/1700000000.zip");
    QCOMPARE(last.value("FILENAME").toString(), path);
    QCOMPARE(last.value("DOWNLOADPROGRESS").toDouble(), 1.0);
    QVERIFY(!last.contains("ERROR"));
    QCOMPARE(status.first().first().toMap().value("DOWNLOADPROGRESS"), QVariant(0));
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), file);
    // The archive is the only file in the whole HOME, so no partial or temporary file was left
    // behind.
    QCOMPARE(filesUnder(home->path()), QStringList{path});
}

void tst_LogDownload::compressingReportsTheFileBeingAdded()
{
    m_service->answer = [this](const QJsonObject&) {
        // The explicit length keeps the bytes after the NUL: 29 of text, the NUL and 7 of garbage
        // make 37. LASTADDED must lose both the "zip: " prefix and everything from the NUL on. The
        // capital C in ACTION must be accepted as well.
        m_service->reply({{"RESPONSE", "getlog"}, {"NAME", "42"}, {"ACTION", "Compress"}, {"STATUS", "compressing"}},
                         QByteArray("zip: adding var/log/robot.log\0garbage", 37));
    };
    QSignalSpy status(m_robot, &Robot::downloadLogStatusChanged);
    m_robot->downloadLog(QStringLiteral("slave"), QStringLiteral("42"));
    QTRY_COMPARE(status.count(), 1);
    const QVariantMap map = status.first().first().toMap();
    QCOMPARE(map.value("LASTADDED").toString(), QStringLiteral("adding var/log/robot.log"));
    QCOMPARE(map.value("DOWNLOADPROGRESS"), QVariant(0));
    QCOMPARE(map.value("STATUS").toString(), QStringLiteral("compressing"));
}

void tst_LogDownload::hostileDownloadsWriteNothing_data()
{
    QTest::addColumn<QString>("logName");
    // A double, as JSON numbers are, because 3221225472 is beyond the int limit of 2147483647.
    QTest::addColumn<double>("fileSize");
    QTest::addColumn<bool>("emptyParts");
    QTest::addColumn<bool>("downloadsIsAFile");
    QTest::addColumn<QString>("error");
    const QString unwritable = QStringLiteral("Error writing %1/%2.zip");
    // Joined to the download folder, this name would land one level up as x.zip in HOME, which the
    // test looks for by name at the end.
    QTest::newRow("name leaves the folder") << "../x" << 10.0 << false << false << unwritable.arg(downloads(), "../x");
    QTest::newRow("hidden name") << ".x" << 10.0 << false << false << unwritable.arg(downloads(), ".x");
    QTest::newRow("empty name") << "" << 10.0 << false << false << unwritable.arg(downloads(), "");
    QTest::newRow("negative size") << "7" << -1.0 << false << false << "Invalid file size -1";
    QTest::newRow("three GiB") << "7" << 3221225472.0 << false << false << "Invalid file size 3221225472";
    // An empty part would never move the offset forward, so it has to end the download with an
    // error.
    QTest::newRow("empty part") << "7" << 10.0 << true << false << "Empty part at offset 0";
    QTest::newRow("folder cannot be written") << "7" << 10.0 << false << true << unwritable.arg(downloads(), "7");
}

void tst_LogDownload::hostileDownloadsWriteNothing()
{
    QFETCH(QString, logName);
    QFETCH(double, fileSize);
    QFETCH(bool, emptyParts);
    QFETCH(bool, downloadsIsAFile);
    QFETCH(QString, error);
    if (downloadsIsAFile) {
        QFile blocker(downloads());
        // Opening for writing creates an empty file where the folder should be, so nothing can be
        // created beneath it.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    // Taken after the blocking file is made, so that file counts as already present.
    const QStringList filesBefore = filesUnder(home->path());
    m_service->answer = [&](const QJsonObject& request) {
        if (request.value("ACTION").toString() == "compress")
            m_service->reply({{"RESPONSE", "getlog"}, {"NAME", logName}, {"ACTION", "compress"},
                              {"STATUS", "finished"}, {"FILESIZE", fileSize}});
        else if (request.value("ACTION").toString() == "part")
            m_service->reply({{"RESPONSE", "getlog"}, {"NAME", logName}, {"ACTION", "part"}},
                             emptyParts ? QByteArray() : QByteArray(request.value("SIZE").toInt(), 'z').left(int(fileSize)));
    };
    QSignalSpy status(m_robot, &Robot::downloadLogStatusChanged);
    m_robot->downloadLog(QStringLiteral("slave"), logName);
    // Waits for the error status, since ordinary progress statuses may come before it.
    QTRY_VERIFY(!status.isEmpty() && status.last().first().toMap().contains("ERROR"));

    QCOMPARE(status.last().first().toMap().value("ERROR").toString(), error);
    // Checks each status, not just the last, so a file announced before the error is caught too.
    for (const QList<QVariant>& emitted : qAsConst(status))
        QVERIFY(!emitted.first().toMap().contains("FILENAME"));
    QCOMPARE(filesUnder(home->path()), filesBefore);
    QVERIFY(!QFile::exists(home->path() + QStringLiteral("/x.zip")));
    m_service->answer = nullptr; // it refers to this function's values
}

void tst_LogDownload::answerForAnotherLogIsDropped()
{
    m_service->answer = [this](const QJsonObject&) {
        m_service->reply({{"RESPONSE", "getlog"}, {"NAME", "../evil"}, {"ACTION", "compress"}, {"STATUS", "finished"},
                          {"FILESIZE", 4}});
    };
    QSignalSpy status(m_robot, &Robot::downloadLogStatusChanged);
    m_robot->downloadLog(QStringLiteral("slave"), QStringLiteral("mine"));
    // The log line naming the foreign answer proves it was received; without that, the absence of
    // a status would prove nothing.
    QTRY_VERIFY(m_log->count(QStringLiteral("../evil")) > 0);
    // The answer was handled in the pump; a status would follow in the next loop turn.
    QCoreApplication::processEvents();
    QCOMPARE(status.count(), 0);
    // Just the compress request went out: the foreign "finished" did not start fetching parts.
    QCOMPARE(m_peer->logRequests().size(), 1);
    QCOMPARE(filesUnder(home->path()), QStringList());
}

QTEST_MAIN(tst_LogDownload)
#include "tst_logdownload.moc"
