/*
 * Feeds byte strings, some written by hand and some by Qt, to the stream readers and checks the
 * value, the stream status and the serializer's error code that come out. Broken input goes
 * through decodeAs, which reads the same bytes once through Serializer and once on a bare stream,
 * or through readDirectly and readSequentially, which call readValue on a buffer of known length
 * or on a device that hides its length. Valid input comes from Qt's own operator<< in roundTrips,
 * or from Serializer in the variant tests. The streams set up here use version Qt_4_5 on both
 * sides, because the version decides the layout of the bytes.
 */
#include "tiv/rpc/tiv_rpc_ClientInfo.h"
#include "tiv/rpc/tiv_rpc_Exception.h"
#include "tiv/rpc/tiv_rpc_serialization_Primitive.h"
#include "tiv/rpc/tiv_rpc_serialization_Serializer.h"
#include "tiv/rpc/tiv_rpc_serialization_StreamRead.h"

#include "tivtest_bytes.h"

#include <QByteArrayList>
#include <QDateTime>
#include <QSize>
#include <QUrl>
#include <QtTest>

#include <new>

using namespace tiv::rpc;
using namespace tiv::rpc::serialization;
using tivtest::hex;

namespace {

/// What a decoder reports for some bytes: the serializer's code, and the stream status of a direct read.
struct Outcome
{
    // Stays NoError when deserializeData returns without throwing.
    ErrorCode code = NoError;
    // Comes from the second, bare read, so it can differ from what the serializer met.
    QDataStream::Status status = QDataStream::Ok;
};

using Decoder = Outcome (*)(const QByteArray &bytes);

// Each table row stores one instantiation of this template as a plain function pointer, which lets
// rows of different payload types share one test body.
template <typename T>
Outcome decodeAs(const QByteArray &bytes)
{
    Outcome outcome;
    try {
        // Lives only inside the try block, so the second read below starts from a fresh payload
        // instead of a half-filled one.
        Primitive<T> payload;
        Serializer::deserializeData(bytes, payload);
    } catch (const Exception &e) {
        // Only the library's own Exception becomes a code. A std::bad_alloc would pass through and
        // fail the row, which is how an attempt to allocate for a giant count would show up.
        outcome.code = e.errorCode();
    }
    // The same read on a bare stream, where no serializer could turn an allocation failure into a code.
    Primitive<T> payload;
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_4_5);
    payload.deserialize(stream);
    outcome.status = stream.status();
    return outcome;
}

/// A device that cannot tell how many bytes remain, like a socket.
class SequentialDevice : public QIODevice
{
public:
    // The device opens itself here because a QDataStream can read only from an open device.
    explicit SequentialDevice(const QByteArray &data)
        : m_data(data)
    {
        open(QIODevice::ReadOnly);
    }
    // For a sequential device QIODevice counts only the bytes it has already buffered as
    // available, so a reader cannot compare an announced count with the bytes that are left.
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // At the end of the data this gives 0. With 8 bytes held and all 8 taken, qMin(maxSize, 8
        // - 8) is 0, nothing is copied, and the stream sees a short read.
        const qint64 count = qMin(maxSize, qint64(m_data.size()) - m_offset);
        memcpy(data, m_data.constData() + m_offset, size_t(count));
        m_offset += count;
        return count;
    }
    // QIODevice declares this pure virtual, so it has to exist; -1 reports that writing failed.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    const QByteArray m_data;
    qint64 m_offset = 0;
};

template <typename T>
QDataStream::Status readSequentially(const QByteArray &bytes, T &value)
{
    // Declared before the stream, which keeps a pointer to it, so the device is destroyed last.
    SequentialDevice device(bytes);
    QDataStream stream(&device);
    stream.setVersion(QDataStream::Qt_4_5);
    readValue(stream, value);
    return stream.status();
}

// The caller passes in the value and keeps it after a failure, so a test can put old contents in
// first and see what a failed read leaves behind.
template <typename T>
QDataStream::Status readDirectly(const QByteArray &bytes, T &value)
{
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_4_5);
    readValue(stream, value);
    return stream.status();
}

/// Written by Qt's own operator<<, read by ours: the same value.
template <typename T>
bool roundTrips(const T &value)
{
    // The stream writes straight into this array, so it is complete as soon as operator<< returns.
    // In the return statement the read has to stand left of &&, because it fills the value that
    // the right side compares.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_5);
    out << value;
    T read{};
    return readDirectly(bytes, read) == QDataStream::Ok && read == value;
}

// Wraps the number 1 in depth lists of one element each: depth 0 gives 1, depth 2 gives [[1]].
QVariant nestedLists(int depth)
{
    QVariant variant = 1;
    for (int i = 0; i < depth; ++i)
        variant = QVariantList{variant};
    return variant;
}

} // namespace

// Lets the function pointer travel through a QTest column and QFETCH. The macro specializes a Qt
// template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Decoder)

class tst_StreamRead : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls a slot ending in _data first, to fill the table, and then runs the slot of the
    // same name once for each row.
    void giantCountFailsWithoutAllocating_data();
    void giantCountFailsWithoutAllocating();
    void giantCountOnSequentialDeviceRunsOutOfBytes();
    void failedElementEmptiesContainer_data();
    void failedElementEmptiesContainer();
    void mapKeepsRepeatedKey();
    void readsWhatQtWrites_data();
    void readsWhatQtWrites();
    void variantForms_data();
    void variantForms();
    void variantNestingIsLimited();
};

void tst_StreamRead::giantCountFailsWithoutAllocating_data()
{
    QTest::addColumn<Decoder>("decoder");
    QTest::addColumn<QByteArray>("bytes");

    // The count 0x7FFFFFFF is 2147483647, the largest a signed 32-bit count can hold, and no
    // element follows it. Reserving room for that many doubles would take about 16 GiB.
    const QByteArray giant = hex("7F FF FF FF");
    QTest::newRow("vector<int>") << &decodeAs<QVector<int>> << giant;
    QTest::newRow("vector<unsigned int>") << &decodeAs<QVector<unsigned int>> << giant;
    QTest::newRow("vector<float>") << &decodeAs<QVector<float>> << giant;
    QTest::newRow("vector<double>") << &decodeAs<QVector<double>> << giant;
    QTest::newRow("vector<bool>") << &decodeAs<QVector<bool>> << giant;
    QTest::newRow("vector<QString>") << &decodeAs<QVector<QString>> << giant;
    QTest::newRow("vector<QSize>") << &decodeAs<QVector<QSize>> << giant;
    QTest::newRow("vector<ClientInfo>") << &decodeAs<QVector<ClientInfo>> << giant;
    QTest::newRow("vector<vector<double>>") << &decodeAs<QVector<QVector<double>>> << giant;
    QTest::newRow("list<int>") << &decodeAs<QList<int>> << giant;
    QTest::newRow("list<QString>") << &decodeAs<QList<QString>> << giant;
    QTest::newRow("string list") << &decodeAs<QStringList> << giant;
    QTest::newRow("set<ClientInfo>") << &decodeAs<ClientInfoSet> << giant;
    QTest::newRow("variant map") << &decodeAs<QVariantMap> << giant;
    QTest::newRow("map of size vectors") << &decodeAs<QMap<QString, QVector<QSize>>> << giant;
    // The outer count of 1 is plausible and its key is complete (2 bytes, "k"), so the reader
    // reaches the inner vector, where the giant count has to be caught again.
    QTest::newRow("inner vector of a map") << &decodeAs<QMap<QString, QVector<QSize>>>
                                           << hex("00 00 00 01  00 00 00 02 00 6B  7F FF FF FF");
    QTest::newRow("inner vector of a vector") << &decodeAs<QVector<QVector<double>>>
                                              << hex("00 00 00 01  7F FF FF FF");
    // A variant starts with a 32-bit type id and a one-byte null flag, here 00 for not null. The
    // giant count of the container follows in these rows.
    QTest::newRow("variant list") << &decodeAs<QVariant> << hex("00 00 00 09 00  7F FF FF FF");
    QTest::newRow("variant map in variant") << &decodeAs<QVariant> << hex("00 00 00 08 00  7F FF FF FF");
    QTest::newRow("variant hash") << &decodeAs<QVariant> << hex("00 00 00 1C 00  7F FF FF FF");
    QTest::newRow("string list in variant") << &decodeAs<QVariant> << hex("00 00 00 0B 00  7F FF FF FF");
    QTest::newRow("byte array list in variant") << &decodeAs<QVariant> << hex("00 00 00 92 00  7F FF FF FF");
    // A user type is written with its name after the null flag. The length 0D is 13: the 12
    // letters of QVariantList plus the terminating zero, which the explicit size given to
    // QByteArray keeps.
    QTest::newRow("variant list by user type name")
        << &decodeAs<QVariant> << hex("00 00 00 7F 00  00 00 00 0D") + QByteArray("QVariantList", 13) + giant;
    // One entry with key "k", whose value is a variant list. The count is thus met while a variant
    // is read inside a map.
    QTest::newRow("list inside a variant map")
        << &decodeAs<QVariantMap> << hex("00 00 00 01  00 00 00 02 00 6B  00 00 00 09 00  7F FF FF FF");
}

void tst_StreamRead::giantCountFailsWithoutAllocating()
{
    QFETCH(Decoder, decoder);
    QFETCH(QByteArray, bytes);
    const Outcome outcome = decoder(bytes);
    QCOMPARE(outcome.code, WrongDataFormat);
    // ReadCorruptData, not ReadPastEnd, tells that the count itself was refused rather than
    // elements being read until the data ended.
    QCOMPARE(outcome.status, QDataStream::ReadCorruptData);
}

// Without a known length the count cannot be refused up front. The elements have to be read until
// the bytes end, hence ReadPastEnd here where a buffer gives ReadCorruptData.
void tst_StreamRead::giantCountOnSequentialDeviceRunsOutOfBytes()
{
    QVector<double> vector{1.0};
    // Four bytes follow the count, half of one double, so the very first element is cut short. The
    // 1.0 put in beforehand must be gone as well.
    QCOMPARE(readSequentially(hex("7F FF FF FF  3F F0 00 00"), vector), QDataStream::ReadPastEnd);
    QVERIFY(vector.isEmpty());

    // Starts out valid, so an invalid variant afterwards can only come from the failed read.
    QVariant variant = 5;
    QCOMPARE(readSequentially(hex("00 00 00 08 00  7F FF FF FF"), variant), QDataStream::ReadPastEnd);
    QVERIFY(!variant.isValid());
}

void tst_StreamRead::failedElementEmptiesContainer_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The status travels as int, since no metatype is declared here for QDataStream::Status; the
    // test casts it back.
    QTest::addColumn<int>("expectedStatus");
    // Two strings announced; the second one ends early or is odd-sized.
    QTest::newRow("ends early") << hex("00 00 00 02  00 00 00 02 00 61  00 00 00 04 00") << int(QDataStream::ReadPastEnd);
    // A string's length is counted in bytes of UTF-16, two per unit, so a length of 1 is corrupt
    // in itself. The row above announces 4 bytes and supplies 1, which is a plain early end.
    QTest::newRow("corrupt element") << hex("00 00 00 02  00 00 00 02 00 61  00 00 00 01 00")
                                     << int(QDataStream::ReadCorruptData);
}

void tst_StreamRead::failedElementEmptiesContainer()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, expectedStatus);
    const auto status = QDataStream::Status(expectedStatus);

    // The old entry and the complete first string "a" must both disappear: a failed read leaves no
    // partial result. List, vector and set share one layout, a count followed by the elements, so
    // the same bytes serve all three.
    QStringList list{QStringLiteral("old")};
    QCOMPARE(readDirectly(bytes, list), status);
    QVERIFY(list.isEmpty());

    QVector<QString> vector{QStringLiteral("old")};
    QCOMPARE(readDirectly(bytes, vector), status);
    QVERIFY(vector.isEmpty());

    QSet<QString> set{QStringLiteral("old")};
    QCOMPARE(readDirectly(bytes, set), status);
    QVERIFY(set.isEmpty());

    // The same failure one level down empties the outer container too.
    QVector<QStringList> nested{{QStringLiteral("old")}};
    // The extra count of 1 in front turns the same bytes into a vector holding one string list.
    QCOMPARE(readDirectly(hex("00 00 00 01") + bytes, nested), status);
    QVERIFY(nested.isEmpty());
}

// Two entries with key "a" and the values 1 and 2 must both survive. A reader that inserted with
// replacement would end with size 1.
void tst_StreamRead::mapKeepsRepeatedKey()
{
    QMap<QString, int> map;
    QCOMPARE(readDirectly(hex("00 00 00 02  00 00 00 02 00 61  00 00 00 01  00 00 00 02 00 61  00 00 00 02"), map),
             QDataStream::Ok);
    QCOMPARE(map.size(), 2);
    // The multimap returns all values stored under the key. They are sorted because the order
    // among equal keys is not part of the check.
    QList<int> values = QMultiMap<QString, int>(map).values(QStringLiteral("a"));
    std::sort(values.begin(), values.end());
    QCOMPARE(values, (QList<int>{1, 2}));

    // The second entry has its key "b" but only two of the four bytes of its value, so the
    // complete entry "a" is dropped too.
    QMap<QString, int> truncated{{QStringLiteral("old"), 1}};
    QCOMPARE(readDirectly(hex("00 00 00 02  00 00 00 02 00 61  00 00 00 01  00 00 00 02 00 62  00 00"), truncated),
             QDataStream::ReadPastEnd);
    QVERIFY(truncated.isEmpty());
}

void tst_StreamRead::readsWhatQtWrites_data()
{
    // Each round trip already runs while the table is filled, and the column keeps just its
    // result. This way values of unrelated types fit into one table.
    QTest::addColumn<bool>("same");
    const ClientInfoSet clients{ClientInfo(QHostAddress(QStringLiteral("10.0.0.1")), 1),
                                ClientInfo(QHostAddress(QStringLiteral("::1")), 2)};
    QTest::newRow("empty vector") << roundTrips(QVector<int>());
    QTest::newRow("vector<float>") << roundTrips(QVector<float>{1.5f, -2.0f, 0.0f});
    QTest::newRow("vector<bool>") << roundTrips(QVector<bool>{true, false, true});
    // Qt writes a null string as the length FFFFFFFF, which the reader must take as a marker and
    // not as a size.
    QTest::newRow("vector<QString> with null") << roundTrips(QVector<QString>{QString(), QStringLiteral("x")});
    QTest::newRow("list<QString>") << roundTrips(QList<QString>{QStringLiteral("a"), QStringLiteral("b")});
    QTest::newRow("string list") << roundTrips(QStringList{QStringLiteral("a"), QString()});
    QTest::newRow("vector<ClientInfo>") << roundTrips(clients.values().toVector());
    QTest::newRow("set<ClientInfo>") << roundTrips(clients);
    QTest::newRow("map of size vectors")
        << roundTrips(QMap<QString, QVector<QSize>>{{QStringLiteral("rgb"), {QSize(640, 480), QSize(320, 240)}},
                                                    {QStringLiteral("depth"), {}}});
    QTest::newRow("nested vectors") << roundTrips(QVector<QVector<int>>{{1, 2}, {}, {3}});
    QTest::newRow("variant map") << roundTrips(QVariantMap{
        {QStringLiteral("n"), 1},
        {QStringLiteral("list"), QVariantList{1.5, QStringLiteral("s"), QVariantMap{{QStringLiteral("k"), true}}}},
        {QStringLiteral("null"), QVariant()}});
    QTest::newRow("variant hash") << roundTrips(QVariantHash{{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}});
}

void tst_StreamRead::readsWhatQtWrites()
{
    QFETCH(bool, same);
    QVERIFY(same);
}

void tst_StreamRead::variantForms_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("invalid") << QVariant();
    // Has a type but no value, so the type and the null flag must be carried separately.
    QTest::newRow("null int") << QVariant(QVariant::Int);
    QTest::newRow("int") << QVariant(-3);
    QTest::newRow("unsigned") << QVariant(7u);
    // 2 to the power of 40 does not fit in 32 bits, so a value cut to its lower half would come
    // back as 0.
    QTest::newRow("long long") << QVariant(Q_INT64_C(1) << 40);
    QTest::newRow("bool") << QVariant(true);
    QTest::newRow("double") << QVariant(2.5);
    QTest::newRow("float") << QVariant(2.5f);
    QTest::newRow("null string") << QVariant(QString());
    QTest::newRow("string") << QVariant(QStringLiteral("text"));
    // The explicit size is needed because the data begins with a zero byte, where a plain C string
    // would end.
    QTest::newRow("byte array") << QVariant(QByteArray("\x00\x01", 2));
    QTest::newRow("date time") << QVariant(QDateTime(QDate(2020, 2, 29), QTime(12, 30), Qt::UTC));
    QTest::newRow("url") << QVariant(QUrl(QStringLiteral("http://example.org/x")));
    QTest::newRow("size") << QVariant(QSize(3, 4));
    QTest::newRow("variant list") << QVariant(QVariantList{1, QStringLiteral("two"), QVariantList{3.0}});
    QTest::newRow("variant map") << QVariant(QVariantMap{{QStringLiteral("b"), 2}, {QStringLiteral("a"), 1}});
    QTest::newRow("variant hash") << QVariant(QVariantHash{{QStringLiteral("a"), QVariant()}});
    QTest::newRow("string list") << QVariant(QStringList{QStringLiteral("x"), QStringLiteral("y")});
    QTest::newRow("byte array list") << QVariant::fromValue(QByteArrayList{"a", "bc"});
    QTest::newRow("variant in variant") << QVariant::fromValue(QVariant(5));
}

void tst_StreamRead::variantForms()
{
    QFETCH(QVariant, value);
    const QByteArray bytes = Serializer::serializeData(Primitive<QVariant>(value));
    // Holds a valid string at first, so a type or value left over from before the read would be
    // noticed.
    QVariant read = QStringLiteral("previous");
    QCOMPARE(readDirectly(bytes, read), QDataStream::Ok);
    // The type is compared by itself because QVariant's == may convert between types and so accept
    // a value of another type.
    QCOMPARE(read.userType(), value.userType());
    QCOMPARE(read.isNull(), value.isNull());
    QCOMPARE(read, value);
    // Read back, it writes the same bytes.
    QCOMPARE(Serializer::serializeData(Primitive<QVariant>(read)), bytes);
}

// 100 levels must come through unchanged and 1000 must be refused. The limit lies somewhere
// between; the test does not pin its exact place.
void tst_StreamRead::variantNestingIsLimited()
{
    const QVariant deep = nestedLists(100);
    Primitive<QVariant> read;
    Serializer::deserializeData(Serializer::serializeData(Primitive<QVariant>(deep)), read);
    QCOMPARE(read.value, deep);

    QVERIFY_EXCEPTION_THROWN(
        Serializer::deserializeData(Serializer::serializeData(Primitive<QVariant>(nestedLists(1000))), read), Exception);

    // Types that cannot be read here are a format error, not a crash.
    QCOMPARE(decodeAs<QVariant>(hex("00 00 00 7F 00  00 00 00 05") + QByteArray("Nope", 5)).code, WrongDataFormat);
    // Going through decodeAs shows the precise error code, where the exception check above sees
    // only the exception's type.
    QCOMPARE(decodeAs<QVariant>(hex("00 00 00 3C 00  00 00 00 01")).code, WrongDataFormat);
    QCOMPARE(decodeAs<QVariant>(hex("00 00 00 80 00  00 00 00 01")).code, WrongDataFormat); // a pointer
}

// Generates a main function with a QCoreApplication and no GUI. The .moc include after it is
// needed because a Q_OBJECT class is defined in this source file itself; without it the class's
// meta-object code would be missing.
QTEST_GUILESS_MAIN(tst_StreamRead)
#include "tst_streamread.moc"
