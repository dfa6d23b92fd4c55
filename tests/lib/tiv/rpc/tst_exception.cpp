/*
 * Pins the observable contract of the RPC exception class and the library version functions: exact
 * message texts, the detail suffix, the byte encoding of what(), default values and version
 * numbers. Qt Test runs the private slots one after another, and each builds its own values, so no
 * state passes between them. The message table is fed row by row into the test that shares its
 * name.
 */
#include <QtTest>

#include "tiv/rpc/tiv_rpc_Exception.h"
#include "tiv/rpc/tiv_rpc_common.h"

using tiv::rpc::ErrorCode;
using tiv::rpc::Exception;

class tst_Exception : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs this with messageFromErrorCode() through the _data suffix, so rename both
    // together.
    void messageFromErrorCode_data();
    void messageFromErrorCode();
    void messageWithAndWithoutDetail();
    void whatIsLatin1OfMessage();
    void defaultConstructedIsCode103();
    void libraryVersion();
};

void tst_Exception::messageFromErrorCode_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "No error.";
    QTest::newRow("1") << 1 << "No connection to the RPC server.";
    QTest::newRow("2") << 2 << "The specified server is not an RPC server.";
    QTest::newRow("3") << 3 << "The server is not compatible.";
    QTest::newRow("4") << 4 << "The specified function is not supported by the remote server.";
    QTest::newRow("5") << 5 << "The execution of the specified function was cancelled by the remote server.";
    QTest::newRow("6") << 6 << "Time out error during execution.";
    QTest::newRow("7") << 7 << "Wrong data format.";
    QTest::newRow("8") << 8 << "No such topic.";
    QTest::newRow("9") << 9 << "Improper topic name.";
    QTest::newRow("10") << 10 << "A topic with this name already exists.";
    QTest::newRow("11") << 11 << "Access denied.";
    QTest::newRow("12") << 12 << "Improper function name.";
    // The texts are compared exactly, so the absent full stop here is part of the expected result.
    QTest::newRow("13 has no full stop") << 13 << "Null data in local shared mem segment";
    // From here on the rows cover the fallback: 14, the codes from 100 up and a negative value
    // must all give the same text.
    QTest::newRow("14") << 14 << "Unknown error.";
    QTest::newRow("100 server internal") << 100 << "Unknown error.";
    QTest::newRow("102 server internal") << 102 << "Unknown error.";
    QTest::newRow("103 server internal") << 103 << "Unknown error.";
    QTest::newRow("negative") << -1 << "Unknown error.";
}

void tst_Exception::messageFromErrorCode()
{
    // QFETCH looks columns up by variable name and type, so both must match the addColumn calls.
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(Exception::messageFromErrorCode(ErrorCode(code)), text);
}

void tst_Exception::messageWithAndWithoutDetail()
{
    // The detail is appended after " : " and the base text keeps its full stop, hence ". :".
    // Without a detail the separator disappears too.
    QCOMPARE(Exception(tiv::rpc::NoSuchTopic, "odometry").getMessage(), QString("No such topic. : odometry"));
    QCOMPARE(Exception(tiv::rpc::NoSuchTopic).getMessage(), QString("No such topic."));
    QCOMPARE(Exception(tiv::rpc::NoSuchTopic, "7").detail(), QString("7"));
}

void tst_Exception::whatIsLatin1OfMessage()
{
    // The UTF-8 bytes c3 a9 decode to the single character U+00E9, which what() must return as the
    // one Latin-1 byte e9.
    Exception e(tiv::rpc::NoSuchTopic, QString::fromUtf8("caf\xc3\xa9"));
    QCOMPARE(QByteArray(e.what()), QByteArray("No such topic. : caf\xe9"));
    Exception copy = e;
    QCOMPARE(copy.errorCode(), tiv::rpc::NoSuchTopic);
    QCOMPARE(QByteArray(copy.what()), QByteArray(e.what()));
}

void tst_Exception::defaultConstructedIsCode103()
{
    Exception e;
    QCOMPARE(int(e.errorCode()), 103);
    QVERIFY(e.detail().isEmpty());
}

void tst_Exception::libraryVersion()
{
    QCOMPARE(tiv::rpc::getLibraryVersionString(), QString("100"));
    QCOMPARE(tiv::rpc::getLibraryMajorVersion(), 1);
    QCOMPARE(tiv::rpc::getLibraryMinorVersion(), 0);
    QCOMPARE(tiv::rpc::getLibraryPatchVersion(), 0);
    QCOMPARE(tiv::rpc::getLibraryDate(), 100);
    // Every output pointer may be null, in any of the combinations used here.
    tiv::rpc::getLibraryVersion(nullptr, nullptr, nullptr, nullptr, nullptr);
    QString suffix;
    tiv::rpc::getLibraryVersion(nullptr, nullptr, nullptr, &suffix, nullptr);
    QCOMPARE(suffix, QString("na"));
    // Starting from -1, which no expected value equals, exposes an output that was never written.
    int major = -1, minor = -1, patch = -1, date = -1;
    tiv::rpc::getLibraryVersion(&major, &minor, &patch, nullptr, &date);
    QCOMPARE(QList<int>({major, minor, patch, date}), QList<int>({1, 0, 0, 100}));
    QCOMPARE(tiv::rpc::Common::versionRequest, QString("__getServerVersion__"));
}

// The guiless main needs no display. The moc include must follow the class, because Q_OBJECT is
// used in a .cpp file.
QTEST_GUILESS_MAIN(tst_Exception)
#include "tst_exception.moc"
