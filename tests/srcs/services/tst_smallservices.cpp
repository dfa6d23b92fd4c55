/*
 * Tests the settings, the message log, the help pages, the folder display and the distance
 * helpers. initTestCase() names the settings store and redirects file URLs to m_catcher, and
 * init() empties both before each test and data row, so every row starts from the defaults. The
 * settings tests write through one object and read back through a fresh QSettings or AppSettings,
 * which shows that a value was stored and not merely held. The log tests keep their files in
 * m_dir, and the help and folder tests compare the caught URLs.
 */
#include "AppSettings.h"
#include "Help.h"
#include "Log.h"
#include "Utils.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Takes the URLs that would otherwise go to the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this slot by the name "open" given in initTestCase(), so a rename
    // compiles but breaks the redirection.
    void open(const QUrl& url) { urls << url; }
};

class TestSmallServices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void settingsDefaults_data();
    void settingsDefaults();
    void settingWrittenOnlyOnChange_data();
    void settingWrittenOnlyOnChange();
    void rotationWithinToleranceIsNoChange();
    void valueOfAnotherTypeConverts();

    void logKeepsTheNewest1000Rows();
    void logDataRolesAndRange();
    void logFileTakesEveryRowWhenEnabled();
    void logUrlIsRememberedAndRewritesTheFile();

    void helpOpensThePageOfTheLanguage_data();
    void helpOpensThePageOfTheLanguage();
    void showInFolder();
    void distanceAndConstants();

private:
    UrlCatcher m_catcher;
    QTemporaryDir m_dir;
};

void TestSmallServices::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // A QSettings made without arguments takes its store from these two names, so they must be set
    // before the first one is used.
    QCoreApplication::setOrganizationName(QStringLiteral("TIV GmbH"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_smallservices"));
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_catcher, "open");
    QVERIFY(m_dir.isValid());
}

void TestSmallServices::init()
{
    QSettings().clear();
    m_catcher.urls.clear();
}

void TestSmallServices::cleanupTestCase()
{
    // The handler points at a member of this object and must be gone before the object is.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QSettings().clear();
}

void TestSmallServices::settingsDefaults_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("rotateMap") << "rotateMap" << QVariant(false);
    QTest::newRow("mapRotationDeg") << "mapRotationDeg" << QVariant(0.0);
    QTest::newRow("gridVisible") << "gridVisible" << QVariant(false);
    QTest::newRow("gridLabelsVisible") << "gridLabelsVisible" << QVariant(false);
    QTest::newRow("showJobList") << "showJobList" << QVariant(true);
    QTest::newRow("showDebugVis") << "showDebugVis" << QVariant(false);
    QTest::newRow("language") << "language" << QVariant(QStringLiteral("en"));
    QTest::newRow("animationsEnabled") << "animationsEnabled" << QVariant(false);
}

void TestSmallServices::settingsDefaults()
{
    QFETCH(QString, property);
    QFETCH(QVariant, value);
    AppSettings settings;
    // A misspelt property name gives an invalid variant, so a wrong row fails here and does not
    // pass by accident.
    QCOMPARE(settings.property(property.toLatin1().constData()), value);
}

// Each value must differ from the default listed in settingsDefaults_data(), or the write would be
// no change and the expected signal would not come.
void TestSmallServices::settingWrittenOnlyOnChange_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("other");
    QTest::newRow("rotateMap") << "rotateMap" << QVariant(true);
    QTest::newRow("mapRotationDeg") << "mapRotationDeg" << QVariant(45.5);
    QTest::newRow("gridVisible") << "gridVisible" << QVariant(true);
    QTest::newRow("gridLabelsVisible") << "gridLabelsVisible" << QVariant(true);
    QTest::newRow("showJobList") << "showJobList" << QVariant(false);
    QTest::newRow("showDebugVis") << "showDebugVis" << QVariant(true);
    QTest::newRow("language") << "language" << QVariant(QStringLiteral("de"));
    QTest::newRow("animationsEnabled") << "animationsEnabled" << QVariant(true);
}

void TestSmallServices::settingWrittenOnlyOnChange()
{
    QFETCH(QString, property);
    QFETCH(QVariant, other);
    AppSettings settings;
    const QByteArray name = property.toLatin1();
    // The notify signal is looked up from the property name, which lets one test body serve all
    // rows.
    const QMetaProperty meta = settings.metaObject()->property(settings.metaObject()->indexOfProperty(name));
    QSignalSpy changed(&settings, meta.notifySignal());

    // The default again: nothing written, nothing said.
    QVERIFY(settings.setProperty(name, settings.property(name)));
    QCOMPARE(changed.count(), 0);
    QVERIFY(!QSettings().contains(property));

    QVERIFY(settings.setProperty(name, other));
    QCOMPARE(changed.count(), 1);
    // Compared as text, because a settings store may hand back a boolean or a number as a string.
    QCOMPARE(QSettings().value(property).toString(), other.toString());
    QCOMPARE(AppSettings().property(name), other);

    QVERIFY(settings.setProperty(name, other));
    QCOMPARE(changed.count(), 1);
}

// A step of 0.005 from 10 is ignored and leaves the stored 10 as it is; a step of 0.02 is written
// and announced.
void TestSmallServices::rotationWithinToleranceIsNoChange()
{
    AppSettings settings;
    settings.setMapRotationDeg(10);
    QSignalSpy changed(&settings, &AppSettings::mapRotationDegChanged);
    settings.setMapRotationDeg(10.005);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(QSettings().value("mapRotationDeg").toDouble(), 10.0);
    settings.setMapRotationDeg(10.02);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(QSettings().value("mapRotationDeg").toDouble(), 10.02);
}

void TestSmallServices::valueOfAnotherTypeConverts()
{
    // The stored text is no number, so the rotation reads as 0.
    QSettings().setValue("mapRotationDeg", "north");
    QCOMPARE(AppSettings().mapRotationDeg(), 0.0);
}

// The 1001st insert pushes out row "0", which gives one removal. Row 0 then holds "1" and row 999
// holds "1000". newMessage still counts all 1001.
void TestSmallServices::logKeepsTheNewest1000Rows()
{
    Log log;
    QSignalSpy removed(&log, &QAbstractItemModel::rowsRemoved);
    QSignalSpy messages(&log, &Log::newMessage);
    for (int i = 0; i < 1001; ++i)
        log.insert({QString::number(i), QStringLiteral("detail")});
    QCOMPARE(log.rowCount(), 1000);
    QCOMPARE(messages.count(), 1001);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(log.data(log.index(0), Log::MessageRole).toString(), QStringLiteral("1"));
    QCOMPARE(log.data(log.index(999), Log::MessageRole).toString(), QStringLiteral("1000"));
}

// 257 and 258 are Qt::UserRole, which is 256, plus 1 and 2. An unknown role on a valid row gives
// "na", while a row outside the model gives the range text, whatever the role.
void TestSmallServices::logDataRolesAndRange()
{
    Log log;
    log.insert({QStringLiteral("text"), QStringLiteral("where")});
    QCOMPARE(log.roleNames().value(257), QByteArray("message"));
    QCOMPARE(log.roleNames().value(258), QByteArray("detail"));
    QCOMPARE(log.data(log.index(0), 257).toString(), QStringLiteral("text"));
    QCOMPARE(log.data(log.index(0), 258).toString(), QStringLiteral("where"));
    QCOMPARE(log.data(log.index(0), 300).toString(), QStringLiteral("na"));
    QCOMPARE(log.data(log.index(1), 257).toString(), QStringLiteral("index out of range"));
    QCOMPARE(log.data(log.index(-1), 257).toString(), QStringLiteral("index out of range"));
}

void TestSmallServices::logFileTakesEveryRowWhenEnabled()
{
    const QString path = m_dir.filePath(QStringLiteral("enabled.log"));
    QFile stale(path);
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("old contents\n");
    stale.close();

    Log log;
    log.setUrl(QUrl::fromLocalFile(path));
    // Inserted while the log is off, yet it appears in the file later: turning the log on writes
    // the rows held so far in place of the old contents.
    log.insert({QStringLiteral("first"), QStringLiteral("a")});
    QSignalSpy enabled(&log, &Log::enabledChanged);
    log.setEnabled(true);
    log.setEnabled(true);
    QCOMPARE(enabled.count(), 1);
    log.insert({QStringLiteral("second"), QStringLiteral("b")});

    // The log is still alive here, so each row must reach the file without waiting for the log to
    // be closed.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("-----  a  -----\nfirst\n-----  b  -----\nsecond\n"));
}

void TestSmallServices::logUrlIsRememberedAndRewritesTheFile()
{
    const QString path = m_dir.filePath(QStringLiteral("moved.log"));
    {
        Log log;
        QCOMPARE(log.fileName(), QString());
        log.setEnabled(true);
        // At this point the log has no file. The row is kept in memory and written once setUrl()
        // names one.
        log.insert({QStringLiteral("kept"), QStringLiteral("d")});
        QSignalSpy fileNameChanged(&log, &Log::fileNameChanged);
        log.setUrl(QUrl::fromLocalFile(path));
        log.setUrl(QUrl::fromLocalFile(path));
        QCOMPARE(fileNameChanged.count(), 1);
        QCOMPARE(log.url(), QUrl::fromLocalFile(path));
    }
    QCOMPARE(QSettings().value("logfile").toString(), path);
    // A new log takes its file name from the settings. The contents are read after it was made, so
    // making it must not empty the file.
    QCOMPARE(Log().fileName(), path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("-----  d  -----\nkept\n"));
}

// Only "de" leads to its own folder and everything else here falls back to "en". The path-like row
// shows that the setting does not become part of the URL unchecked.
void TestSmallServices::helpOpensThePageOfTheLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("folder");
    QTest::newRow("de") << "de" << "de";
    QTest::newRow("en") << "en" << "en";
    QTest::newRow("a path is not a language") << "../../etc" << "en";
    QTest::newRow("unknown") << "fr" << "en";
}

void TestSmallServices::helpOpensThePageOfTheLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, folder);
    AppSettings().setLanguage(language);
    Help().open();
    QCOMPARE(m_catcher.urls,
             QList<QUrl>{QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + "/help/" + folder + "/index.html")});
}

// robot.zip is not created, so the parent folder is found from the path alone. A folder is opened
// itself, not its parent.
void TestSmallServices::showInFolder()
{
    const QString file = m_dir.filePath(QStringLiteral("robot.zip"));
    Utils utils;
    utils.showInFolder(file);
    utils.showInFolder(m_dir.path());
    QCOMPARE(m_catcher.urls, (QList<QUrl>{QUrl::fromLocalFile(QDir(m_dir.path()).absolutePath()),
                                          QUrl::fromLocalFile(QDir(m_dir.path()).absolutePath())}));
}

// Both pairs are 3 apart in x and 4 in y, which gives 5.
void TestSmallServices::distanceAndConstants()
{
    QCOMPARE(Utils::distance(1, 2, 4, 6), 5.0);
    QCOMPARE(Utils::distance(QPointF(-1, -1), QPointF(2, 3)), 5.0);
    QCOMPARE(Utils::minPathCorridorWidth, 0.8);
    QCOMPARE(Utils::pathNodeSearchRadius, 0.5);
    QCOMPARE(Utils::goalPoseSearchRadius, 0.5);
    QCOMPARE(Utils::stationSearchRadius, 0.5);
    QCOMPARE(Utils::minNodeDistance, 0.1);
}

QTEST_MAIN(TestSmallServices)
#include "tst_smallservices.moc"
