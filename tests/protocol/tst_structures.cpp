/*
 * Tests the complete protocol structures: a type name with version, followed by the fields one
 * after another. A table of cases supplies a factory, sample values, field names, default offsets
 * and a comparison for each structure, so the generic tests run once per table row and reach a row
 * through its index. They cover round trips, wrong names, cut data, impossible counts and
 * overwritten words. The tests after them compare single structures with bytes written by hand,
 * which catches an error that encoding and decoding share. A refused name leaves the defaults in
 * place, while data that ends early keeps the fields already read.
 */
#include <QtTest>

#include "payloadtest.h"
#include "tiv_korvella_rpc_structures.h"
#include "tiv_korvella_rpc_structures_testtable.h"
#include "tivtest_bytes.h"

#include <QSet>

using payloadtest::decode;
using payloadtest::encode;
using payloadtest::wireText;
using payloadtest::withWord;
using tiv::rpc::NoError;
using tiv::rpc::WrongDataFormat;
using tivtest::hex;
using tivtest::StructureCase;
using tivtest::structureCases;

// Needed before the payload column of filledBytes can hold this pointer type, and it has to stand
// outside any namespace.
Q_DECLARE_METATYPE(tiv::rpc::serialization::SerializablePtr)

namespace {

// Works only while a test runs whose data function added the int column "index", because QFETCH
// reads the current row.
const StructureCase &currentCase()
{
    QFETCH(int, index);
    return structureCases().at(index);
}

// The truncation test treats positions in this list as positions in the payload, so the table has
// to list fields in wire order.
QStringList fieldNames(const StructureCase &structure)
{
    QStringList names;
    for (const auto &field : structure.fields)
        names << QString::fromLatin1(field.name);
    return names;
}

QByteArray sampleBytes(const StructureCase &structure)
{
    const auto payload = structure.create();
    structure.fill(*payload);
    return encode(*payload);
}

// Peers' garbage makes Qt warn about types it cannot load; the tests that feed garbage mute that.
class QuietWarnings
{
public:
    // The handler is replaced for the whole process while the object lives. Restoring it in the
    // destructor matters because a failing QVERIFY2 returns early from the test.
    QuietWarnings()
        : m_previous(qInstallMessageHandler(ignore))
    {
    }
    ~QuietWarnings() { qInstallMessageHandler(m_previous); }

private:
    static void ignore(QtMsgType, const QMessageLogContext &, const QString &) {}

    QtMessageHandler m_previous;
};

} // namespace

class tst_Structures : public QObject
{
    Q_OBJECT
private slots:
    void catalogueHasEveryStructureOnce();

    // Every structure of the table.
    void defaultPayloadHasTheListedSizeAndName_data() { addCases(); }
    void defaultPayloadHasTheListedSizeAndName();
    void filledValueReadsBackEqual_data() { addCases(); }
    void filledValueReadsBackEqual();
    void otherVersionReadsAsDefaults_data() { addCases(); }
    void otherVersionReadsAsDefaults();
    void otherStructureReadsAsDefaults_data() { addCases(); }
    void otherStructureReadsAsDefaults();
    void truncatedPayloadKeepsFieldsBeforeTheEnd_data() { addCases(); }
    void truncatedPayloadKeepsFieldsBeforeTheEnd();
    void giantOrUndecodableFieldIsWrongDataFormat_data() { addCases(); }
    void giantOrUndecodableFieldIsWrongDataFormat();
    void corruptedWordsNeverCrash_data() { addCases(); }
    void corruptedWordsNeverCrash();

    // Payloads written out by hand.
    void omnidriveBytes();
    void defaultBytes_data();
    void defaultBytes();
    void filledBytes_data();
    void filledBytes();
    void northstarParametersCeilingFirst();
    void batteryVersion10IsRefused();
    void poseIsNotOdometry();
    void odometryEndingInThirdField();
    void scanParametersReadBack();
    void giantCountInsideVariantIsWrongDataFormat();

private:
    static void addCases();
};

// QtTest calls a slot named like the test plus _data before the test itself, and the forwarding
// slots all end up here. The class name becomes the row name, so a failure tells which structure
// it concerns.
void tst_Structures::addCases()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < structureCases().size(); ++i)
        QTest::newRow(structureCases().at(i).className) << i;
}

void tst_Structures::catalogueHasEveryStructureOnce()
{
    QSet<QString> typeNames;
    QSet<QString> version11;
    for (const auto &structure : structureCases()) {
        const QString typeName = QString::fromLatin1(structure.typeName);
        typeNames << typeName;
        // A type name is the class name, an underscore and the version, which is either 1.0 or
        // 1.1.
        QVERIFY2(typeName.startsWith(QLatin1String(structure.className) + '_'), structure.typeName);
        if (typeName.endsWith(QLatin1String("_1.1")))
            version11 << QString::fromLatin1(structure.className);
        else
            QVERIFY2(typeName.endsWith(QLatin1String("_1.0")), structure.typeName);
    }
    // Both sizes are needed: a duplicate would leave the list at 45 but make the set smaller.
    // Adding a structure means changing both numbers.
    QCOMPARE(typeNames.size(), 45);
    QCOMPARE(structureCases().size(), 45);
    const QSet<QString> expected11{"tiv_korvella_rpc_battery_t", "tiv_korvella_rpc_scan_t",
                                   "tiv_korvella_rpc_kinect_depth_t"};
    QCOMPARE(version11, expected11);
}

void tst_Structures::defaultPayloadHasTheListedSizeAndName()
{
    const StructureCase &structure = currentCase();
    const auto payload = structure.create();
    const QByteArray bytes = encode(*payload);

    QCOMPARE(bytes.size(), structure.defaultSize);
    QVERIFY(bytes.startsWith(wireText(structure.typeName)));
    const auto decoded = structure.create();
    // Filled with samples first, so the defaults have to overwrite something. A decoder that
    // skipped a field would leave its sample value behind.
    structure.fill(*decoded);
    QCOMPARE(decode(bytes, *decoded), NoError);
    QCOMPARE(structure.differingFields(*decoded, *payload), QStringList());
}

void tst_Structures::filledValueReadsBackEqual()
{
    const StructureCase &structure = currentCase();
    const auto filled = structure.create();
    structure.fill(*filled);
    const auto fresh = structure.create();
    // The samples touch every field, so a field the structure skipped would show up below.
    QCOMPARE(structure.differingFields(*filled, *fresh), fieldNames(structure));

    const QByteArray bytes = encode(*filled);
    QCOMPARE(decode(bytes, *fresh), NoError);
    QCOMPARE(structure.differingFields(*fresh, *filled), QStringList());
    // Encoding the value just read gives the same bytes, which also catches differences that the
    // field comparison does not see, such as null against empty text.
    QCOMPARE(encode(*fresh), bytes);

    const auto withTrailingBytes = structure.create();
    // Four extra bytes after the last field are ignored and not reported as an error.
    QCOMPARE(decode(bytes + hex("DE AD BE EF"), *withTrailingBytes), NoError);
    QCOMPARE(structure.differingFields(*withTrailingBytes, *filled), QStringList());
}

void tst_Structures::otherVersionReadsAsDefaults()
{
    const StructureCase &structure = currentCase();
    QByteArray bytes = sampleBytes(structure);
    // The last code unit of the type name is the minor version digit: 1.0 becomes 1.1 and 1.1 becomes 1.0.
    const int minorDigit = 4 + 2 * int(qstrlen(structure.typeName)) - 1;
    // The name starts after a four-byte length and uses two bytes per character, high byte first,
    // so the digit is in the very last byte. For a name of 30 characters that is 4 + 60 - 1 = 63.
    // The length stays correct, which leaves the version as the sole reason to refuse.
    bytes[minorDigit] = bytes.at(minorDigit) == '0' ? '1' : '0';

    const auto received = structure.create();
    QCOMPARE(decode(bytes, *received), WrongDataFormat);
    QCOMPARE(structure.differingFields(*received, *structure.create()), QStringList());
}

void tst_Structures::otherStructureReadsAsDefaults()
{
    QFETCH(int, index);
    const StructureCase &structure = structureCases().at(index);
    // The remainder wraps the last structure round to the first. Its neighbour always has another
    // type name, as the catalogue test checks that they are unique.
    const StructureCase &other = structureCases().at((index + 1) % structureCases().size());

    const auto received = structure.create();
    QCOMPARE(decode(sampleBytes(other), *received), WrongDataFormat);
    QCOMPARE(structure.differingFields(*received, *structure.create()), QStringList());
}

void tst_Structures::truncatedPayloadKeepsFieldsBeforeTheEnd()
{
    const StructureCase &structure = currentCase();
    const auto filled = structure.create();
    structure.fill(*filled);
    const QByteArray bytes = encode(*filled);
    const auto defaults = structure.create();
    const QStringList names = fieldNames(structure);

    // Runs through each possible cut, including those inside the type name, where no field may
    // change.
    for (int length = 0; length < bytes.size(); ++length) {
        const auto received = structure.create();
        QCOMPARE(decode(bytes.left(length), *received), WrongDataFormat);

        // Fields before the one the data ends in hold what was sent; fields after it keep their defaults.
        // (A host address whose scope text is cut still takes the address bytes, so all may be as sent.)
        const QStringList notAsSent = structure.differingFields(*received, *filled);
        // The first field that is not as sent is the one the data ended in. If an odometry payload
        // is cut inside phi, x and y are as sent and phi gives position 2, so x and y may differ
        // from their defaults, but vx and later fields may not.
        const int endField = notAsSent.isEmpty() ? names.size() - 1 : names.indexOf(notAsSent.first());
        for (const QString &changed : structure.differingFields(*received, *defaults))
            QVERIFY2(names.indexOf(changed) <= endField,
                     qPrintable(QString("field %1 changed after the end at %2").arg(changed).arg(length)));
    }
}

void tst_Structures::giantOrUndecodableFieldIsWrongDataFormat()
{
    const StructureCase &structure = currentCase();
    // Taken from a default payload because defaultOffset holds only there; in a filled one, longer
    // texts and lists would move the fields behind them.
    const QByteArray bytes = encode(*structure.create());
    const QuietWarnings quiet;

    // The text in what is the failure message, since the bytes alone would not tell which field
    // was damaged.
    struct Mutation
    {
        QString what;
        QByteArray bytes;
    };
    QVector<Mutation> mutations = {
        {"giant type name", withWord(bytes, 0, 0x7FFFFFF0)},
        {"odd type name length", withWord(bytes, 0, 0x0000003F)},
    };
    // These types begin with a four-byte count, as vectors do, so overwriting the first word of
    // the field changes the count and nothing else.
    const QStringList counted = {"text", "QByteArray", "QVariantMap", "QStringList", "QList<text>", "resolutions_t"};
    for (const auto &field : structure.fields) {
        const QString type = QString::fromLatin1(field.type);
        const QString name = QString::fromLatin1(field.name);
        if (counted.contains(type) || type.startsWith(QLatin1String("QVector<"))) {
            mutations.append({name + " with a giant count", withWord(bytes, field.defaultOffset, 0x7FFFFFF0)});
            // 0xFFFFFFFF would not do as the largest count, because it marks a null text or byte
            // array and is valid there.
            mutations.append({name + " with the largest count", withWord(bytes, field.defaultOffset, 0xFFFFFFFE)});
        }
        if (type == "text")
            mutations.append({name + " with an odd byte count", withWord(bytes, field.defaultOffset, 0x00000003)});
        if (type == "QHostAddress") {
            QByteArray badTag = bytes;
            // The tags in use are 00, 01 and FF.
            badTag[field.defaultOffset] = 0x05;
            mutations.append({name + " with an unknown protocol tag", badTag});
        }
        if (type == "QVariant") {
            // The first word of a variant is its type id, so this damages the id and leaves the
            // null flag and the value alone.
            mutations.append({name + " of an unknown type id", withWord(bytes, field.defaultOffset, 0x7FFFFFF0)});
            mutations.append({name + " of a user type without a name", withWord(bytes, field.defaultOffset, 127)});
        }
    }

    for (const Mutation &mutation : qAsConst(mutations)) {
        // A new object for each mutation keeps one result from leaking into the next.
        const auto received = structure.create();
        QVERIFY2(decode(mutation.bytes, *received) == WrongDataFormat, qPrintable(mutation.what));
    }
}

void tst_Structures::corruptedWordsNeverCrash()
{
    const StructureCase &structure = currentCase();
    const QByteArray bytes = sampleBytes(structure);
    const QuietWarnings quiet;

    for (quint32 word : {0x7FFFFFF0u, 0xFFFFFFFFu, 0x00000001u, 0x0000007Fu}) {
        // Moves one byte at a time and not by words, because bools, address tags and 16-bit
        // numbers leave later fields unaligned. A payload of 80 bytes gives 77 positions, so 308
        // decodes for the four words.
        for (int offset = 0; offset + 4 <= bytes.size(); ++offset) {
            const auto received = structure.create();
            const tiv::rpc::ErrorCode code = decode(withWord(bytes, offset, word), *received);
            // Either code is fine: a word that lands in a plain number just gives another number,
            // while one that lands in a count or in the name is refused.
            QVERIFY2(code == NoError || code == WrongDataFormat,
                     qPrintable(QString("word %1 at %2 gave code %3").arg(word, 0, 16).arg(offset).arg(code)));
        }
    }
}

void tst_Structures::omnidriveBytes()
{
    tiv_korvella_rpc_omnidrive_t drive;
    drive.vx->value = 1.0f;
    drive.vy->value = 0.0f;
    drive.omega->value = 0.5f;

    // The length is written out by hand, and mid(4) removes the one that wireText puts in front.
    // The name has 32 characters, hence 64 bytes or 0x40, and the total is 4 + 64 + 12 = 80.
    const QByteArray expected = hex("00 00 00 40") + wireText("tiv_korvella_rpc_omnidrive_t_1.0").mid(4)
        + hex("3F 80 00 00  00 00 00 00  3F 00 00 00");
    QCOMPARE(expected.size(), 80);
    QCOMPARE(encode(drive), expected);
}

void tst_Structures::defaultBytes_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("expected");
    // Finds the index by class name, so the rows below do not depend on the order of the table.
    auto add = [](const char *className, const QByteArray &expected) {
        for (int i = 0; i < structureCases().size(); ++i) {
            if (qstrcmp(structureCases().at(i).className, className) == 0)
                QTest::newRow(className) << i << expected;
        }
    };
    add("tiv_korvella_rpc_fleetcom_t", hex("00 00 00 3E") + wireText("tiv_korvella_rpc_fleetcom_t_1.0").mid(4)
                                           + hex("FF FF FF FF"));
    // Forty zero bytes are three doubles, three floats and one 32-bit sequence number: 24 + 12 +
    // 4.
    add("tiv_korvella_rpc_odometry_t", wireText("tiv_korvella_rpc_odometry_t_1.0") + QByteArray(40, '\0'));
    // "mapData_1.0" has 11 characters, so its length is 22 or 0x16. Text left unset goes out as
    // the null marker and not as a zero length.
    add("mapData", hex("00 00 00 16") + wireText("mapData_1.0").mid(4) + hex("FF FF FF FF") + QByteArray(32, '\0'));
    add("tiv_korvella_rpc_set_parameter_t",
        wireText("tiv_korvella_rpc_set_parameter_t_1.0") + hex("FF FF FF FF  00 00 00 00 01 FF FF FF FF"));
    // Two null addresses take one tag byte each.
    add("tiv_korvella_rpc_qm51_ip4address_t", wireText("tiv_korvella_rpc_qm51_ip4address_t_1.0") + hex("FF FF"));
    add("poseOnMap_t", wireText("poseOnMap_t_1.0") + QByteArray(24, '\0'));
}

void tst_Structures::defaultBytes()
{
    QFETCH(int, index);
    QFETCH(QByteArray, expected);
    const StructureCase &structure = structureCases().at(index);
    // Ties the bytes written here to the size in the table, so an outdated defaultSize is noticed
    // apart from an encoding error.
    QCOMPARE(expected.size(), structure.defaultSize);
    QCOMPARE(encode(*structure.create()), expected);
}

void tst_Structures::filledBytes_data()
{
    QTest::addColumn<tiv::rpc::serialization::SerializablePtr>("payload");
    QTest::addColumn<QByteArray>("expected");

    auto pose = QSharedPointer<poseOnMap_t>::create();
    pose->position->value = QPointF(1, 2);
    pose->orientation->value = 0.5;
    // The cast is needed because QtTest requires a value of exactly the column's type, and a
    // pointer to the derived structure is a different one.
    QTest::newRow("poseOnMap_t") << pose.staticCast<tiv::rpc::serialization::Serializable>()
                                 << wireText("poseOnMap_t_1.0")
            + hex("3F F0 00 00 00 00 00 00  40 00 00 00 00 00 00 00  3F E0 00 00 00 00 00 00");

    auto relay = QSharedPointer<tiv_korvella_rpc_set_relay_t>::create();
    relay->index->value = 2;
    relay->state->value = true;
    // The name of 32 characters gives 4 + 64 bytes, then four for the index and one for the state,
    // which makes the 73 in the row name.
    QTest::newRow("set_relay_t 73 bytes") << relay.staticCast<tiv::rpc::serialization::Serializable>()
                                          << wireText("tiv_korvella_rpc_set_relay_t_1.0") + hex("00 00 00 02  01");

    auto address = QSharedPointer<tiv_korvella_rpc_qm51_ip4address_t>::create();
    // The second address is left alone, which accounts for the single FF at the end.
    address->address->value = QHostAddress("192.168.0.1");
    QTest::newRow("qm51_ip4address_t ipv4 and null")
        << address.staticCast<tiv::rpc::serialization::Serializable>()
        << wireText("tiv_korvella_rpc_qm51_ip4address_t_1.0") + hex("00 C0 A8 00 01  FF");

    auto disconnect = QSharedPointer<tiv_korvella_rpc_disconnect_client_t>::create();
    disconnect->address->value = QHostAddress("::1");
    // The port takes two bytes in this structure, 24 40, whereas a ClientInfo in a list sends the
    // same number with four. The scope is sent even when there is none, as a null text.
    disconnect->port->value = 9280;
    QTest::newRow("disconnect_client_t ipv6 without scope")
        << disconnect.staticCast<tiv::rpc::serialization::Serializable>()
        << wireText("tiv_korvella_rpc_disconnect_client_t_1.0")
            + hex("01  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01  FF FF FF FF  24 40");

    auto parameter = QSharedPointer<tiv_korvella_rpc_set_parameter_t>::create();
    parameter->key->value = "a";
    parameter->value->value = QVariant(5);
    QTest::newRow("set_parameter_t int variant")
        << parameter.staticCast<tiv::rpc::serialization::Serializable>()
        << wireText("tiv_korvella_rpc_set_parameter_t_1.0") + hex("00 00 00 02 00 61  00 00 00 02 00 00 00 00 05");

    auto capabilities = QSharedPointer<tiv_korvella_rpc_camera_capabilities_t>::create();
    capabilities->capabilities->value = resolutions_t{{"Y", {QSize(640, 480)}}};
    capabilities->controls->value = {"b"};
    QTest::newRow("camera_capabilities_t")
        << capabilities.staticCast<tiv::rpc::serialization::Serializable>()
        << wireText("tiv_korvella_rpc_camera_capabilities_t_1.0")
            + hex("FF FF FF FF"                                                   // null camera name
                  "00 00 00 01  00 00 00 02 00 59  00 00 00 01 00 00 02 80 00 00 01 E0" // Y: 640x480
                  "00 00 00 01  00 00 00 02 00 62");                              // controls: b

    auto version = QSharedPointer<tiv_korvella_rpc_qm_version_t>::create();
    // Assigning "" makes the board empty but not null, so its length is 00 00 00 00 and not FF FF
    // FF FF. The other two numbers keep 0 and take two bytes each.
    version->board->value = "";
    version->firmware_major->value = 0xABCD;
    QTest::newRow("qm_version_t empty board, 16-bit numbers")
        << version.staticCast<tiv::rpc::serialization::Serializable>()
        << wireText("tiv_korvella_rpc_qm_version_t_1.0") + hex("00 00 00 00  AB CD  00 00  00 00");
}

void tst_Structures::filledBytes()
{
    QFETCH(tiv::rpc::serialization::SerializablePtr, payload);
    QFETCH(QByteArray, expected);
    QCOMPARE(encode(*payload), expected);
}

void tst_Structures::northstarParametersCeilingFirst()
{
    tiv_korvella_rpc_set_northstar_parameters_t parameters;
    parameters.roomId->value = 3;
    parameters.ceilingCal->value = 1.5f;
    // The float 1.5 comes out ahead of the room id 3, although the code above sets them the other
    // way round. Both fields take four bytes, so swapping them would not change the size, and a
    // peer would misread them without any error.
    QVERIFY(encode(parameters).endsWith(hex("3F C0 00 00  00 00 00 03")));
}

void tst_Structures::batteryVersion10IsRefused()
{
    // Apart from the null battery type, the values differ from the defaults, so the checks below
    // would notice a field that was read in spite of the old version.
    const QByteArray bytes = wireText("tiv_korvella_rpc_battery_t_1.0")
        + hex("3F 80 00 00  3F 80 00 00  01  00 00 00 02  FF FF FF FF  01  00 00 00 07");
    tiv_korvella_rpc_battery_t battery;
    QCOMPARE(decode(bytes, battery), WrongDataFormat);
    QCOMPARE(battery.battery_voltage->value, 0.0f);
    QCOMPARE(battery.system_current->value, 0.0f);
    QCOMPARE(battery.ext_power->value, false);
    QCOMPARE(battery.num_chargers->value, 0);
    QVERIFY(battery.batteryType->value.isNull());
    QCOMPARE(battery.batteryLow->value, false);
    QCOMPARE(battery.batteryLowShutdownCounter->value, 0);

    // The same fields under the current version are read.
    QByteArray current = bytes;
    // 30 is the number of characters in the type name, which puts the low byte of its last digit
    // at 63. Changing that byte alone turns 1.0 into 1.1.
    current[4 + 2 * 30 - 1] = '1';
    QCOMPARE(decode(current, battery), NoError);
    QCOMPARE(battery.num_chargers->value, 2);
    QCOMPARE(battery.batteryLowShutdownCounter->value, 7);
}

// Both structures have x and sequence, so the type name is what keeps a pose from being taken for
// odometry.
void tst_Structures::poseIsNotOdometry()
{
    tiv_korvella_rpc_pose_t pose;
    pose.x->value = 1;
    pose.sequence->value = 9;
    tiv_korvella_rpc_odometry_t odometry;
    QCOMPARE(decode(encode(pose), odometry), WrongDataFormat);
    QCOMPARE(odometry.x->value, 0.0);
    QCOMPARE(odometry.sequence->value, 0u);
}

void tst_Structures::odometryEndingInThirdField()
{
    // Holds 1.0, 2.0 and the first four of the eight bytes of 3.0. The half-read phi stays at 0.0
    // and does not take a partial value.
    const QByteArray bytes = wireText("tiv_korvella_rpc_odometry_t_1.0")
        + hex("3F F0 00 00 00 00 00 00  40 00 00 00 00 00 00 00  40 08 00 00");
    tiv_korvella_rpc_odometry_t odometry;
    QCOMPARE(decode(bytes, odometry), WrongDataFormat);
    QCOMPARE(odometry.x->value, 1.0);
    QCOMPARE(odometry.y->value, 2.0);
    QCOMPARE(odometry.phi->value, 0.0);
    QCOMPARE(odometry.vx->value, 0.0f);
    QCOMPARE(odometry.vy->value, 0.0f);
    QCOMPARE(odometry.omega->value, 0.0f);
    QCOMPARE(odometry.sequence->value, 0u);
}

void tst_Structures::scanParametersReadBack()
{
    const QByteArray bytes = wireText("tiv_korvella_rpc_scan_t_1.1")
        + hex("00 00 00 01 3F 80 00 00"                          // ranges: 1.0
              "00 00 00 00"                                      // no intensities
              "00 00 00 02"                                      // two parameters, greatest key first
              "00 00 00 06 00 73 00 65 00 71  00 00 00 03 00 00 00 00 2A" // seq: unsigned 42
              "00 00 00 10 00 66 00 72 00 61 00 6D 00 65 00 5F 00 69 00 64" // frame_id
              "00 00 00 0A 00 00 00 00 0A 00 6C 00 61 00 73 00 65 00 72"); // "laser"
    tiv_korvella_rpc_scan_t scan;
    QCOMPARE(decode(bytes, scan), NoError);
    QCOMPARE(scan.ranges->value, QVector<float>{1.0f});
    QVERIFY(scan.intensities->value.isEmpty());
    QCOMPARE(scan.parameters->value.value("seq").toUInt(), 42u);
    QCOMPARE(scan.parameters->value.value("frame_id").toString(), QString("laser"));
    // Writing the value again gives identical bytes, so the key order and the type ids inside the
    // variants survive; reading 42 back as a signed int would change its id from 3 to 2.
    QCOMPARE(encode(scan), bytes);
}

void tst_Structures::giantCountInsideVariantIsWrongDataFormat()
{
    // A variant list (type 9) and a variant map (type 8) that claim far more entries than follow.
    for (const char *variant : {"00 00 00 09 00 7F FF FF F0", "00 00 00 08 00 FF FF FF FE 00 00 00 02 00 61"}) {
        tiv_korvella_rpc_set_parameter_t parameter;
        // The null key comes first, so decoding really reaches the variant. The false count sits
        // behind the type id and the null flag, where a check of the field's first word would not
        // see it.
        const QByteArray bytes = wireText("tiv_korvella_rpc_set_parameter_t_1.0") + hex("FF FF FF FF") + hex(variant);
        QCOMPARE(decode(bytes, parameter), WrongDataFormat);
        // The parameter keeps its invalid default and does not hold a list or map that was read in
        // part.
        QVERIFY(!parameter.value->value.isValid());
    }
}

QTEST_GUILESS_MAIN(tst_Structures)
#include "tst_structures.moc"
