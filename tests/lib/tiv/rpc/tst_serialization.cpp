/*
 * Pins the exact bytes that payloads turn into and the values that come back from them. A payload
 * implements serialize() and deserialize() on a QDataStream; Serializer wraps these for byte
 * arrays and throws an Exception when reading fails, while readInto() bypasses it to expose the
 * stream status. Small payload classes defined here build composite records, disturb their stream
 * or call Serializer again from inside, so the tests can also check that one payload leaves
 * nothing behind for the next on the same thread.
 */
#include "tiv/rpc/tiv_rpc_ClientInfo.h"
#include "tiv/rpc/tiv_rpc_Exception.h"
#include "tiv/rpc/tiv_rpc_serialization_Complex.h"
#include "tiv/rpc/tiv_rpc_serialization_LocalTopic.h"
#include "tiv/rpc/tiv_rpc_serialization_Pose2D.h"
#include "tiv/rpc/tiv_rpc_serialization_Primitive.h"
#include "tiv/rpc/tiv_rpc_serialization_Serializer.h"
#include "tiv/rpc/tiv_rpc_serialization_SharedMemHeader.h"
#include "tiv/rpc/tiv_rpc_serialization_String.h"
#include "tiv/rpc/tiv_rpc_serialization_VersionInfo.h"

#include "tivtest_bytes.h"

#include <QHostAddress>
#include <QPointF>
#include <QSize>
#include <QtTest>

using namespace tiv::rpc;
using namespace tiv::rpc::serialization;
using tivtest::be32;
using tivtest::hex;

namespace {

/// A small record as the protocol builds them: fields owned by members, registered in wire order.
class Record : public Complex
{
public:
    // The type name is written ahead of the fields and must match when reading, so tests pass
    // another one to provoke a refusal.
    explicit Record(const QString &typeName = QStringLiteral("rec_1.0"))
        : Complex(typeName)
    {
        // The order of these calls is the order on the wire: first, second, text. Changing it
        // changes the format even if the members stay where they are.
        addChild(&first);
        addChild(&second);
        addChild(&text);
    }

    // Unset, the numbers are 0 and the text is a null string; several expected byte rows rely on
    // that.
    Primitive<int> first;
    Primitive<int> second;
    String text;
};

// Returns the stream's own status, which tells ReadPastEnd from ReadCorruptData.
// Serializer::deserializeData() would throw instead.
QDataStream::Status readInto(const QByteArray &bytes, Serializable &payload)
{
    QDataStream stream(bytes);
    // The version decides the layout. Up to 4.5 a float takes four bytes; from 4.6 on the default
    // double precision would make it eight, and the vector in floatVectorEndingEarlyReadsEmpty()
    // would be read wrongly.
    stream.setVersion(QDataStream::Qt_4_5);
    payload.deserialize(stream);
    return stream.status();
}

// Goes through both Serializer calls into a default-constructed value. The result rests on the
// type's own ==, so for a QByteArray it does not tell null from empty.
template <typename T>
bool readsBack(const T &value)
{
    Primitive<T> decoded;
    Serializer::deserializeData(Serializer::serializeData(Primitive<T>(value)), decoded);
    return decoded.value == value;
}

// Leaves its stream as a payload may: another byte order, single precision, a failed read, or thrown out of
// in the middle. The next payload through the same thread must not notice.
class StreamChanger : public Serializable
{
public:
    // ReadPastEnd makes a difference only when reading; serialize() then writes its two values as
    // usual.
    enum Change { LittleEndian, SinglePrecision, ReadPastEnd, Throws };
    explicit StreamChanger(Change change) : m_change(change) {}

    void serialize(QDataStream &stream) const override
    {
        change(stream);
        stream << qint32(1) << 1.5;
        // Thrown after both values were written, so the call is left with bytes already in its
        // stream.
        if (m_change == Throws)
            throw std::runtime_error("payload failed");
    }
    void deserialize(QDataStream &stream) override
    {
        change(stream);
        qint32 value = 0;
        stream >> value;
        // The test supplies four bytes, which the first read uses up; these further reads put the
        // stream into its failed state.
        if (m_change == ReadPastEnd)
            stream >> value >> value >> value;
        if (m_change == Throws)
            throw std::runtime_error("payload failed");
    }

private:
    // Only the two stream settings are changed here; the other two kinds of disturbance are made
    // by the callers. Nothing is set back afterwards.
    void change(QDataStream &stream) const
    {
        if (m_change == LittleEndian)
            stream.setByteOrder(QDataStream::LittleEndian);
        if (m_change == SinglePrecision)
            stream.setFloatingPointPrecision(QDataStream::SinglePrecision);
    }

    Change m_change;
};

// Writes and reads a payload of its own in the middle of its fields, through the same calls.
class Nesting : public Serializable
{
public:
    // Calls Serializer while the outer serializeData() is still running, so the two must not share
    // a stream or a buffer. The inner bytes are then added raw, without a count, and look like a
    // plain second number.
    void serialize(QDataStream &stream) const override
    {
        const QByteArray inner = Serializer::serializeData(Primitive<qint32>(2));
        stream << qint32(1);
        stream.writeRawData(inner.constData(), inner.size());
        stream << qint32(3);
    }
    // The inner payload gets its value from bytes of its own, so middle becomes 5 while the outer
    // stream still stands at its start. first and last must then come from the outer bytes, four
    // each.
    void deserialize(QDataStream &stream) override
    {
        Primitive<qint32> inner;
        Serializer::deserializeData(hex("00 00 00 05"), inner);
        stream >> first;
        middle = inner.value;
        stream >> last;
    }

    qint32 first = 0;
    qint32 middle = 0;
    qint32 last = 0;
};

// Encoding and reading back both happen while the table is filled; primitiveWireForm() just looks
// at the results. The type of the value picks the wire form: 1.0f is tested as a float and 1.0 as
// a double, and a short needs a cast.
template <typename T>
void addWireRow(const char *name, const T &value, const char *expected)
{
    QTest::newRow(name) << Serializer::serializeData(Primitive<T>(value)) << hex(expected) << readsBack(value);
}

} // namespace

class tst_Serialization : public QObject
{
    Q_OBJECT

private slots:
    void bareSerializableIsZeroBytes();
    void complexWritesNameThenChildren();
    void complexRefusesOtherName_data();
    void complexRefusesOtherName();
    void complexStopsAtFirstFailedChild();
    void complexIsReadBack();
    void localTopicBytes();
    void localTopicStopsAtFirstFailedField();
    void sharedMemHeader();
    void versionInfoBytes();
    void pose2DBytes();
    void stringConversions();
    void stringWireForm_data();
    void stringWireForm();
    void primitiveWireForm_data();
    void primitiveWireForm();
    void boolReadsAnyNonZeroByteAsTrue();
    void floatVectorEndingEarlyReadsEmpty();
    void deserializeData_data();
    void deserializeData();
    void eachPayloadStartsWithAFreshStream_data();
    void eachPayloadStartsWithAFreshStream();
    void nestedPayloadsKeepTheirOwnBytes();
    void largeValueFollowedBySmallOnes();
};

// A payload without fields neither writes nor needs any bytes. Serializable::empty is a ready-made
// object of that kind, and reading into it must succeed on empty input too.
void tst_Serialization::bareSerializableIsZeroBytes()
{
    QVERIFY(Serializer::serializeData(Serializable()).isEmpty());
    QVERIFY(Serializable::empty);
    QCOMPARE(Serializer::serializeData(*Serializable::empty), QByteArray());
    Serializer::deserializeData(QByteArray(), *Serializable::empty);
    Serializer::deserializeData(hex("01 02 03"), *Serializable::empty); // bytes of a data-less topic are ignored
}

void tst_Serialization::complexWritesNameThenChildren()
{
    // Even without children the type name is written, as a byte count and UTF-16: five characters
    // give 0x0A = 10 bytes.
    QCOMPARE(Serializer::serializeData(Complex(QStringLiteral("a_1.0"))),
             hex("00 00 00 0A  00 61 00 5F 00 31 00 2E 00 30"));

    Record record(QStringLiteral("r"));
    record.first.value = 1;
    record.second.value = -1;
    // After the name come 1, -1 and the null text. The last two look the same, FF FF FF FF, but
    // the first is a number and the second the mark of a null string.
    QCOMPARE(Serializer::serializeData(record), hex("00 00 00 02 00 72  00 00 00 01  FF FF FF FF  FF FF FF FF"));
}

// The name has to match exactly. A different version, a different case and a mere prefix of the
// written name are all refused.
void tst_Serialization::complexRefusesOtherName_data()
{
    QTest::addColumn<QString>("readerName");
    QTest::newRow("other version") << QStringLiteral("rec_1.1");
    QTest::newRow("other case") << QStringLiteral("REC_1.0");
    QTest::newRow("prefix") << QStringLiteral("rec_1.");
}

void tst_Serialization::complexRefusesOtherName()
{
    QFETCH(QString, readerName);
    Record written;
    written.first.value = 5;
    written.second.value = 6;
    written.text.value = QStringLiteral("x");

    Record read(readerName);
    read.first.value = 42;
    read.text.value = QStringLiteral("kept");
    // The mismatch is reported as ReadCorruptData and found before any child is read, so the
    // values set in advance survive even though the bytes behind the name are complete.
    QCOMPARE(readInto(Serializer::serializeData(written), read), QDataStream::ReadCorruptData);
    QCOMPARE(read.first.value, 42);
    QCOMPARE(read.second.value, 0);
    QCOMPARE(read.text.value, QStringLiteral("kept"));
}

void tst_Serialization::complexStopsAtFirstFailedChild()
{
    Record read(QStringLiteral("r"));
    read.second.value = 9;
    read.text.value = QStringLiteral("kept");
    // The name, the first field, then only two bytes of the second.
    QCOMPARE(readInto(hex("00 00 00 02 00 72  00 00 00 07  00 00"), read), QDataStream::ReadPastEnd);
    QCOMPARE(read.first.value, 7);
    // The failed field does not keep its 9, since QDataStream sets an integer to 0 when it cannot
    // read it whole. Fields before it hold what was read, and those after it are not touched.
    QCOMPARE(read.second.value, 0);
    QCOMPARE(read.text.value, QStringLiteral("kept"));

    Record truncatedName;
    truncatedName.first.value = 3;
    // The count promises 14 bytes for the name and two follow. This counts as ReadPastEnd, not as
    // a wrong name, and again no child is read.
    QCOMPARE(readInto(hex("00 00 00 0E 00 72"), truncatedName), QDataStream::ReadPastEnd);
    QCOMPARE(truncatedName.first.value, 3);
}

void tst_Serialization::complexIsReadBack()
{
    Record written;
    written.first.value = -123;
    written.second.value = 456;
    written.text.value = QStringLiteral("h\u00e9llo");
    Record read;
    // The two bytes after the last field are ignored, so a longer payload is no error.
    Serializer::deserializeData(Serializer::serializeData(written) + hex("DE AD"), read);
    QCOMPARE(read.first.value, -123);
    QCOMPARE(read.second.value, 456);
    QCOMPARE(read.text.value, written.text.value);
    QCOMPARE(read.typeName(), QStringLiteral("rec_1.0"));
}

void tst_Serialization::localTopicBytes()
{
    // A default notice is a false flag, the serial number 0xFFFFFFFF, a null key and size 0, 13
    // bytes in all. In the next one the size 258 appears as 00 00 01 02.
    QCOMPARE(Serializer::serializeData(LocalTopic()), hex("00  FF FF FF FF  FF FF FF FF  00 00 00 00"));

    const QByteArray notice = hex("01  00 00 00 01  00 00 00 02 00 6B  00 00 01 02");
    QCOMPARE(Serializer::serializeData(LocalTopic(true, 1, QStringLiteral("k"), 258)), notice);
    LocalTopic read;
    Serializer::deserializeData(notice, read);
    QCOMPARE(read.flag, true);
    QCOMPARE(read.serialNumber, 1u);
    QCOMPARE(read.key, QStringLiteral("k"));
    QCOMPARE(read.size, 258);
}

void tst_Serialization::localTopicStopsAtFirstFailedField()
{
    LocalTopic read(false, 0, QStringLiteral("old"), 99);
    // The key announces four bytes and has one, so reading ends there: flag and serial number are
    // already new, the size still has its old value.
    QCOMPARE(readInto(hex("01  00 00 00 05  00 00 00 04 00"), read), QDataStream::ReadPastEnd);
    QCOMPARE(read.flag, true);
    QCOMPARE(read.serialNumber, 5u);
    QCOMPARE(read.size, 99);
}

void tst_Serialization::sharedMemHeader()
{
    // A null segment pointer is allowed and gives the size -1, which cannot be mistaken for an
    // empty segment.
    QCOMPARE(SharedMemHeader(static_cast<const void *>(nullptr)).size(), -1);
    QCOMPARE(SharedMemHeader(258).size(), 258);

    // Unlike the stream formats, this word is in the byte order of the machine: 258 = 0x0102 is 02
    // 01 00 00 on a little-endian one.
    const QByteArray encoded = SharedMemHeader(258).encode();
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    QCOMPARE(encoded, hex("02 01 00 00"));
#else
    QCOMPARE(encoded, hex("00 00 01 02"));
#endif
    // A segment's size word, read in place and from an odd address.
    const QByteArray segment = "x" + encoded + "payload";
    QCOMPARE(SharedMemHeader(segment.constData() + 1).size(), 258);
}

// Four 32-bit numbers, major, minor, patch and build, are followed by the suffix as a string. The
// build 100 is 0x64, and a missing suffix is written as null.
void tst_Serialization::versionInfoBytes()
{
    QCOMPARE(Serializer::serializeData(VersionInfo()),
             hex("00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  FF FF FF FF"));
    const QByteArray bytes = hex("00 00 00 01  00 00 00 00  00 00 00 00  00 00 00 64  00 00 00 04 00 6E 00 61");
    QCOMPARE(Serializer::serializeData(VersionInfo(1, 0, 0, 100, QStringLiteral("na"))), bytes);

    VersionInfo read;
    Serializer::deserializeData(bytes, read);
    QCOMPARE(read.majorVersion, 1);
    QCOMPARE(read.build, 100);
    QCOMPARE(read.suffix, QStringLiteral("na"));

    VersionInfo truncated(0, 0, 0, 0, QStringLiteral("old"));
    // Two numbers are complete and the third is cut after two bytes, so it reads as 0 and the
    // suffix is not reached.
    QCOMPARE(readInto(hex("00 00 00 02  00 00 00 03  00 00"), truncated), QDataStream::ReadPastEnd);
    QCOMPARE(truncated.majorVersion, 2);
    QCOMPARE(truncated.minorVersion, 3);
    QCOMPARE(truncated.patchVersion, 0);
    QCOMPARE(truncated.suffix, QStringLiteral("old"));
}

void tst_Serialization::pose2DBytes()
{
    // The position is two doubles and the orientation a four-byte float, 20 bytes together. 1.5,
    // -2 and 0.5 are exact in binary, so the values can be compared without a tolerance.
    const QByteArray bytes = hex("3F F8 00 00 00 00 00 00  C0 00 00 00 00 00 00 00  3F 00 00 00");
    QCOMPARE(Serializer::serializeData(Pose2D(QPointF(1.5, -2.0), 0.5f)), bytes);
    Pose2D read;
    Serializer::deserializeData(bytes, read);
    QCOMPARE(read.position, QPointF(1.5, -2.0));
    QCOMPARE(read.orientation, 0.5f);
}

// The source type decides the encoding: a char pointer is read as Latin-1, a std::string as UTF-8.
// The byte E9 is therefore a letter in the first case, and in the second an incomplete sequence
// that becomes U+FFFD.
void tst_Serialization::stringConversions()
{
    QCOMPARE(String("\xE9").value, QString(QChar(0xE9)));
    QCOMPARE(String(std::string("\xE9")).value, QString(QChar(0xFFFD)));
    QCOMPARE(String(std::string("\xC3\xA9")).value, QString(QChar(0xE9)));
    // Null pointers are allowed and give a null string, the same as the default constructor.
    QVERIFY(String(static_cast<const char *>(nullptr)).value.isNull());
    QVERIFY(String(static_cast<const wchar_t *>(nullptr)).value.isNull());
    QVERIFY(String().value.isNull());

    // U+1F600 lies outside the 16-bit range, so QString holds it as two units. Where wchar_t has
    // 32 bits it is a single wide character, so the conversions have to split and join it.
    const QString smiley = QStringLiteral("\u00e9\U0001F600");
    QCOMPARE(String(L"\u00e9\U0001F600").value, smiley);
    QCOMPARE(String(std::wstring(L"\u00e9\U0001F600")).value, smiley);
    QCOMPARE(String(smiley).toStdString(), std::string("\xC3\xA9\xF0\x9F\x98\x80"));
    QCOMPARE(String(smiley).toStdWString(), std::wstring(L"\u00e9\U0001F600"));

    // The setters must follow the same encodings as the constructors. Each call replaces the value
    // left by the one before.
    String setters;
    setters.setCString("\xE9");
    QCOMPARE(setters.value, QString(QChar(0xE9)));
    setters.setStdString("\xE9");
    QCOMPARE(setters.value, QString(QChar(0xFFFD)));
    setters.setCWString(L"w");
    QCOMPARE(setters.value, QStringLiteral("w"));
    setters.setStdWString(L"v");
    QCOMPARE(setters.value, QStringLiteral("v"));
}

// Null and empty differ on the wire, FF FF FF FF against a count of 0. The count is in bytes: one
// character outside the 16-bit range takes four, the units D83D and DE00.
void tst_Serialization::stringWireForm_data()
{
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("null") << Serializer::serializeData(String()) << hex("FF FF FF FF");
    QTest::newRow("empty") << Serializer::serializeData(String("")) << hex("00 00 00 00");
    QTest::newRow("latin-1") << Serializer::serializeData(String("a\xE9")) << hex("00 00 00 04 00 61 00 E9");
    QTest::newRow("surrogate pair") << Serializer::serializeData(String(L"\U0001F600"))
                                    << hex("00 00 00 04 D8 3D DE 00");
}

void tst_Serialization::stringWireForm()
{
    QFETCH(QByteArray, written);
    QFETCH(QByteArray, expected);
    QCOMPARE(written, expected);
    String read("not null");
    Serializer::deserializeData(expected, read);
    // Serialized again instead of compared as text, because QString treats null and empty as equal
    // and the wire form does not. Starting from "not null" shows that a null really replaces the
    // old value.
    QCOMPARE(Serializer::serializeData(read), expected);
}

void tst_Serialization::primitiveWireForm_data()
{
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("readBack");

    addWireRow("bool", true, "01");
    addWireRow("int", -2, "FF FF FF FE");
    addWireRow("unsigned int", 0x01020304u, "01 02 03 04");
    addWireRow("unsigned short", static_cast<unsigned short>(7), "00 07");
    // A float stays at four bytes, which depends on the stream version and not on the value.
    addWireRow("float not widened", 1.0f, "3F 80 00 00");
    addWireRow("double", 1.0, "3F F0 00 00 00 00 00 00");
    addWireRow("null byte array", QByteArray(), "FF FF FF FF");
    addWireRow("byte array", QByteArray("ab"), "00 00 00 02 61 62");
    addWireRow("point", QPointF(1.0, 2.0), "3F F0 00 00 00 00 00 00  40 00 00 00 00 00 00 00");
    addWireRow("ipv4 address", QHostAddress(QStringLiteral("192.168.0.1")), "00 C0 A8 00 01");
    addWireRow("null address", QHostAddress(), "FF");
    addWireRow("ipv6 address", QHostAddress(QStringLiteral("::1")),
               "01  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01  FF FF FF FF");
    // The address takes five bytes and the port four, with 9280 = 0x2440.
    addWireRow("client info", ClientInfo(QHostAddress(QStringLiteral("10.0.0.2")), 9280), "00 0A 00 00 02  00 00 24 40");
    addWireRow("int vector", QVector<int>{1, -1}, "00 00 00 02  00 00 00 01  FF FF FF FF");
    addWireRow("bool vector", QVector<bool>{true, false}, "00 00 00 02  01 00");
    addWireRow("string list", QStringList{QStringLiteral("a")}, "00 00 00 01  00 00 00 02 00 61");
    addWireRow("size vector", QVector<QSize>{QSize(3, 4)}, "00 00 00 01  00 00 00 03 00 00 00 04");
    // A variant is its type id, one byte telling whether it is null, and the value. An invalid one
    // has id 0, the null byte set and a null string in place of a value.
    addWireRow("int variant", QVariant(7), "00 00 00 02 00  00 00 00 07");
    addWireRow("invalid variant", QVariant(), "00 00 00 00 01  FF FF FF FF");
    // The id is the one that early stream versions use for float, not the number of the type in
    // newer Qt releases.
    addWireRow("float variant", QVariant(1.0f), "00 00 00 87 00  3F 80 00 00");
    // Entries are written from the greatest key down, so b comes before a. Reading does not depend
    // on this, but the exact bytes do.
    addWireRow("variant map, greatest key first", QVariantMap{{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}},
               "00 00 00 02"
               "  00 00 00 02 00 62  00 00 00 02 00  00 00 00 02"
               "  00 00 00 02 00 61  00 00 00 02 00  00 00 00 01");
    // By code units B (0x42) is less than a (0x61), so a is the greatest key and goes first. An
    // order that ignored case would put B first.
    addWireRow("map ordered by code units", QMap<QString, int>{{QStringLiteral("B"), 1}, {QStringLiteral("a"), 2}},
               "00 00 00 02  00 00 00 02 00 61  00 00 00 02  00 00 00 02 00 42  00 00 00 01");
}

void tst_Serialization::primitiveWireForm()
{
    QFETCH(QByteArray, written);
    QFETCH(QByteArray, expected);
    QFETCH(bool, readBack);
    // Compared before the read-back result, so that a wrong layout is reported as bytes and not as
    // a bare false.
    QCOMPARE(written.toHex(' '), expected.toHex(' '));
    QVERIFY(readBack);
}

// Writing true gives 01, but a reader must not insist on that value.
void tst_Serialization::boolReadsAnyNonZeroByteAsTrue()
{
    Primitive<bool> flag;
    Serializer::deserializeData(hex("02"), flag);
    QCOMPARE(flag.value, true);
}

void tst_Serialization::floatVectorEndingEarlyReadsEmpty()
{
    Primitive<QVector<float>> vector(QVector<float>{9.0f});
    // The count says three and two whole numbers follow. The result is empty: neither those two
    // nor the earlier 9.0 remain.
    QCOMPARE(readInto(hex("00 00 00 03  3F 80 00 00  40 00 00 00"), vector), QDataStream::ReadPastEnd);
    QVERIFY(vector.value.isEmpty());
}

// For a plain int the four bytes decide: fewer is an error, more is not. After an error the value
// is 0, also when some bytes were there.
void tst_Serialization::deserializeData_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<int>("value");
    QTest::newRow("empty") << QByteArray() << true << 0;
    QTest::newRow("short") << hex("00 00 07") << true << 0;
    QTest::newRow("exact") << hex("00 00 00 07") << false << 7;
    QTest::newRow("extra bytes ignored") << hex("00 00 00 07  01 02 03") << false << 7;
}

void tst_Serialization::deserializeData()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, fails);
    QFETCH(int, value);
    Primitive<int> read;
    try {
        Serializer::deserializeData(bytes, read);
        // Reached only if nothing was thrown, so a row that should fail is caught here; the
        // handler checks the opposite case.
        QVERIFY(!fails);
    } catch (const Exception &e) {
        QVERIFY(fails);
        QCOMPARE(e.errorCode(), WrongDataFormat);
        QVERIFY(e.detail().isEmpty());
    }
    QCOMPARE(read.value, value);
}

// The kind of change travels as an int, a type QtTest can store without further registration, and
// is cast back in the test.
void tst_Serialization::eachPayloadStartsWithAFreshStream_data()
{
    QTest::addColumn<int>("change");
    QTest::newRow("little-endian") << int(StreamChanger::LittleEndian);
    QTest::newRow("single precision") << int(StreamChanger::SinglePrecision);
    QTest::newRow("read past the end") << int(StreamChanger::ReadPastEnd);
    QTest::newRow("thrown out of") << int(StreamChanger::Throws);
}

void tst_Serialization::eachPayloadStartsWithAFreshStream()
{
    QFETCH(int, change);
    StreamChanger changer{StreamChanger::Change(change)};
    // What the disturbing payload itself yields does not matter, so its errors are swallowed. When
    // reading, either its own exception or the Exception for running past the end may arrive.
    try {
        Serializer::serializeData(changer);
    } catch (const std::runtime_error &) {
    }
    try {
        Serializer::deserializeData(hex("00 00 00 01"), changer);
    } catch (const std::runtime_error &) {
    } catch (const Exception &) {
    }

    // One integer and one double, so both settings would show: a leftover little-endian order
    // would turn 7 into 07 00 00 00, and leftover single precision would shorten 1.5 to four
    // bytes.
    struct Pair : Complex
    {
        Pair() : Complex(QStringLiteral("p")) { addChild(&number); addChild(&fraction); }
        Primitive<qint32> number{7};
        Primitive<double> fraction{1.5};
    } pair;
    QCOMPARE(Serializer::serializeData(pair), hex("00 00 00 02  00 70  00 00 00 07  3F F8 00 00 00 00 00 00"));
    Pair read;
    // Cleared because a new Pair already holds 7 and 1.5. If the failed state of the earlier read
    // persisted, 9 and 2.5 would not arrive.
    read.number.value = 0;
    read.fraction.value = 0;
    Serializer::deserializeData(hex("00 00 00 02  00 70  00 00 00 09  40 04 00 00 00 00 00 00"), read);
    QCOMPARE(read.number.value, 9);
    QCOMPARE(read.fraction.value, 2.5);
}

// With a shared stream or buffer the inner call would overwrite or use up the outer bytes. Instead
// the outer 0x0A and 0x0B arrive as 10 and 11, and the 5 comes from the inner array.
void tst_Serialization::nestedPayloadsKeepTheirOwnBytes()
{
    Nesting nesting;
    QCOMPARE(Serializer::serializeData(nesting), hex("00 00 00 01  00 00 00 02  00 00 00 03"));
    Serializer::deserializeData(hex("00 00 00 0A  00 00 00 0B"), nesting);
    QCOMPARE(nesting.first, 10);
    QCOMPARE(nesting.middle, 5);
    QCOMPARE(nesting.last, 11);
}

void tst_Serialization::largeValueFollowedBySmallOnes()
{
    // Sizes about the array the thread keeps for small values: each must come out whole and alone.
    for (const int size : {70000, 3, 65532, 0, 65533, 10}) {
        // Each size gets its own letter, 70000 an i and 3 a d, so bytes left from an earlier value
        // would be noticed.
        const QByteArray value(size, char('a' + size % 26));
        const QByteArray bytes = Serializer::serializeData(Primitive<QByteArray>(value));
        // The count adds four bytes, so 65532 makes exactly 65536 and 65533 one more. The order
        // also switches between large and small, which would expose a stale length.
        QCOMPARE(bytes.size(), 4 + size);
        QCOMPARE(bytes.left(4), be32(quint32(size)));
        QVERIFY(bytes.mid(4) == value);
        Primitive<QByteArray> read;
        Serializer::deserializeData(bytes, read);
        QVERIFY(read.value == value);
    }
}

QTEST_GUILESS_MAIN(tst_Serialization)
#include "tst_serialization.moc"
