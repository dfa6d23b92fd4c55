/*
 * Checks the server's parameter store. Settings from a default and a user INI file are merged,
 * with the user's value winning, and published as one map whose own entries carry the application
 * name as prefix. Keys that start with "~/" belong to this server and are saved to the user file,
 * while other keys live in the map alone. The tests work on files in a temporary folder made
 * afresh for each run, and read the results through the server's methods, a topic listener, the
 * log and finally the remote functions.
 */
#include <QtTest>

#include "serverfixture.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

using namespace servertest;

namespace {

// Set as the application name, it becomes the prefix of the server's own keys: "speed" in a file
// is published as "robotd/speed".
const char serverName[] = "robotd";

/// Every parameter map the server publishes, as its own listener of the parameter topic receives it.
class ParameterWatcher
{
public:
    // Has to be created before the call under test, because the tests count the maps from the
    // first publication on.
    explicit ParameterWatcher(Server &server)
    {
        server.registerTopicListener(
            QStringLiteral("tiv_korvella_rpc_parameters"),
            QSharedPointer<tiv::rpc::TopicListenerBase>(
                new tiv::rpc::detail::TopicListener<ParameterWatcher, tiv::rpc::serialization::Primitive<QVariantMap>>(
                    this, &ParameterWatcher::published)));
    }

    QList<QVariantMap> maps;

private:
    void published(const tiv::rpc::serialization::Primitive<QVariantMap> &map, const tiv::rpc::ClientInfo &,
                   tiv::rpc::ErrorCode)
    {
        // One entry per publication, in order, so the length of the list is the number of
        // publications.
        maps << map.value;
    }
};

void writeIni(const QString &path, const QVariantMap &entries)
{
    // The entries reach the disk when the QSettings object is destroyed at the end of the
    // function. A key such as "SHM/image0" is stored in the section SHM.
    QSettings file(path, QSettings::IniFormat);
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        file.setValue(it.key(), it.value());
}

QVariantMap readIni(const QString &path)
{
    QVariantMap entries;
    // INI files hold text, so numbers come back as strings: a saved 2 is read as "2". Expected
    // maps for this function must therefore use strings.
    const QSettings file(path, QSettings::IniFormat);
    for (const QString &key : file.allKeys())
        entries.insert(key, file.value(key));
    return entries;
}

/// The lines of a listing after its leading line feed, sorted (their order is not defined).
QStringList listingLines(const QString &logLine)
{
    // The listing starts and ends with a line feed, so splitting gives an empty string at either
    // end; sorting moves both to the front.
    QStringList lines = logLine.split(QLatin1Char('\n'));
    lines.sort();
    return lines;
}

} // namespace

// The parameter store: two INI files, the published map and the five parameter functions.
class tst_ServerParameters : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void readingMergesBothFilesAndPublishes();
    void readingEmptyFiles();
    void fileStatusIsLogged_data();
    void fileStatusIsLogged();
    void lookUp_data();
    void lookUp();
    void userParameterIsSavedAndSurvivesARestart();
    void userKeyLosesEveryMarker();
    void otherKeysLiveInTheMapOnly();
    void setParametersMergesAndAlwaysPublishes();
    void failureToSaveIsLogged();
    void remoteFunctions();

private:
    // Owns the folder of the current run; resetting it deletes the folder with its files.
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_defaults;
    QString m_user;
};

void tst_ServerParameters::initTestCase()
{
    registerSignalTypes();
    // Must be set before a server reads its files, since the expected keys contain this name.
    QCoreApplication::setApplicationName(serverName);
}

void tst_ServerParameters::init()
{
    // Qt Test calls this before each test function and each data row, so no file is carried over.
    // Only the paths are set; a test that writes nothing starts with both files missing.
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_defaults = m_folder->filePath("default.ini");
    m_user = m_folder->filePath("user.ini");
}

void tst_ServerParameters::cleanup()
{
    m_folder.reset();
}

void tst_ServerParameters::readingMergesBothFilesAndPublishes()
{
    // "speed" is in both files with different values; the other keys are in one file only.
    writeIni(m_defaults, {{"speed", 1}, {"SHM/image0", 100}, {"name", "default"}});
    writeIni(m_user, {{"speed", 2}, {"extra", "x"}});
    Server server;
    ParameterWatcher watcher(server);
    LogRecorder log(&server);

    server.readParameters(m_defaults, m_user);

    // All values are strings because they come from text files.
    const QVariantMap published{
        {"robotd/speed", "2"}, {"robotd/SHM/image0", "100"}, {"robotd/name", "default"}, {"robotd/extra", "x"}};
    QCOMPARE(server.getParameters(), published);
    // Exactly one map: the two files are merged first and then published together, not one after
    // the other.
    QTRY_COMPARE(watcher.maps, QList<QVariantMap>{published});
    QTRY_COMPARE(log.lines().size(), 3);
    QCOMPARE(log.lines().at(0), QStringLiteral("1 Success reading %1").arg(m_defaults));
    QCOMPARE(log.lines().at(1), QStringLiteral("1 Success reading %1").arg(m_user));
    QVERIFY(log.lines().at(2).startsWith("1 \n"));
    // A key of both files is listed once, marked, with the user's value.
    QCOMPARE(listingLines(log.lines().at(2).mid(2)),
             QStringList({"", "", "*extra : x", "*speed : 2", "SHM/image0 : 100", "name : default"}));
}

void tst_ServerParameters::readingEmptyFiles()
{
    writeIni(m_defaults, {});
    writeIni(m_user, {});
    Server server;
    ParameterWatcher watcher(server);
    LogRecorder log(&server);

    server.readParameters(m_defaults, m_user);

    // Without entries the listing is a lone line feed.
    QTRY_COMPARE(log.lines(), QStringList({QStringLiteral("1 Success reading %1").arg(m_defaults),
                                           QStringLiteral("1 Success reading %1").arg(m_user), "1 \n"}));
    // The empty map is published too, so the watcher holds one empty map rather than no map.
    QTRY_COMPARE(watcher.maps, QList<QVariantMap>{QVariantMap()});
}

void tst_ServerParameters::fileStatusIsLogged_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: the path is a folder
    QTest::addColumn<QString>("status");

    // The section header lacks its closing bracket, which QSettings reports as a format error.
    QTest::newRow("unclosed section") << QByteArray("[SHM\nimage0=5\n") << "FormatError";
    QTest::newRow("folder") << QByteArray() << "AccessError";
}

void tst_ServerParameters::fileStatusIsLogged()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, status);
    if (content.isEmpty()) {
        // A folder now has the user file's name, so it cannot be opened for reading as a file.
        QVERIFY(QDir().mkpath(m_user));
    } else {
        // The file is closed at the end of this block, before the server reads it.
        QFile file(m_user);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    Server server;
    LogRecorder log(&server);

    server.readParameters(m_defaults, m_user);

    QTRY_COMPARE(log.lines().size(), 3);
    // The default file does not exist in these rows; a missing file counts as a successful, empty
    // read.
    QCOMPARE(log.lines().at(0), QStringLiteral("1 Success reading %1").arg(m_defaults));
    // The failure is logged with its status, but does not stop the reading: the listing still
    // follows as the third line.
    QCOMPARE(log.lines().at(1), QStringLiteral("1 %1 %2").arg(status, m_user));
}

void tst_ServerParameters::lookUp_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("contained");

    const QVariant fallback("fallback");
    QTest::newRow("user file wins") << "~/x" << QVariant("user") << true;
    QTest::newRow("default file next") << "~/y" << QVariant("default only") << true;
    QTest::newRow("caller's default last") << "~/w" << fallback << false;
    // The file entry "x" is published as "robotd/x", so the bare "x" matches nothing and gives the
    // caller's default.
    QTest::newRow("other keys skip the files") << "x" << fallback << false;
    QTest::newRow("own published entry") << "robotd/x" << QVariant("user") << true;
    // Set at run time, so it keeps its type: an int 5 and not the string "5".
    QTest::newRow("another owner's entry") << "other/z" << QVariant(5) << true;
}

void tst_ServerParameters::lookUp()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(bool, contained);
    writeIni(m_defaults, {{"x", "default"}, {"y", "default only"}});
    writeIni(m_user, {{"x", "user"}});
    Server server;
    server.readParameters(m_defaults, m_user);
    // Merged into the map that the files have filled; the entries under "robotd/" stay.
    server.setParameters({{"other/z", 5}});

    // The default is passed in all rows but may only come out when neither the files nor the map
    // have the key.
    QCOMPARE(server.getParameter(key, "fallback"), value);
    QCOMPARE(server.containsParameter(key), contained);
}

void tst_ServerParameters::userParameterIsSavedAndSurvivesARestart()
{
    // An entry that is already in the user file must survive when another one is saved.
    writeIni(m_user, {{"kept", "yes"}});
    {
        Server server;
        ParameterWatcher watcher(server);
        server.readParameters(m_defaults, m_user);
        server.setParameter("~/speed", 2);

        // Within the same server the value is still the int that was set; only after a restart
        // does it come from text.
        QCOMPARE(server.getParameter("~/speed"), QVariant(2));
        QVERIFY(server.containsParameter("~/speed"));
        QCOMPARE(server.getParameters().value("robotd/speed"), QVariant(2));
        // The first map comes from reading the files, the second from setting the value.
        QTRY_COMPARE(watcher.maps.size(), 2);
        QCOMPARE(watcher.maps.last().value("robotd/speed"), QVariant(2));
        QCOMPARE(readIni(m_user), QVariantMap({{"kept", "yes"}, {"speed", "2"}}));
    }
    // The first server is gone by now, so the value can only come from the file.
    Server restarted;
    restarted.readParameters(m_defaults, m_user);
    QCOMPARE(restarted.getParameter("~/speed").toInt(), 2);
}

void tst_ServerParameters::userKeyLosesEveryMarker()
{
    Server server;
    server.readParameters(m_defaults, m_user);
    // Both "~/" are removed, not just the leading one: "~/a~/b" becomes "ab", stored as "ab" in
    // the file and "robotd/ab" in the map.
    server.setParameter("~/a~/b", 3);

    QCOMPARE(server.getParameter("~/ab"), QVariant(3));
    QCOMPARE(server.getParameters(), QVariantMap({{"robotd/ab", 3}}));
    QCOMPARE(readIni(m_user), QVariantMap({{"ab", "3"}}));
}

void tst_ServerParameters::otherKeysLiveInTheMapOnly()
{
    Server server;
    server.readParameters(m_defaults, m_user);
    server.setParameter("tool/speed", 4);

    QCOMPARE(server.getParameter("tool/speed"), QVariant(4));
    QVERIFY(!server.containsParameter("~/speed"));
    // A key without the marker saves nothing, so the user file is not even created.
    QVERIFY(!QFile::exists(m_user));
}

void tst_ServerParameters::setParametersMergesAndAlwaysPublishes()
{
    Server server;
    ParameterWatcher watcher(server);
    server.setParameters({{"a/one", 1}, {"a/two", 2}});
    // Replaces "a/two" and leaves "a/one" as it was.
    server.setParameters({{"a/two", 22}});
    // Nothing changes, yet a map is published again; that is why the merged map is expected twice.
    server.setParameters({});

    const QVariantMap merged{{"a/one", 1}, {"a/two", 22}};
    QCOMPARE(server.getParameters(), merged);
    QTRY_COMPARE(watcher.maps,
                 QList<QVariantMap>({QVariantMap{{"a/one", 1}, {"a/two", 2}}, merged, merged}));
}

void tst_ServerParameters::failureToSaveIsLogged()
{
    // A file where the user file's folder should be: the user file cannot be written.
    const QString blocker = m_folder->filePath("blocker");
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString unwritable = blocker + "/user.ini";
    Server server;
    server.readParameters(m_defaults, unwritable);
    // Attached only after the reading, so its lines are not recorded and the save error is the
    // only one.
    LogRecorder log(&server);

    server.setParameter("~/speed", 2);

    QTRY_COMPARE(log.lines(), QStringList{QStringLiteral("1 Error saveUserParameters: cannot write %1").arg(unwritable)});
    // The value is in use although it could not be written; only the saving is lost.
    QCOMPARE(server.getParameter("~/speed"), QVariant(2));
}

void tst_ServerParameters::remoteFunctions()
{
    using namespace tiv::rpc::serialization;
    writeIni(m_defaults, {{"speed", 1}});
    // The files are read in the set-up callback, so the parameters are there before the client
    // connects. The constructor's topics suffice, as the parameter functions do not need init().
    PeerServer host([&](Server &server) { server.readParameters(m_defaults, m_user); },
                    PeerServer::Topics::ConstructorOnly);
    const auto client = connectedClient(host.address(), "tool");
    QVERIFY(client);
    const auto key = [](const char *text) { return QSharedPointer<String>::create(QString::fromLatin1(text)); };

    const auto set = QSharedPointer<tiv_korvella_rpc_set_parameter_t>::create();
    set->key->value = QStringLiteral("~/speed");
    // The user value 3 now stands over the default file's 1.
    set->value->value = 3;
    QVERIFY(remoteCall<Primitive<bool>>(*client, "tiv_korvella_rpc_set_parameter", set).value);
    QVERIFY(remoteCall<Primitive<bool>>(*client, "tiv_korvella_rpc_set_parameters",
                                        QSharedPointer<Primitive<QVariantMap>>::create(QVariantMap{{"tool/rate", 7}}))
                .value);

    QCOMPARE(remoteCall<Primitive<QVariant>>(*client, "tiv_korvella_rpc_get_parameter", key("robotd/speed")).value,
             QVariant(3));
    QCOMPARE(remoteCall<Primitive<QVariant>>(*client, "tiv_korvella_rpc_get_parameter", key("~/speed")).value,
             QVariant(3));
    // An unknown key answers with an invalid QVariant rather than an error.
    QVERIFY(!remoteCall<Primitive<QVariant>>(*client, "tiv_korvella_rpc_get_parameter", key("nothing")).value.isValid());
    QCOMPARE(remoteCall<Primitive<QVariantMap>>(*client, "tiv_korvella_rpc_get_parameters", Serializable::empty).value,
             QVariantMap({{"robotd/speed", 3}, {"tool/rate", 7}}));
    // Only the default file's very keys count as contained.
    QVERIFY(remoteCall<Primitive<bool>>(*client, "tiv_korvella_rpc_contains_parameter", key("speed")).value);
    // The remote check is narrower than containsParameter(), which accepts both the "~/" and the
    // published form: here "robotd/speed" and "~/speed" are refused although both can be read.
    QVERIFY(!remoteCall<Primitive<bool>>(*client, "tiv_korvella_rpc_contains_parameter", key("robotd/speed")).value);
    QVERIFY(!remoteCall<Primitive<bool>>(*client, "tiv_korvella_rpc_contains_parameter", key("~/speed")).value);
    // "tool/rate" is missing from the file, because only the key with the marker was saved.
    QCOMPARE(readIni(m_user), QVariantMap({{"speed", "3"}}));
}

QTEST_GUILESS_MAIN(tst_ServerParameters)
#include "tst_serverparameters.moc"
