// Reading what a peer sent: JSON members read leniently, counts capped, offsets and sizes that no slice takes
// when they are no whole numbers, and images whose declared size is checked before they are decoded.

#include "apptest_images.h"

#include "PeerImageReader.h"
#include "PeerJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// Data rows are parsed from bytes, as a peer would send them. The readers report no error aloud: a
// bad member comes back as 0, -1 or an empty text, and a bad image as a null one.
class tst_PeerReading : public QObject
{
    Q_OBJECT
private slots:
    void integer_data();
    void integer();
    void offsetOrSize_data();
    void offsetOrSize();
    void textAndNumberDefaults();
    void recordsAreCapped();
    void images_data();
    void images();
};

// Only a whole number that fits an int is taken. The text "5" is not converted and 1.5 is not cut
// to 1; both read as 0, like a missing member.
void tst_PeerReading::integer_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("expected");
    QTest::newRow("whole") << QByteArray(R"({"v":42})") << 42;
    QTest::newRow("negative") << QByteArray(R"({"v":-7})") << -7;
    QTest::newRow("missing") << QByteArray(R"({})") << 0;
    QTest::newRow("text") << QByteArray(R"({"v":"5"})") << 0;
    QTest::newRow("fraction") << QByteArray(R"({"v":1.5})") << 0;
    QTest::newRow("beyond 32 bits") << QByteArray(R"({"v":4294967296})") << 0;
}

void tst_PeerReading::integer()
{
    QFETCH(QByteArray, json);
    QFETCH(int, expected);
    QCOMPARE(PeerJson::integer(QJsonDocument::fromJson(json).object(), QStringLiteral("v")), expected);
}

// A missing member or one that is no number reads as 0, while a number that is not usable gives
// -1, so the caller can tell the two apart. 4294967296 is 2^32 and fits qint64; above 2^53 a
// double can no longer hold every whole number.
void tst_PeerReading::offsetOrSize_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("whole") << QByteArray(R"({"v":100000})") << qint64(100000);
    QTest::newRow("beyond 32 bits") << QByteArray(R"({"v":4294967296})") << qint64(4294967296);
    QTest::newRow("missing") << QByteArray(R"({})") << qint64(0);
    QTest::newRow("boolean") << QByteArray(R"({"v":true})") << qint64(0);
    QTest::newRow("fraction") << QByteArray(R"({"v":0.5})") << qint64(-1);
    QTest::newRow("beyond 2^53") << QByteArray(R"({"v":1e300})") << qint64(-1);
}

void tst_PeerReading::offsetOrSize()
{
    QFETCH(QByteArray, json);
    QFETCH(qint64, expected);
    QCOMPARE(PeerJson::offsetOrSize(QJsonDocument::fromJson(json).object().value(QStringLiteral("v"))), expected);
}

// Neither reader converts between types: the text "1" gives 0.0 as a number and the number 2 gives
// an empty text.
void tst_PeerReading::textAndNumberDefaults()
{
    const QJsonObject object = QJsonDocument::fromJson(R"({"n":"1","t":2,"x":2.5,"s":"a"})").object();
    QCOMPARE(PeerJson::number(object, QStringLiteral("n")), 0.0);
    QCOMPARE(PeerJson::number(object, QStringLiteral("x")), 2.5);
    QCOMPARE(PeerJson::text(object, QStringLiteral("t")), QString());
    QCOMPARE(PeerJson::text(object, QStringLiteral("s")), QStringLiteral("a"));
}

void tst_PeerReading::recordsAreCapped()
{
    QJsonArray many;
    // Each id equals its index, so the last record kept must have the id maxEntries - 1. That
    // shows the five surplus elements are dropped from the end.
    for (int i = 0; i < PeerJson::maxEntries + 5; ++i)
        many.append(i == 0 ? QJsonValue(7) : QJsonValue(QJsonObject{{"id", i}}));
    const QList<QJsonObject> records = PeerJson::records(QJsonObject{{"DATA", many}}, QStringLiteral("DATA"), "test");
    QCOMPARE(records.size(), PeerJson::maxEntries);
    // An element that is not an object reads as an empty one.
    QVERIFY(records.first().isEmpty());
    QCOMPARE(PeerJson::integer(records.last(), QStringLiteral("id")), PeerJson::maxEntries - 1);
    QCOMPARE(PeerJson::capped(QJsonArray{1, 2}, "test"), (QJsonArray{1, 2}));
}

// The limit is inclusive and applies to the longer side: a 40 by 20 image passes at 40 and is
// refused at 39. A given format is binding, so a PNG announced as "jpg" is refused and not
// detected anew.
void tst_PeerReading::images_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("maxSide");
    QTest::addColumn<QSize>("expected");
    const QByteArray png = apptest::png(apptest::filled(QSize(40, 20), Qt::white));
    QTest::newRow("png detected") << png << QByteArray() << 4096 << QSize(40, 20);
    QTest::newRow("png as png") << png << QByteArray("png") << 4096 << QSize(40, 20);
    QTest::newRow("png is no jpeg") << png << QByteArray("jpg") << 4096 << QSize();
    QTest::newRow("side at the limit") << png << QByteArray() << 40 << QSize(40, 20);
    QTest::newRow("side above the limit") << png << QByteArray() << 39 << QSize();
    QTest::newRow("declared giant") << apptest::hugeBlackPng(20000) << QByteArray("png") << 8192 << QSize();
    QTest::newRow("garbage") << QByteArray("not an image") << QByteArray() << 4096 << QSize();
    QTest::newRow("empty") << QByteArray() << QByteArray() << 4096 << QSize();
}

void tst_PeerReading::images()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, format);
    QFETCH(int, maxSide);
    QFETCH(QSize, expected);
    const QImage image = PeerImageReader::read(bytes, format, maxSide);
    // A null QImage has the size 0 by 0, while QSize() is -1 by -1, so a refused image is mapped
    // to the value in the table.
    QCOMPARE(image.isNull() ? QSize() : image.size(), expected);
    // fits() takes no format, so it can agree with read() only on the rows where the format is
    // detected.
    if (format.isEmpty())
        QCOMPARE(PeerImageReader::fits(bytes, maxSide), expected.isValid());
}

QTEST_MAIN(tst_PeerReading)
#include "tst_peerreading.moc"
