/*
 * Checks byte for byte how the RPC messages are framed and how their bodies are read back. A frame
 * is one type byte, a 32-bit little-endian body length and the body; the encoders are compared as
 * whole frames, while the decoders are given the body without those five bytes. Functions ending
 * in _data fill a table, and the test of the same name then runs once per row. The tests share one
 * piece of state, the body length limit held statically by Frame, which is put back after every
 * run.
 */
#include <QtTest>

#include "tiv/rpc/tiv_rpc_ClientInfo.h"
#include "tiv/rpc/tiv_rpc_configuration_Configuration.h"
#include "tiv/rpc/tiv_rpc_messages_Configuration.h"
#include "tiv/rpc/tiv_rpc_messages_Frame.h"
#include "tiv/rpc/tiv_rpc_messages_RPCRequest.h"
#include "tiv/rpc/tiv_rpc_messages_RPCResponse.h"
#include "tiv/rpc/tiv_rpc_messages_RegisterChannel.h"
#include "tiv/rpc/tiv_rpc_messages_Topic.h"
#include "tiv/rpc/tiv_rpc_messages_UnregisterChannel.h"
#include "tivtest_bytes.h"

// QTest::addColumn and QFETCH carry values as QVariant, so the address column of
// decodeTopic_data() needs this type declared.
Q_DECLARE_METATYPE(QHostAddress)

using tivtest::hex;
using namespace tiv::rpc;

class tst_Messages : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void encode_data();
    void encode();
    void topicFrameOfClientIsHeaderThenValue();

    void decodeRPCRequest_data();
    void decodeRPCRequest();
    void decodeRPCResponse_data();
    void decodeRPCResponse();
    void decodeChannelMessages_data();
    void decodeChannelMessages();

    void decodeTopic_data();
    void decodeTopic();
    void decodeTopicWithoutPublisherObject();
    void decodeTopicWithTruncatedAddressKeepsPort();
    void decodeTopicRefusesMalformedBody_data();
    void decodeTopicRefusesMalformedBody();
    void decodeTopicReadsOnlyTheGivenBytes();

    void publisherInfoEncoding_data();
    void publisherInfoEncoding();

    void decodeConfiguration();

    void headerBodyLength_data();
    void headerBodyLength();
    void bodyLengthLimits_data();
    void bodyLengthLimits();
    void topicBodyLimits_data();
    void topicBodyLimits();
};

// QtTest calls this after each test function and after each data row, also when the row failed.
// Without it a limit set by one row of bodyLengthLimits() would still hold in the next row, which
// starts by expecting the default.
void tst_Messages::cleanup()
{
    messages::Frame::setMaxBodyLength(messages::Frame::defaultMaxBodyLength);
}

// The encoders run while the table is built, so encode() has nothing left to do but compare. The
// length in the header is little-endian, yet the channel of a register or unregister body is
// big-endian: 0x12 goes out as 00 00 00 12 behind the length 04 00 00 00.
void tst_Messages::encode_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("register 0x12") << messages::RegisterChannel::encode(0x12) << hex("04, 04 00 00 00, 00 00 00 12");
    QTest::newRow("unregister 0x12") << messages::UnregisterChannel::encode(0x12)
                                     << hex("05, 04 00 00 00, 00 00 00 12");
    QTest::newRow("register info twin") << messages::RegisterChannel::encode(0x80000005u)
                                        << hex("04, 04 00 00 00, 80 00 00 05");
    // A null parameter is sent as the count FF FF FF FF with no bytes behind it. The body is 4 + 4
    // for the name, 4 for the sequence number and 4 for that count, 16 bytes or 0x10.
    QTest::newRow("request with null parameter")
        << messages::RPCRequest::encode("ab", 7, QByteArray())
        << hex("01, 10 00 00 00, 00 00 00 04 00 61 00 62, 00 00 00 07, FF FF FF FF");
    QTest::newRow("request with parameter bytes")
        << messages::RPCRequest::encode("f", 0x01020304, QByteArray("\x01\x02", 2))
        << hex("01, 10 00 00 00, 00 00 00 02 00 66, 01 02 03 04, 00 00 00 02 01 02");
    // An empty parameter that is not null has the count 0, so the receiver can tell it from a null
    // one. Body: 4 + 2 + 4 + 4 = 14, or 0x0E.
    QTest::newRow("request with empty parameter")
        << messages::RPCRequest::encode("f", 0, QByteArray(""))
        << hex("01, 0E 00 00 00, 00 00 00 02 00 66, 00 00 00 00, 00 00 00 00");
    QTest::newRow("request with null name")
        << messages::RPCRequest::encode(QString(), 1, QByteArray())
        << hex("01, 0C 00 00 00, FF FF FF FF, 00 00 00 01, FF FF FF FF");
    // The two characters U+00E9 and U+20AC take five bytes in the UTF-8 literal but four on the
    // wire. The count in front of a name is in bytes of big-endian UTF-16, not in characters.
    QTest::newRow("request name in UTF-16")
        << messages::RPCRequest::encode(QString::fromUtf8("\xc3\xa9\xe2\x82\xac"), 2, QByteArray())
        << hex("01, 10 00 00 00, 00 00 00 04 00 E9 20 AC, 00 00 00 02, FF FF FF FF");
    // A response has a two-byte code between the sequence number and the result, which makes 6 + 4
    // + 2 + 5 = 17 bytes, or 0x11.
    QTest::newRow("response")
        << messages::RPCResponse::encode("f", 0x01020304, 7, QByteArray("x"))
        << hex("02, 11 00 00 00, 00 00 00 02 00 66, 01 02 03 04, 00 07, 00 00 00 01 78");
    // The name has 20 characters, hence 40 bytes (0x28), and the body is 4 + 40 + 4 + 2 + 4 = 54
    // (0x36). The largest sequence number and code show that neither is cut or sign-extended.
    QTest::newRow("response with null result")
        << messages::RPCResponse::encode("__getServerVersion__", 0xFFFFFFFFu, 0xFFFF, QByteArray())
        << hex("02, 36 00 00 00,"
               "00 00 00 28 00 5F 00 5F 00 67 00 65 00 74 00 53 00 65 00 72 00 76 00 65 00 72"
               "00 56 00 65 00 72 00 73 00 69 00 6F 00 6E 00 5F 00 5F,"
               "FF FF FF FF, FF FF, FF FF FF FF");
    // Topic::encode() takes the size of the value, not the value. It returns the header and the
    // two body fields alone, but the announced length already counts what the caller appends: 8 +
    // 0 + 4 = 12. Both fields are little-endian, unlike the channel in a register message.
    QTest::newRow("topic header from client") << messages::Topic::encode(5, 0, 4)
                                              << hex("03, 0C 00 00 00, 05 00 00 00, 00 00 00 00");
    // The 9 bytes of publisher info and the 3 bytes of value are counted, 8 + 9 + 3 = 20 (0x14),
    // but neither is part of the returned bytes.
    QTest::newRow("topic header with IPv4 publisher")
        << messages::Topic::encode(0x80000005u, 9, 3) << hex("03, 14 00 00 00, 05 00 00 80, 09 00 00 00");
    QTest::newRow("topic header without value") << messages::Topic::encode(0x40000001u, 0, 0)
                                                << hex("03, 08 00 00 00, 01 00 00 40, 00 00 00 00");

    // The body is the XML text itself, 16 characters and a line feed, which gives the length 17 or
    // 0x11.
    configuration::Configuration empty;
    QTest::newRow("empty configuration") << messages::Configuration::encode(empty)
                                         << hex("00, 11 00 00 00") + QByteArray("<configuration/>\n");
}

// Both sides are turned into spaced hex, so that a mismatch is reported as readable bytes.
void tst_Messages::encode()
{
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, expected);
    QCOMPARE(frame.toHex(' '), expected.toHex(' '));
}

// Shows the step left to the caller: the value goes straight behind the encoded bytes, with no
// count of its own. The whole is 5 header bytes, 8 bytes of fields and 4 of value, 17 in all.
void tst_Messages::topicFrameOfClientIsHeaderThenValue()
{
    const QByteArray value = hex("00 00 00 07");
    const QByteArray frame = messages::Topic::encode(5, 0, value.size()) + value;
    QCOMPARE(frame, hex("03, 0C 00 00 00, 05 00 00 00, 00 00 00 00, 00 00 00 07"));
    QCOMPARE(frame.size(), 17);
}

// In rows that must be refused, the columns after "ok" are only fillers, since decodeRPCRequest()
// returns before it looks at them.
void tst_Messages::decodeRPCRequest_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("name");
    QTest::addColumn<uint>("sequence");
    QTest::addColumn<QByteArray>("parameter");

    QTest::newRow("whole") << hex("00 00 00 04 00 61 00 62, 00 00 00 07, 00 00 00 02 01 02") << true << "ab" << 7u
                           << QByteArray("\x01\x02", 2);
    QTest::newRow("null parameter") << hex("00 00 00 02 00 66, FF FF FF FE, FF FF FF FF") << true << "f"
                                    << 0xFFFFFFFEu << QByteArray();
    // The fields must use up the body exactly; one byte left over makes the whole request invalid.
    QTest::newRow("trailing byte") << hex("00 00 00 02 00 66, 00 00 00 01, FF FF FF FF, 00") << false << "" << 0u
                                   << QByteArray();
    QTest::newRow("cut in sequence") << hex("00 00 00 02 00 66, 00 00") << false << "" << 0u << QByteArray();
    QTest::newRow("cut in parameter") << hex("00 00 00 02 00 66, 00 00 00 01, 00 00 00 03 01 02") << false << ""
                                      << 0u << QByteArray();
    // Three bytes cannot hold whole UTF-16 units. The bytes that follow would otherwise line up as
    // a valid sequence number and a null parameter, so the odd count alone is the reason for
    // refusal.
    QTest::newRow("odd name byte count") << hex("00 00 00 03 00 66 00, 00 00 00 01, FF FF FF FF") << false << ""
                                         << 0u << QByteArray();
    QTest::newRow("name longer than body") << hex("00 00 10 00 00 66") << false << "" << 0u << QByteArray();
    // The count 0x7FFFFFFF is the largest positive 32-bit number, with a single byte behind it. It
    // has to be held against what is left of the body.
    QTest::newRow("huge parameter count") << hex("00 00 00 02 00 66, 00 00 00 01, 7F FF FF FF 01") << false << ""
                                          << 0u << QByteArray();
    QTest::newRow("empty body") << QByteArray() << false << "" << 0u << QByteArray();
}

void tst_Messages::decodeRPCRequest()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);

    QString decodedName;
    unsigned int decodedSequence = 0;
    QByteArray decodedParameter;
    QCOMPARE(messages::RPCRequest::decode(body, &decodedName, &decodedSequence, &decodedParameter), ok);
    // What the output arguments hold after a refusal is left open here.
    if (!ok)
        return;
    QTEST(decodedName, "name");
    QTEST(uint(decodedSequence), "sequence");
    QFETCH(QByteArray, parameter);
    QCOMPARE(decodedParameter, parameter);
    // QByteArray's comparison treats null and empty as equal, so nullness has to be compared on
    // its own.
    QCOMPARE(decodedParameter.isNull(), parameter.isNull());
}

// The code is a two-byte unsigned number on the wire and an int in the table, which is why the
// test converts it before comparing.
void tst_Messages::decodeRPCResponse_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("name");
    QTest::addColumn<uint>("sequence");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("result");

    QTest::newRow("whole") << hex("00 00 00 02 00 66, 01 02 03 04, 00 08, 00 00 00 01 78") << true << "f"
                           << 0x01020304u << 8 << QByteArray("x");
    // A count of FF FF FF FF is accepted for the name as well as for the result. The null name
    // passes the comparison with "" because QString treats null and empty as equal.
    QTest::newRow("null name and result") << hex("FF FF FF FF, 00 00 00 09, 00 00, FF FF FF FF") << true << ""
                                          << 9u << 0 << QByteArray();
    QTest::newRow("one extra byte") << hex("00 00 00 02 00 66, 01 02 03 04, 00 08, 00 00 00 01 78, 00") << false
                                    << "" << 0u << 0 << QByteArray();
    QTest::newRow("cut in code") << hex("00 00 00 02 00 66, 01 02 03 04, 00") << false << "" << 0u << 0
                                 << QByteArray();
    QTest::newRow("result missing") << hex("00 00 00 02 00 66, 01 02 03 04, 00 08") << false << "" << 0u << 0
                                    << QByteArray();
}

void tst_Messages::decodeRPCResponse()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);

    // Starts with text so that the row with the null name shows that the decoder really replaces
    // it.
    QString decodedName("unchanged");
    unsigned int decodedSequence = 0;
    unsigned short decodedCode = 0;
    QByteArray decodedResult;
    QCOMPARE(messages::RPCResponse::decode(body, &decodedName, &decodedSequence, &decodedCode, &decodedResult), ok);
    if (!ok)
        return;
    QTEST(decodedName, "name");
    QTEST(uint(decodedSequence), "sequence");
    QTEST(int(decodedCode), "code");
    QFETCH(QByteArray, result);
    QCOMPARE(decodedResult, result);
    QCOMPARE(decodedResult.isNull(), result.isNull());
}

// These decoders return the channel directly and have no separate sign of failure: a body under
// four bytes gives 0, and bytes after the fourth are ignored. The RPC decoders, in contrast,
// refuse a body that is too long.
void tst_Messages::decodeChannelMessages_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<uint>("channel");

    QTest::newRow("4 bytes, big-endian") << hex("00 00 00 12") << 0x12u;
    QTest::newRow("info twin") << hex("80 00 00 05") << 0x80000005u;
    QTest::newRow("later bytes ignored") << hex("00 00 00 12 FF FF") << 0x12u;
    QTest::newRow("3 bytes give 0") << hex("00 00 12") << 0u;
    QTest::newRow("empty gives 0") << QByteArray() << 0u;
}

// Register and unregister bodies have the same layout, so one table serves both decoders.
void tst_Messages::decodeChannelMessages()
{
    QFETCH(QByteArray, body);
    QFETCH(uint, channel);
    QCOMPARE(uint(messages::RegisterChannel::decode(body)), channel);
    QCOMPARE(uint(messages::UnregisterChannel::decode(body)), channel);
}

// An info length of 0 resets the publisher completely, its name included. Otherwise address and
// port are taken from the info, and the name stays as it was because it is not transmitted.
void tst_Messages::decodeTopic_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<uint>("channel");
    QTest::addColumn<QHostAddress>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("name");

    // The publisher object starts as 10.0.0.1:1234 named "before".
    QTest::newRow("no info: null address, port -1, empty name")
        << hex("05 00 00 00, 00 00 00 00, 00 00 00 07") << 5u << QHostAddress() << -1 << QString();
    // The info is one byte for the kind of address, four for the address and four for the port: 1
    // + 4 + 4 = 9, with 0x2328 = 9000. The four bytes after it are the value and play no part in
    // decoding.
    QTest::newRow("IPv4 publisher, 9 bytes")
        << hex("05 00 00 80, 09 00 00 00, 00 7F 00 00 01 00 00 23 28, DE AD BE EF") << 0x80000005u
        << QHostAddress("127.0.0.1") << 9000 << "before";
    // Here the info takes 0x19 = 25 bytes: 1 for the kind, 16 for the address, 4 for a null scope
    // id and 4 for the port 0x1F90 = 8080.
    QTest::newRow("IPv6 publisher")
        << hex("01 00 00 00, 19 00 00 00, 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 FF FF FF FF"
               " 00 00 1F 90")
        << 1u << QHostAddress("::1") << 8080 << "before";
    // This kind of address has no address bytes, so the port follows the first byte directly and
    // five bytes are enough.
    QTest::newRow("any address") << hex("02 00 00 00, 05 00 00 00, 02 00 00 00 11") << 2u
                                 << QHostAddress(QHostAddress::Any) << 17 << "before";
    QTest::newRow("null address with local socket id") << hex("03 00 00 00, 05 00 00 00, FF 00 00 00 11") << 3u
                                                        << QHostAddress() << 17 << "before";
    QTest::newRow("port -1") << hex("04 00 00 00, 09 00 00 00, 00 0A 00 00 02 FF FF FF FF") << 4u
                             << QHostAddress("10.0.0.2") << -1 << "before";
    // Eight bytes, the channel and the info length, are the shortest body that is accepted.
    QTest::newRow("no value") << hex("FF FF FF FF, 00 00 00 00") << 0xFFFFFFFFu << QHostAddress() << -1
                              << QString();
}

void tst_Messages::decodeTopic()
{
    QFETCH(QByteArray, body);

    unsigned int channel = 0;
    // The starting values differ from those in the table, so a field that was wrongly left alone
    // or wrongly reset shows up.
    ClientInfo publisher(QHostAddress("10.0.0.1"), 1234, "before");
    QVERIFY(messages::Topic::decode(body, &channel, &publisher));
    QTEST(uint(channel), "channel");
    QTEST(publisher.address, "address");
    QTEST(publisher.port, "port");
    QTEST(publisher.name, "name");
}

// A caller that does not want the publisher may pass null, even when the body carries info.
void tst_Messages::decodeTopicWithoutPublisherObject()
{
    unsigned int channel = 0;
    QVERIFY(messages::Topic::decode(hex("07 00 00 00, 09 00 00 00, 00 7F 00 00 01 00 00 23 28"), &channel, nullptr));
    QCOMPARE(channel, 7u);
}

void tst_Messages::decodeTopicWithTruncatedAddressKeepsPort()
{
    // Info length 3 cuts the IPv4 address short: the port is not read.
    unsigned int channel = 0;
    ClientInfo publisher(QHostAddress("10.0.0.1"), 1234, "before");
    // The announced 3 bytes fit into the body, so decoding succeeds although they end inside the
    // address. The four bytes after them would read as port 9000 if the reader ran on beyond the
    // info.
    QVERIFY(messages::Topic::decode(hex("05 00 00 00, 03 00 00 00, 00 7F 00, 00 00 23 28"), &channel, &publisher));
    QCOMPARE(channel, 5u);
    QCOMPARE(publisher.port, 1234);
    QCOMPARE(publisher.name, QString("before"));
}

void tst_Messages::decodeTopicRefusesMalformedBody_data()
{
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("7 bytes") << hex("05 00 00 00, 00 00 00");
    // The body has 17 bytes, so 9 are left after the two fields, one fewer than the announced 10.
    QTest::newRow("info length beyond body") << hex("05 00 00 00, 0A 00 00 00, 00 7F 00 00 01 00 00 23 28");
    // In 32-bit arithmetic 8 + 0xFFFFFFFC wraps to 4, which would seem to fit into this body of 12
    // bytes.
    QTest::newRow("info length near 2^32") << hex("05 00 00 00, FC FF FF FF, 00 00 00 00");
}

void tst_Messages::decodeTopicRefusesMalformedBody()
{
    QFETCH(QByteArray, body);
    unsigned int channel = 99;
    ClientInfo publisher(QHostAddress("10.0.0.1"), 1234, "before");
    QVERIFY(!messages::Topic::decode(body, &channel, &publisher));
    QCOMPARE(channel, 99u);
    // The publisher still has the name "before" while the expected one has none; the two are equal
    // because ClientInfo's comparison leaves the name out.
    QCOMPARE(publisher, ClientInfo(QHostAddress("10.0.0.1"), 1234));
}

void tst_Messages::decodeTopicReadsOnlyTheGivenBytes()
{
    // A view that ends where the announced info ends; the bytes after it in memory must not be read.
    const QByteArray storage = hex("05 00 00 00, 09 00 00 00, 00 7F 00 00 01 00 00 23 28, 00 00 00 00");
    // fromRawData() does not copy, so the 17th byte stays readable just behind the view and
    // storage must outlive it. The fields and the info need 8 + 9 = 17 bytes: 16 must be refused,
    // and 17 accepted even with no value behind them.
    const QByteArray cut = QByteArray::fromRawData(storage.constData(), 16);
    unsigned int channel = 0;
    ClientInfo publisher;
    QVERIFY(!messages::Topic::decode(cut, &channel, &publisher));
    QVERIFY(messages::Topic::decode(QByteArray::fromRawData(storage.constData(), 17), &channel, &publisher));
    QCOMPARE(publisher, ClientInfo(QHostAddress("127.0.0.1"), 9000));
}

// The info is the address followed by a big-endian port; the name "robot" leaves no trace in the
// bytes.
void tst_Messages::publisherInfoEncoding_data()
{
    QTest::addColumn<ClientInfo>("info");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("IPv4, name not sent") << ClientInfo(QHostAddress("127.0.0.1"), 9000, "robot")
                                         << hex("00 7F 00 00 01, 00 00 23 28");
    QTest::newRow("IPv6") << ClientInfo(QHostAddress("::1"), 8080)
                          << hex("01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 FF FF FF FF, 00 00 1F 90");
    // A null address is the single byte FF, and the port of a default ClientInfo is -1, so five FF
    // bytes come out.
    QTest::newRow("null address, no port") << ClientInfo() << hex("FF, FF FF FF FF");
    QTest::newRow("any address") << ClientInfo(QHostAddress(QHostAddress::Any), 0) << hex("02, 00 00 00 00");
}

// Goes both ways with the same bytes. The object read into starts with another address, port and
// name, which shows that reading replaces the first two and keeps the third.
void tst_Messages::publisherInfoEncoding()
{
    QFETCH(ClientInfo, info);
    QFETCH(QByteArray, expected);

    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << info;
    QCOMPARE(bytes.toHex(' '), expected.toHex(' '));

    QDataStream in(expected);
    ClientInfo read(QHostAddress("10.9.8.7"), 5, "kept");
    in >> read;
    QCOMPARE(in.status(), QDataStream::Ok);
    // The reader must take exactly the bytes that the writer produced, since in other uses more
    // data may follow in the stream.
    QVERIFY(in.atEnd());
    QCOMPARE(read, info);
    QCOMPARE(read.name, QString("kept"));
}

void tst_Messages::decodeConfiguration()
{
    configuration::Configuration config;
    QVERIFY(messages::Configuration::decode("<configuration>\n <item id=\"3\" name=\"odometry\"/>\n</configuration>\n",
                                            &config));
    QCOMPARE(config.ids(), QList<unsigned int>{3});
    QCOMPARE(config.name(3), QString("odometry"));

    // The name of the root element is case-sensitive. Decoding into the object filled above also
    // shows that a refused text leaves it empty instead of keeping the earlier item.
    QVERIFY(!messages::Configuration::decode("<Configuration/>", &config));
    QVERIFY(config.isEmpty());
}

// The first byte is the message type and must not enter the length; the other four are
// little-endian, so 01 02 03 04 gives 0x04030201. A top byte of 0x80 must yield 2^31 and not a
// negative number.
void tst_Messages::headerBodyLength_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<uint>("length");

    QTest::newRow("12") << hex("03 0C 00 00 00") << 12u;
    QTest::newRow("little-endian") << hex("00 01 02 03 04") << 0x04030201u;
    QTest::newRow("2^31 is not negative") << hex("03 00 00 00 80") << 0x80000000u;
    QTest::newRow("all ones") << hex("03 FF FF FF FF") << 0xFFFFFFFFu;
}

void tst_Messages::headerBodyLength()
{
    QFETCH(QByteArray, header);
    QTEST(uint(messages::Frame::bodyLength(header.constData())), "length");
}

// The limit itself is still acceptable, one more is not. Whatever limit is set, lengths from 2^31
// on are refused, because they do not fit into a signed 32-bit size.
void tst_Messages::bodyLengthLimits_data()
{
    QTest::addColumn<uint>("maximum");
    QTest::addColumn<uint>("length");
    QTest::addColumn<bool>("acceptable");

    const uint mib256 = 256u * 1024u * 1024u;
    QTest::newRow("default: 0") << mib256 << 0u << true;
    QTest::newRow("default: 256 MiB") << mib256 << mib256 << true;
    QTest::newRow("default: 256 MiB + 1") << mib256 << mib256 + 1 << false;
    QTest::newRow("default: 2^31") << mib256 << 0x80000000u << false;
    QTest::newRow("raised: 2^31 - 1") << 0xFFFFFFFFu << 0x7FFFFFFFu << true;
    QTest::newRow("raised: 2^31") << 0xFFFFFFFFu << 0x80000000u << false;
    QTest::newRow("raised: 2^32 - 1") << 0xFFFFFFFFu << 0xFFFFFFFFu << false;
    QTest::newRow("lowered: 16") << 16u << 16u << true;
    QTest::newRow("lowered: 17") << 16u << 17u << false;
}

void tst_Messages::bodyLengthLimits()
{
    QFETCH(uint, maximum);
    QFETCH(uint, length);
    // Holds in each row only because cleanup() ran after the one before.
    QCOMPARE(messages::Frame::maxBodyLength(), messages::Frame::defaultMaxBodyLength);
    messages::Frame::setMaxBodyLength(maximum);
    QCOMPARE(messages::Frame::maxBodyLength(), maximum);
    QTEST(messages::Frame::isBodyLengthAcceptable(length), "acceptable");
}

// A body is valid if it has at least 8 bytes and the info is no longer than the rest: with 17
// bytes, 9 of info pass and 10 do not.
void tst_Messages::topicBodyLimits_data()
{
    QTest::addColumn<uint>("bodyLength");
    QTest::addColumn<uint>("infoLength");
    QTest::addColumn<bool>("valid");

    QTest::newRow("7 bytes") << 7u << 0u << false;
    QTest::newRow("8 bytes, no info") << 8u << 0u << true;
    QTest::newRow("8 bytes, 1 info byte") << 8u << 1u << false;
    QTest::newRow("IPv4 info, no value") << 17u << 9u << true;
    QTest::newRow("info one beyond") << 17u << 10u << false;
    // The unsigned difference 4 - 8 is 0xFFFFFFFC, exactly the info length given, so the body
    // length has to be checked before subtracting.
    QTest::newRow("short body with info that would wrap") << 4u << 0xFFFFFFFCu << false;
    QTest::newRow("largest lengths") << 0xFFFFFFFFu << 0xFFFFFFF7u << true;
    // Adding instead of subtracting would fail here: 8 + 0xFFFFFFF8 wraps to 0. The row before is
    // the largest case that fits, 0xFFFFFFFF - 8 = 0xFFFFFFF7.
    QTest::newRow("largest body, info one beyond") << 0xFFFFFFFFu << 0xFFFFFFF8u << false;
}

// The check works on the two numbers alone, so lengths near 4 GiB can be tried without a buffer of
// that size.
void tst_Messages::topicBodyLimits()
{
    QFETCH(uint, bodyLength);
    QFETCH(uint, infoLength);
    QTEST(messages::Frame::isTopicBodyValid(bodyLength, infoLength), "valid");
}

// Runs the tests with a QCoreApplication, so no display is needed. The include after it brings in
// the moc output that a Q_OBJECT class defined in a .cpp file requires.
QTEST_GUILESS_MAIN(tst_Messages)
#include "tst_messages.moc"
