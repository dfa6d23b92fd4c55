/*
 * Pins the default values and the wire layout of three protocol value types by comparing encoded
 * bytes with hand-written ones and decoding them back. Numbers are big-endian and members follow
 * each other without padding or names, so a reordered member would break the format. The last test
 * covers input that ends too early.
 */
#include <QtTest>

#include "payloadtest.h"
#include "tiv/rpc/tiv_rpc_serialization_Primitive.h"
#include "tiv_korvella_rpc_types.h"
#include "tivtest_bytes.h"

using payloadtest::decode;
using payloadtest::encode;
using tiv::korvella::rpc::GrapplerServoInfo;
using tiv::korvella::rpc::ProcessOutput;
using tiv::korvella::rpc::ProcessStatus;
using tiv::rpc::NoError;
using tiv::rpc::WrongDataFormat;
using tiv::rpc::serialization::Primitive;
using tivtest::hex;

class tst_Types : public QObject
{
    Q_OBJECT
private slots:
    void defaults();
    void grapplerServoInfoMemberOrder();
    void defaultProcessStatusBytes();
    void processOutputMemberOrder();
    void truncatedValueLeavesTheStreamFailed();
};

void tst_Types::defaults()
{
    const GrapplerServoInfo servo;
    QCOMPARE(servo.flag, true);
    QCOMPARE(servo.number1, 0);
    QCOMPARE(servo.number2, -1);
    QCOMPARE(servo.value1, 0.0f);
    QCOMPARE(servo.value2, 0.0f);
    QCOMPARE(servo.number3, 0);
    QCOMPARE(servo.value3, 0.0f);
    QCOMPARE(servo.value4, 0.0f);

    const ProcessStatus status;
    // Compared as one list: number2 starts at 0, the other four at -1.
    QCOMPARE(QVector<qint32>({status.number1, status.number2, status.number3, status.number4, status.number5}),
             QVector<qint32>({-1, 0, -1, -1, -1}));

    const ProcessOutput output;
    QCOMPARE(output.number1, -1);
    QCOMPARE(output.number2, 0);
    QVERIFY(output.data.isEmpty());
}

void tst_Types::grapplerServoInfoMemberOrder()
{
    GrapplerServoInfo servo;
    // The opposite of the default, so the decoded copy can match only if the flag was really read.
    // The other members get distinct values so that a swap shows in the bytes.
    servo.flag = false;
    servo.number1 = 1;
    servo.number2 = 2;
    servo.value1 = 1.0f;
    servo.value2 = 2.0f;
    servo.number3 = 3;
    servo.value3 = 0.5f;
    servo.value4 = -2.0f;
    const QByteArray wire = hex("00  00 00 00 01  00 00 00 02  3F 80 00 00  40 00 00 00  00 00 00 03"
                                "3F 00 00 00  C0 00 00 00");
    // One byte for the flag plus seven four-byte members: 1 + 7 * 4 = 29.
    QCOMPARE(wire.size(), 29);
    QCOMPARE(encode(Primitive<GrapplerServoInfo>(servo)), wire);

    Primitive<GrapplerServoInfo> received;
    QCOMPARE(decode(wire, received), NoError);
    QVERIFY(received.value == servo);
}

void tst_Types::defaultProcessStatusBytes()
{
    QCOMPARE(encode(Primitive<ProcessStatus>()),
             hex("FF FF FF FF  00 00 00 00  FF FF FF FF  FF FF FF FF  FF FF FF FF"));
}

void tst_Types::processOutputMemberOrder()
{
    ProcessOutput output;
    output.number1 = 7;
    output.number2 = 2;
    // The explicit length is needed because the data starts with a zero byte, at which a plain C
    // string would end.
    output.data = QByteArray("\x00\xFF", 2);
    const QByteArray wire = hex("00 00 00 07  00 00 00 02  00 00 00 02 00 FF");
    QCOMPARE(encode(Primitive<ProcessOutput>(output)), wire);

    Primitive<ProcessOutput> received;
    QCOMPARE(decode(wire, received), NoError);
    QVERIFY(received.value == output);
}

void tst_Types::truncatedValueLeavesTheStreamFailed()
{
    Primitive<ProcessStatus> status;
    // Ten bytes hold two whole numbers and half of the third. 0x2A is 42; members read before the
    // failure keep their values, so a failed decode can leave a partly filled object.
    QCOMPARE(decode(hex("00 00 00 2A  00 00 00 01  00 00"), status), WrongDataFormat);
    QCOMPARE(status.value.number1, 42);
    QCOMPARE(status.value.number2, 1);

    // A byte count beyond the data: the bytes are not taken.
    Primitive<ProcessOutput> output;
    // The count 0x7FFFFFF0 announces 2147483632 bytes while two follow.
    QCOMPARE(decode(hex("00 00 00 07  00 00 00 02  7F FF FF F0 61 62"), output), WrongDataFormat);
    QVERIFY(output.value.data.isEmpty());
}

QTEST_GUILESS_MAIN(tst_Types)
#include "tst_types.moc"
