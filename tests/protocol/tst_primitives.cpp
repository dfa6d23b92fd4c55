/*
 * Pins down the wire form of single values and containers by comparing encoded samples with bytes
 * written by hand. Most of the work is in two templates: one checks the empty value, the encoding,
 * the reading back and all shorter prefixes of a sample, the other feeds counts that the data
 * cannot satisfy. Macros wrap them so that a failure inside a template also ends the calling test
 * and names the type. Numbers are big-endian, and text and containers start with a four-byte
 * count. The remaining tests cover what a round trip cannot show, such as null against empty or
 * fields that are not sent.
 */
#include <QtTest>

#include "payloadtest.h"
#include "tiv/rpc/tiv_rpc_ClientInfo.h"
#include "tiv/rpc/tiv_rpc_serialization_Primitive.h"
#include "tiv_korvella_rpc_types.h"
#include "tivtest_bytes.h"

#include <QHostAddress>
#include <QPointF>
#include <QStringList>
#include <QVariant>

#include <type_traits>

using payloadtest::decode;
using payloadtest::encode;
using tiv::rpc::ClientInfo;
using tiv::rpc::ClientInfoSet;
using tiv::rpc::NoError;
using tiv::rpc::WrongDataFormat;
using tiv::rpc::serialization::Primitive;
using tiv::korvella::rpc::GrapplerServoInfo;
using tiv::korvella::rpc::ProcessOutput;
using tiv::korvella::rpc::ProcessStatus;
using tivtest::hex;

// Camera controls and process arguments are two instances with one wire form.
static_assert(!std::is_same<Primitive<QList<QString>>, Primitive<QStringList>>::value,
              "QList<QString> and QStringList are distinct instances");

namespace {

// A fresh instance holds T's empty value; a sample goes out as the hand-written bytes and reads back equal;
// every shorter prefix of those bytes is WrongDataFormat.
template <typename T>
void checkInstance(const T &sample, const QByteArray &wire)
{
    // T() is false, zero or an empty container, so a member left uninitialised would show up here.
    QCOMPARE(Primitive<T>().value, T());
    QCOMPARE(encode(Primitive<T>(sample)), wire);

    Primitive<T> received;
    QCOMPARE(decode(wire, received), NoError);
    QCOMPARE(received.value, sample);

    // Starts at 0, so no data at all counts as an error too, and stops one byte short of the full
    // sample.
    for (int length = 0; length < wire.size(); ++length) {
        Primitive<T> cut;
        QVERIFY2(decode(wire.left(length), cut) == WrongDataFormat, qPrintable(QString::number(length)));
    }
}

// A count far above the bytes that follow: WrongDataFormat and an empty container, without reserving for it.
template <typename Container>
void checkGiantCount()
{
    // The first count is 0x7FFFFFF0, about two thousand million, with eight bytes behind it. The
    // second is 0xFFFFFFFE, which is -2 when read as signed and one below the null marker FF FF FF
    // FF. Both are even, so QString cannot refuse them merely for an odd byte count.
    Primitive<Container> received;
    QCOMPARE(decode(hex("7F FF FF F0  00 00 00 01 00 00 00 02"), received), WrongDataFormat);
    QVERIFY(received.value.isEmpty());
    QCOMPARE(decode(hex("FF FF FF FE"), received), WrongDataFormat);
    QVERIFY(received.value.isEmpty());
}

} // namespace

// QCOMPARE in a helper returns from the helper alone, so the caller has to ask whether the test
// has failed and stop by itself. A type with a comma outside parentheses, such as a QMap, would
// split into two macro arguments; use an alias like resolutions_t for it.
#define CHECK_INSTANCE(T, sample, wire)                                                                                \
    do {                                                                                                               \
        checkInstance<T>(sample, hex(wire));                                                                           \
        if (QTest::currentTestFailed())                                                                                \
            QFAIL("instance " #T);                                                                                     \
    } while (false)

#define CHECK_GIANT_COUNT(T)                                                                                           \
    do {                                                                                                               \
        checkGiantCount<T>();                                                                                          \
        if (QTest::currentTestFailed())                                                                                \
            QFAIL("instance " #T);                                                                                     \
    } while (false)

class tst_Primitives : public QObject
{
    Q_OBJECT
private slots:
    void numbers();
    void anyNonZeroByteIsTrue();
    void textAndBytes();
    void variantAndMap();
    void addressAndPoint();
    void vectors();
    void vectorEndingInsideAnElementIsEmpty();
    void clientInfos();
    void stringLists();
    void resolutions();
    void processTypes();
    void giantCounts();
};

void tst_Primitives::numbers()
{
    CHECK_INSTANCE(bool, true, "01");
    // Two's complement, so -2 is FF FF FF FE. The unsigned sample on the next line lies above the
    // largest int, which would expose a signed conversion.
    CHECK_INSTANCE(int, -2, "FF FF FF FE");
    CHECK_INSTANCE(unsigned int, 4000000000u, "EE 6B 28 00");
    CHECK_INSTANCE(unsigned short, 0xABCD, "AB CD");
    // A float takes four bytes and a double eight; a QDataStream left at its default precision
    // would write both with eight.
    CHECK_INSTANCE(float, 1.5f, "3F C0 00 00");
    CHECK_INSTANCE(double, 0.5, "3F E0 00 00 00 00 00 00");
}

void tst_Primitives::anyNonZeroByteIsTrue()
{
    Primitive<bool> received;
    QCOMPARE(decode(hex("02"), received), NoError);
    QCOMPARE(received.value, true);
}

void tst_Primitives::textAndBytes()
{
    // The count is in bytes and not in characters: one UTF-16 unit gives 2.
    CHECK_INSTANCE(QString, QString(QChar(0x00E9)), "00 00 00 02 00 E9");
    // The explicit length keeps the zero byte in the middle, where a plain C string would end.
    CHECK_INSTANCE(QByteArray, QByteArray("a\0b", 3), "00 00 00 03 61 00 62");

    // Null and empty are different on the wire.
    QCOMPARE(encode(Primitive<QString>()), hex("FF FF FF FF"));
    QCOMPARE(encode(Primitive<QString>(QLatin1String(""))), hex("00 00 00 00"));
    QCOMPARE(encode(Primitive<QByteArray>()), hex("FF FF FF FF"));
    Primitive<QString> text;
    QCOMPARE(decode(hex("FF FF FF FF"), text), NoError);
    QVERIFY(text.value.isNull());
}

void tst_Primitives::variantAndMap()
{
    // A variant is its type id (0x0A for QString), one null flag byte and then the value in its
    // own form.
    CHECK_INSTANCE(QVariant, QVariant(QStringLiteral("x")), "00 00 00 0A 00  00 00 00 02 00 78");
    // The greater key goes first.
    const QVariantMap map{{"a", 1}, {"b", QStringLiteral("x")}};
    CHECK_INSTANCE(QVariantMap, map,
                   "00 00 00 02"
                   "00 00 00 02 00 62  00 00 00 0A 00 00 00 00 02 00 78"
                   "00 00 00 02 00 61  00 00 00 02 00 00 00 00 01");
    // An invalid variant has type id 0 and the null flag set, and is still followed by a null
    // string, nine bytes in all.
    QCOMPARE(encode(Primitive<QVariant>()), hex("00 00 00 00 01 FF FF FF FF"));
}

void tst_Primitives::addressAndPoint()
{
    // A tag byte leads: 00 for four IPv4 bytes, 01 for sixteen IPv6 bytes plus the scope as text,
    // FF for a null address with nothing after it.
    CHECK_INSTANCE(QHostAddress, QHostAddress("192.168.0.1"), "00 C0 A8 00 01");
    CHECK_INSTANCE(QHostAddress, QHostAddress("fe80::1%eth0"),
                   "01 FE 80 00 00 00 00 00 00 00 00 00 00 00 00 00 01  00 00 00 08 00 65 00 74 00 68 00 30");
    QCOMPARE(encode(Primitive<QHostAddress>()), hex("FF"));
    CHECK_INSTANCE(QPointF, QPointF(1, 2), "3F F0 00 00 00 00 00 00  40 00 00 00 00 00 00 00");
}

void tst_Primitives::vectors()
{
    CHECK_INSTANCE(QVector<int>, QVector<int>({1, -1}), "00 00 00 02  00 00 00 01  FF FF FF FF");
    CHECK_INSTANCE(QVector<unsigned int>, QVector<unsigned int>({7}), "00 00 00 01  00 00 00 07");
    CHECK_INSTANCE(QVector<float>, QVector<float>({1.0f, 0.5f}), "00 00 00 02  3F 80 00 00  3F 00 00 00");
    CHECK_INSTANCE(QVector<double>, QVector<double>({0.5}), "00 00 00 01  3F E0 00 00 00 00 00 00");
    CHECK_INSTANCE(QVector<bool>, QVector<bool>({true, false}), "00 00 00 02  01 00");
    // The null string keeps its marker inside a vector, so it does not come back as an empty one.
    CHECK_INSTANCE(QVector<QString>, QVector<QString>({"a", QString()}), "00 00 00 02  00 00 00 02 00 61  FF FF FF FF");
    // A default element takes 1 + 4 + 4 + 16 + 4 = 29 bytes, the size that the cut-off test below
    // relies on.
    CHECK_INSTANCE(QVector<GrapplerServoInfo>, QVector<GrapplerServoInfo>(1),
                   "00 00 00 01  01  00 00 00 00  FF FF FF FF  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                   "00 00 00 00");
}

void tst_Primitives::vectorEndingInsideAnElementIsEmpty()
{
    Primitive<QVector<float>> floats;
    // The count says 3 but just 1.0 and 2.0 follow. The two complete elements are dropped as well,
    // so a caller never gets a shortened vector.
    QCOMPARE(decode(hex("00 00 00 03  3F 80 00 00  40 00 00 00"), floats), WrongDataFormat);
    QVERIFY(floats.value.isEmpty());

    GrapplerServoInfo second;
    second.number1 = 5;
    Primitive<QVector<GrapplerServoInfo>> servos;
    const QByteArray wire = encode(Primitive<QVector<GrapplerServoInfo>>({GrapplerServoInfo(), second}));
    QCOMPARE(wire.size(), 4 + 2 * 29);
    // One missing byte in the second element is enough to lose the first, which was complete.
    QCOMPARE(decode(wire.left(wire.size() - 1), servos), WrongDataFormat);
    QVERIFY(servos.value.isEmpty());
}

void tst_Primitives::clientInfos()
{
    const ClientInfo robot(QHostAddress("127.0.0.1"), 9280, "robot");
    // Port 9280 is 0x2440 and takes four bytes here. The sample has a name and the value read back
    // has none, yet they compare equal, so ClientInfo's == does not look at the name.
    CHECK_INSTANCE(QVector<ClientInfo>, QVector<ClientInfo>({robot}), "00 00 00 01  00 7F 00 00 01  00 00 24 40");
    CHECK_INSTANCE(ClientInfoSet, ClientInfoSet({robot}), "00 00 00 01  00 7F 00 00 01  00 00 24 40");

    // The name is not sent.
    Primitive<QVector<ClientInfo>> received;
    QCOMPARE(decode(encode(Primitive<QVector<ClientInfo>>({robot})), received), NoError);
    QVERIFY(received.value.at(0).name.isEmpty());

    const ClientInfoSet two{robot, ClientInfo(QHostAddress("10.0.0.2"), 1234)};
    Primitive<ClientInfoSet> set;
    // Two entries are checked by a round trip and not as bytes, which leaves their order on the
    // wire open.
    QCOMPARE(decode(encode(Primitive<ClientInfoSet>(two)), set), NoError);
    QCOMPARE(set.value, two);
}

void tst_Primitives::stringLists()
{
    CHECK_INSTANCE(QList<QString>, QList<QString>({"a"}), "00 00 00 01  00 00 00 02 00 61");
    CHECK_INSTANCE(QStringList, QStringList({"a", "b"}), "00 00 00 02  00 00 00 02 00 61  00 00 00 02 00 62");
}

void tst_Primitives::resolutions()
{
    const resolutions_t sizes{{"Y", {QSize(640, 480)}}, {"M", {}}};
    // "Y" comes before "M", since maps go out from the greatest key down. A size is width then
    // height, 640 being 0x280 and 480 being 0x1E0, and a key without sizes still sends a count of
    // 0.
    CHECK_INSTANCE(resolutions_t, sizes,
                   "00 00 00 02"
                   "00 00 00 02 00 59  00 00 00 01  00 00 02 80 00 00 01 E0"
                   "00 00 00 02 00 4D  00 00 00 00");
}

void tst_Primitives::processTypes()
{
    ProcessStatus status;
    status.number1 = 42;
    status.number2 = 1;
    // Only the two numbers are set; the rest of the status keeps its defaults and goes out as
    // twelve FF bytes.
    CHECK_INSTANCE(ProcessStatus, status, "00 00 00 2A  00 00 00 01  FF FF FF FF  FF FF FF FF  FF FF FF FF");
    ProcessOutput output;
    output.number1 = 3;
    output.number2 = 1;
    output.data = "ab";
    CHECK_INSTANCE(ProcessOutput, output, "00 00 00 03  00 00 00 01  00 00 00 02 61 62");
}

void tst_Primitives::giantCounts()
{
    CHECK_GIANT_COUNT(QVector<int>);
    CHECK_GIANT_COUNT(QVector<unsigned int>);
    CHECK_GIANT_COUNT(QVector<float>);
    CHECK_GIANT_COUNT(QVector<double>);
    // With one byte per element this is the tightest case, together with QByteArray: the eight
    // bytes that follow could hold eight elements, still far below the count.
    CHECK_GIANT_COUNT(QVector<bool>);
    CHECK_GIANT_COUNT(QVector<QString>);
    CHECK_GIANT_COUNT(QVector<GrapplerServoInfo>);
    CHECK_GIANT_COUNT(QVector<ClientInfo>);
    CHECK_GIANT_COUNT(ClientInfoSet);
    CHECK_GIANT_COUNT(QList<QString>);
    CHECK_GIANT_COUNT(QStringList);
    CHECK_GIANT_COUNT(QVariantMap);
    CHECK_GIANT_COUNT(resolutions_t);
    CHECK_GIANT_COUNT(QByteArray);
    CHECK_GIANT_COUNT(QString);
}

QTEST_GUILESS_MAIN(tst_Primitives)
#include "tst_primitives.moc"
