/*
 * Reads small INI files into a Client that is never connected and checks how the entries are
 * merged, looked up, listed and saved. Entries come from a robot file and a user file, and the
 * user's value wins where both have the key. Setting a parameter changes the local value and the
 * user file even though the remote call fails. Each test, and each data row, starts with both
 * files freshly written in a new temporary directory.
 */
#include <QtTest>

#include "tiv_korvella_rpc_Client.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

using tiv::korvella::rpc::Client;

namespace {

// Replaces an existing file. The file object closes on return, so the content is there for a
// client that reads it next.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Takes the first argument of each recorded signal, the text; the level in the second argument is
// dropped.
QStringList logLines(const QSignalSpy &log)
{
    QStringList lines;
    for (const QList<QVariant> &line : log)
        lines << line.at(0).toString();
    return lines;
}

/// The lines of a parameter listing, which starts and ends with a line break, in any order.
QSet<QString> listingLines(const QString &listing)
{
    // A helper that returns a value cannot use QVERIFY, so a wrong frame comes back as a marker
    // line that matches no expected listing.
    if (!listing.startsWith('\n') || !listing.endsWith('\n'))
        return {QStringLiteral("(not framed by line breaks)")};
    // Cuts off the outer line breaks: "\n*a : 1\nb : 3\n" becomes "*a : 1" and "b : 3".
    const QStringList lines = listing.mid(1, listing.size() - 2).split('\n', Qt::SkipEmptyParts);
    return QSet<QString>(lines.begin(), lines.end());
}

} // namespace

// The client's local parameters: reading the two INI files, looking keys up and saving the user's entries.
class tst_ClientParameters : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void readingLogsEachFileAndTheListing();
    void missingFilesAreNoError();
    void damagedFileIsReported_data();
    void damagedFileIsReported();
    void readingAgainKeepsEarlierEntries();
    void localLookup_data();
    void localLookup();
    void userEntriesWinInTheUnion();
    void localSetParameterIsSavedEvenWhenTheCallFails();
    void savingKeepsOtherKeysOfTheFile();
    void savingWithoutAFileWritesNothing();

private:
    QString path(const char *name) const { return m_dir->filePath(QLatin1String(name)); }

    // Resetting the pointer deletes the previous directory along with its files.
    QScopedPointer<QTemporaryDir> m_dir;
};

// Key a is in both files with different values, so a result of 1 or 2 shows which file won. The
// key c below [group] is addressed as "group/c".
void tst_ClientParameters::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    QVERIFY(writeFile(path("robot.ini"), "a=2\nb=3\n"));
    QVERIFY(writeFile(path("user.ini"), "a=1\n[group]\nc=x\n"));
}

// Expects one line per file in reading order and then a single line holding the whole listing. The
// star marks entries from the user file, so b, found only in the robot file, has none.
void tst_ClientParameters::readingLogsEachFileAndTheListing()
{
    Client client;
    QSignalSpy log(&client, &Client::log);
    client.readParameters(path("robot.ini"), path("user.ini"));
    const QStringList lines = logLines(log);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0), "Success reading " + path("robot.ini"));
    QCOMPARE(lines.at(1), "Success reading " + path("user.ini"));
    // A key in both files is listed once, marked, with the user's value.
    QCOMPARE(listingLines(lines.at(2)), (QSet<QString>{"*a : 1", "b : 3", "*group/c : x"}));
    for (const QList<QVariant> &line : log)
        QCOMPARE(line.at(1).toInt(), 1);
}

// A missing file counts as read successfully and adds no entries. The listing is then a lone line
// break, not the empty string.
void tst_ClientParameters::missingFilesAreNoError()
{
    Client client;
    QSignalSpy log(&client, &Client::log);
    client.readParameters(path("none.ini"), path("neither.ini"));
    QCOMPARE(logLines(log),
             (QStringList{"Success reading " + path("none.ini"), "Success reading " + path("neither.ini"), "\n"}));
    QVERIFY(client.getLocalParameters().isEmpty());
}

void tst_ClientParameters::damagedFileIsReported_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: the path is a directory
    QTest::addColumn<QString>("status");
    QTest::addColumn<QVariantMap>("read");
    // The section header lacks its closing bracket, yet b is still read as "group/b" although the
    // status is an error.
    QTest::newRow("format error") << QByteArray("a=1\n[group\nb=2\n") << "FormatError"
                                  << QVariantMap{{"a", "1"}, {"group/b", "2"}};
    QTest::newRow("access error") << QByteArray() << "AccessError" << QVariantMap();
}

void tst_ClientParameters::damagedFileIsReported()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, status);
    QFETCH(QVariantMap, read);
    const QString damaged = path("damaged.ini");
    if (content.isEmpty())
        QVERIFY(QDir().mkpath(damaged));
    else
        QVERIFY(writeFile(damaged, content));

    Client client;
    QSignalSpy log(&client, &Client::log);
    // The second file does not exist, so the entries compared below can only come from the damaged
    // one.
    client.readParameters(damaged, path("none.ini"));
    QCOMPARE(logLines(log).value(0), status + " " + damaged);
    // What the settings store could read is taken all the same.
    QCOMPARE(client.getLocalParameters(), read);
}

// The second call names neither of the first two files, yet a, b and group/c remain and d is
// added: reading merges into what is there and does not start afresh.
void tst_ClientParameters::readingAgainKeepsEarlierEntries()
{
    Client client;
    client.readParameters(path("robot.ini"), path("user.ini"));
    QVERIFY(writeFile(path("robot2.ini"), "d=4\n"));
    client.readParameters(path("robot2.ini"), path("none.ini"));
    QCOMPARE(client.getLocalParameters(), (QVariantMap{{"a", "1"}, {"b", "3"}, {"d", "4"}, {"group/c", "x"}}));
}

// Removing "~/" wherever it occurs turns "~/group/~/c" into "group/c" and "b~/" into "b". Values
// are strings, as an INI file keeps no number type.
void tst_ClientParameters::localLookup_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("user entry") << "~/a" << QVariant("1");
    QTest::newRow("robot entry") << "~/b" << QVariant("3");
    QTest::newRow("without the prefix") << "a" << QVariant("1");
    QTest::newRow("in a group") << "~/group/c" << QVariant("x");
    QTest::newRow("every ~/ is removed") << "~/group/~/c" << QVariant("x");
    QTest::newRow("~/ not leading") << "b~/" << QVariant("3");
    QTest::newRow("missing") << "~/z" << QVariant("default");
}

void tst_ClientParameters::localLookup()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    Client client;
    client.readParameters(path("robot.ini"), path("user.ini"));
    // The second argument comes back only when neither file has the key, as in the "missing" row.
    QCOMPARE(client.getLocalParameter(key, "default"), value);
}

void tst_ClientParameters::userEntriesWinInTheUnion()
{
    Client client;
    client.readParameters(path("robot.ini"), path("user.ini"));
    QCOMPARE(client.getLocalParameters(), (QVariantMap{{"a", "1"}, {"b", "3"}, {"group/c", "x"}}));
}

// With no server the call returns false, but the new value must already be stored. In memory it
// stays the integer 3, while the file gives back the string "3".
void tst_ClientParameters::localSetParameterIsSavedEvenWhenTheCallFails()
{
    Client client;
    client.readParameters(path("robot.ini"), path("user.ini"));
    // Attached after reading, so the lines logged for the two files are not in the comparison.
    QSignalSpy log(&client, &Client::log);
    QVERIFY(!client.setParameter("~/speed", 3));
    QCOMPARE(logLines(log), QStringList{"No connection to the RPC server."});
    QCOMPARE(client.getLocalParameter("~/speed", 0), QVariant(3));
    QVERIFY(client.containsParameter("~/speed"));
    QCOMPARE(QSettings(path("user.ini"), QSettings::IniFormat).value("speed"), QVariant("3"));
}

void tst_ClientParameters::savingKeepsOtherKeysOfTheFile()
{
    Client client;
    client.readParameters(path("robot.ini"), path("user.ini"));
    // Another program adds a key; our next save leaves it.
    QSettings(path("user.ini"), QSettings::IniFormat).setValue("other", "kept");
    // The client read the file before "other" was added and does not know that key, so saving must
    // update the file, not replace it with the client's own entries.
    client.setParameter("~/a", 5);
    QSettings saved(path("user.ini"), QSettings::IniFormat);
    QCOMPARE(saved.value("a"), QVariant("5"));
    QCOMPARE(saved.value("group/c"), QVariant("x"));
    QCOMPARE(saved.value("other"), QVariant("kept"));
    // The entry b comes from the robot file and must not spill into the user's file on saving.
    QVERIFY(!saved.contains("b"));
}

// Without readParameters the client has no user file to save to. The test moves to an empty
// working directory, where a file created under a relative name would show up.
void tst_ClientParameters::savingWithoutAFileWritesNothing()
{
    const QString previous = QDir::currentPath();
    QTemporaryDir empty;
    QVERIFY(QDir::setCurrent(empty.path()));
    Client client;
    client.setParameter("~/speed", 1);
    client.saveUserParameters();
    // Hidden files are included, so a file whose name starts with a dot is noticed too.
    const QStringList written = QDir(empty.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // Restored before the check, because a failing QVERIFY2 leaves the function at once and later
    // tests would run in a removed directory.
    QDir::setCurrent(previous);
    QVERIFY2(written.isEmpty(), qPrintable(written.join(", ")));
    QCOMPARE(client.getLocalParameter("~/speed", 0), QVariant(1));
}

QTEST_GUILESS_MAIN(tst_ClientParameters)
#include "tst_clientparameters.moc"
