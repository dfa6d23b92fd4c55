/*
 * Drives a real client through remote calls against a scripted raw peer and checks both the bytes
 * sent and how each call ends. A test installs a request handler, connects, then invokes; the
 * handler gets the decoded name, sequence number and parameter, and the bytes it returns go back
 * as the answer, with an empty array meaning no answer. Blocking calls fill their result or end
 * with an error code that codeOf turns into a comparable value. Non-blocking calls report to a
 * notifier registered under the function's name, which needs a running event loop in the test. The
 * expected frames are written out by hand, so a change of the wire format shows up here.
 */
#include <QtTest>

#include "tiv/rpc/tiv_rpc_Client.h"
#include "tiv/rpc/tiv_rpc_NotifierBase.h"
#include "tiv/rpc/tiv_rpc_serialization_Primitive.h"
#include "tivtest_bytes.h"
#include "tivtest_errors.h"
#include "tivtest_rawpeer.h"

#include <atomic>

using tiv::rpc::Client;
using tiv::rpc::ErrorCode;
using tiv::rpc::Exception;
using tiv::rpc::serialization::Primitive;
using tiv::rpc::serialization::Serializable;
using tivtest::codeOf;
using tivtest::hex;
using tivtest::be32;
using tivtest::frame;
using tivtest::RawPeer;

namespace {

// Wire form of a string: the length in bytes, not characters, then two bytes per character with
// the high byte first. "f" becomes 00 00 00 02 00 66. The zero high byte makes this right for
// ASCII only.
QByteArray stringBytes(const QByteArray &ascii)
{
    QByteArray bytes = be32(quint32(ascii.size() * 2));
    for (char c : ascii)
        bytes += QByteArray(1, '\0') + QByteArray(1, c);
    return bytes;
}

// A null array and an empty one differ on the wire: null is the length FF FF FF FF with nothing
// after it, while an empty array that is not null gives 00 00 00 00.
QByteArray byteArrayBytes(const QByteArray &content)
{
    return content.isNull() ? hex("FF FF FF FF") : be32(quint32(content.size())) + content;
}

// Builds an answer frame, type 2: name, sequence number, 16-bit code, then the result as a
// length-prefixed byte array. The sequence number is a parameter of its own so that tests can
// answer with a wrong or outdated one.
QByteArray response(const QString &name, quint32 sequenceNumber, quint16 code, const QByteArray &result)
{
    QByteArray codeBytes(2, '\0');
    qToBigEndian(code, codeBytes.data());
    return frame(2, stringBytes(name.toLatin1()) + be32(sequenceNumber) + codeBytes + byteArrayBytes(result));
}

// What the peer sends on connection: the greeting line, then a type 0 frame with a configuration
// that holds no items. Remote calls need none, as functions are addressed by name.
const QByteArray reply = "TIV RPC Server 100\n\r" + frame(0, "<configuration/>\n");

// A notifier that records what it is told, and in which thread.
class Recorder : public tiv::rpc::NotifierBase
{
public:
    void notify(const Serializable &result, ErrorCode code) override
    {
        // A result of another type is recorded as -1, so a test that expects a number fails on the
        // comparison instead of reading a wrong type.
        const auto *number = dynamic_cast<const Primitive<int> *>(&result);
        calls.append({number ? number->value : -1, code, QThread::currentThread()});
    }

    struct Call
    {
        int value;
        ErrorCode code;
        // Kept only for comparison with the test's own thread. The list has no lock, so
        // notifications must arrive in the thread that reads it.
        QThread *thread;
    };
    QList<Call> calls;
};

struct Fixture : tivtest::ClientOnRawPeer
{
    // Set in the constructor so that the reply is in place before any test calls connect().
    Fixture() { peer.setReply("tester", reply); }

    /// Answers every call of "f" with its parameter plus one, unless `answer` says otherwise.
    void answerIncremented()
    {
        peer.setRequestHandler([](const QString &name, quint32 sequenceNumber, const QByteArray &param) {
            // Reads four big-endian bytes without checking the length, so use this handler only
            // for calls with an int parameter.
            const quint32 value = qFromBigEndian<quint32>(param.constData());
            return response(name, sequenceNumber, 0, be32(value + 1));
        });
    }
};

} // namespace

// Tests that compare whole frames build their own Fixture, and with it a new client, so their
// first call carries sequence number 0.
class tst_RemoteCalls : public QObject
{
    Q_OBJECT
private slots:
    void requestFrameAndAnswer();
    void sequenceNumbersRunAcrossReconnections();
    void parameterOfNoBytesIsNullByteArray();
    void blockingCallEndsWithCode_data();
    void blockingCallEndsWithCode();
    void lateAnswerIsIgnored();
    void answerWithUnknownNumberIsIgnored();
    void nullPointersDoNothing();
    void callWhileDisconnectedThrows();
    void disconnectEndsWaitingCall();
    void nonBlockingCallsReportThroughNotifier();
    void abandonedNonBlockingCallIsNotReported();
    void serverVersion();
};

void tst_RemoteCalls::requestFrameAndAnswer()
{
    Fixture fixture;
    fixture.answerIncremented();
    QVERIFY(fixture.connect());
    const auto result = QSharedPointer<Primitive<int>>::create();
    fixture.client.invoke(QStringLiteral("f"), QSharedPointer<Primitive<int>>::create(7), result, true);
    QCOMPARE(result->value, 8);
    // Type 01, then the body length 18 (hex 12) in little-endian order; everything inside the body
    // is big-endian. The body is the name "f" (6 bytes), sequence number 0 (4), the parameter's
    // length 4 (4) and the value 7 (4).
    QCOMPARE(fixture.peer.frames(), hex("01 12 00 00 00  00 00 00 02 00 66  00 00 00 00  00 00 00 04 00 00 00 07"));
}

void tst_RemoteCalls::sequenceNumbersRunAcrossReconnections()
{
    Fixture fixture;
    QList<quint32> numbers;
    QMutex lock;
    fixture.peer.setRequestHandler([&](const QString &name, quint32 sequenceNumber, const QByteArray &) {
        // The handler and the test body may run in different threads, so both take the lock before
        // they touch the list.
        QMutexLocker locker(&lock);
        numbers.append(sequenceNumber);
        return response(name, sequenceNumber, 0, be32(0));
    });
    QVERIFY(fixture.connect());
    const auto param = QSharedPointer<Primitive<int>>::create(1);
    const auto result = QSharedPointer<Primitive<int>>::create();
    fixture.client.invoke(QStringLiteral("f"), param, result, true);
    fixture.client.invoke(QStringLiteral("f"), param, result, true);
    // The spy must exist before the disconnection is requested, or the signal could pass unseen.
    // Waiting for it makes sure that the next connect() starts a new connection.
    QSignalSpy lost(&fixture.client, &Client::disconnected);
    fixture.client.disconnectFromServer();
    QVERIFY(lost.wait(5000));
    QVERIFY(fixture.connect());
    fixture.client.invoke(QStringLiteral("f"), param, result, true);
    QMutexLocker locker(&lock);
    // The third call, made on the second connection, goes on with 2 instead of starting again at
    // 0.
    QCOMPARE(numbers, QList<quint32>({0, 1, 2}));
}

void tst_RemoteCalls::parameterOfNoBytesIsNullByteArray()
{
    Fixture fixture;
    fixture.peer.setRequestHandler([](const QString &name, quint32 sequenceNumber, const QByteArray &) {
        return response(name, sequenceNumber, 0, QByteArray());
    });
    QVERIFY(fixture.connect());
    fixture.client.invoke(QStringLiteral("g"), Serializable::empty, QSharedPointer<Serializable>::create(), true);
    // The body is 14 bytes (hex 0E): 6 for the name, 4 for the number and 4 for the null marker,
    // which no content follows.
    QCOMPARE(fixture.peer.frames(), hex("01 0E 00 00 00  00 00 00 02 00 67  00 00 00 00  FF FF FF FF"));
}

void tst_RemoteCalls::blockingCallEndsWithCode_data()
{
    QTest::addColumn<bool>("answered");
    QTest::addColumn<int>("answerCode");
    QTest::addColumn<QByteArray>("answerResult");
    QTest::addColumn<int>("thrown");
    QTest::newRow("NoError") << true << 0 << be32(5) << int(tiv::rpc::NoError);
    QTest::newRow("UnsupportedFunction with empty result")
        << true << int(tiv::rpc::UnsupportedFunction) << QByteArray() << int(tiv::rpc::UnsupportedFunction);
    // Two bytes are too few for an int, so the call fails although the server reported success.
    QTest::newRow("result that does not read back") << true << 0 << hex("00 01") << int(tiv::rpc::WrongDataFormat);
    QTest::newRow("server's code wins over a bad result")
        << true << int(tiv::rpc::ExecutionCancelled) << hex("00") << int(tiv::rpc::ExecutionCancelled);
    QTest::newRow("no answer") << false << 0 << QByteArray() << int(tiv::rpc::ExecutionTimeout);
}

void tst_RemoteCalls::blockingCallEndsWithCode()
{
    QFETCH(bool, answered);
    QFETCH(int, answerCode);
    QFETCH(QByteArray, answerResult);
    QFETCH(int, thrown);
    Fixture fixture;
    // Short, because the "no answer" row has to wait for the whole time-out.
    fixture.client.setMsTimeout(300);
    fixture.peer.setRequestHandler([=](const QString &name, quint32 sequenceNumber, const QByteArray &) {
        return answered ? response(name, sequenceNumber, quint16(answerCode), answerResult) : QByteArray();
    });
    QVERIFY(fixture.connect());
    const auto result = QSharedPointer<Primitive<int>>::create();
    QCOMPARE(int(codeOf([&] {
                 fixture.client.invoke(QStringLiteral("f"), QSharedPointer<Primitive<int>>::create(1), result, true);
             })),
             thrown);
    // Only the NoError row promises a result; its answer carries 5.
    if (thrown == tiv::rpc::NoError)
        QCOMPARE(result->value, 5);
}

void tst_RemoteCalls::lateAnswerIsIgnored()
{
    Fixture fixture;
    fixture.client.setMsTimeout(300);
    std::atomic<int> calls{0};
    fixture.peer.setRequestHandler([&](const QString &name, quint32 sequenceNumber, const QByteArray &) {
        // The first call is not answered in time.
        return calls++ == 0 ? QByteArray() : response(name, sequenceNumber, 0, be32(2));
    });
    QVERIFY(fixture.connect());
    const auto result = QSharedPointer<Primitive<int>>::create();
    const auto param = QSharedPointer<Primitive<int>>::create(0);
    QCOMPARE(codeOf([&] { fixture.client.invoke(QStringLiteral("f"), param, result, true); }),
             tiv::rpc::ExecutionTimeout);
    // The timed-out call had number 0, so this answer matches a call that is no longer waiting.
    // The result object must keep its initial 0, and the next call, number 1, must get its own
    // answer.
    fixture.peer.write(response(QStringLiteral("f"), 0, 0, be32(1)));
    QTest::qWait(100);
    QCOMPARE(result->value, 0);
    fixture.client.invoke(QStringLiteral("f"), param, result, true);
    QCOMPARE(result->value, 2);
}

void tst_RemoteCalls::answerWithUnknownNumberIsIgnored()
{
    Fixture fixture;
    fixture.peer.setRequestHandler([](const QString &name, quint32 sequenceNumber, const QByteArray &) {
        // Both answers go out together, the wrong one first. With number 0 sent, the first carries
        // 100 and must be skipped; a client that took whatever came first would return 1 instead
        // of 2.
        return response(name, sequenceNumber + 100, 0, be32(1)) + response(name, sequenceNumber, 0, be32(2));
    });
    QVERIFY(fixture.connect());
    const auto result = QSharedPointer<Primitive<int>>::create();
    fixture.client.invoke(QStringLiteral("f"), QSharedPointer<Primitive<int>>::create(0), result, true);
    QCOMPARE(result->value, 2);
}

// Null arguments are checked before the connection: the first two calls would otherwise throw
// NoConnection. Once connected, the peer must not receive a single frame.
void tst_RemoteCalls::nullPointersDoNothing()
{
    Fixture fixture;
    const auto param = QSharedPointer<Primitive<int>>::create(0);
    const auto result = QSharedPointer<Primitive<int>>::create();
    // Not even NoConnection while disconnected.
    fixture.client.invoke(QStringLiteral("f"), nullptr, result, true);
    fixture.client.invoke(QStringLiteral("f"), param, nullptr, true);
    QVERIFY(fixture.connect());
    fixture.client.invoke(QStringLiteral("f"), nullptr, result, true);
    fixture.client.invoke(QStringLiteral("f"), param, nullptr, false);
    // Gives a wrongly sent frame time to reach the peer before the check that there is none.
    QTest::qWait(100);
    QVERIFY(fixture.peer.frames().isEmpty());
}

void tst_RemoteCalls::callWhileDisconnectedThrows()
{
    Client client;
    const auto param = QSharedPointer<Primitive<int>>::create(0);
    const auto result = QSharedPointer<Primitive<int>>::create();
    QCOMPARE(codeOf([&] { client.invoke(QStringLiteral("f"), param, result, true); }), tiv::rpc::NoConnection);
    QCOMPARE(codeOf([&] { client.invoke(QStringLiteral("f"), param, result, false); }), tiv::rpc::NoConnection);
    QCOMPARE(codeOf([&] { client.getServerVersion(); }), tiv::rpc::NoConnection);
}

void tst_RemoteCalls::disconnectEndsWaitingCall()
{
    Fixture fixture;
    fixture.client.setMsTimeout(600000); // only the disconnection can end the call
    // Disconnecting from within the handler guarantees that the request has already been sent and
    // the call is waiting for its answer.
    fixture.peer.setRequestHandler([&](const QString &, quint32, const QByteArray &) {
        fixture.client.disconnectFromServer();
        return QByteArray();
    });
    QVERIFY(fixture.connect());
    QCOMPARE(codeOf([&] {
                 fixture.client.invoke(QStringLiteral("f"), QSharedPointer<Primitive<int>>::create(0),
                                       QSharedPointer<Primitive<int>>::create(), true);
             }),
             tiv::rpc::NoConnection);
}

void tst_RemoteCalls::nonBlockingCallsReportThroughNotifier()
{
    Fixture fixture;
    fixture.client.setMsTimeout(300);
    // The parameter selects the outcome: 0 gets no answer, 1 an error code, and other values come
    // back times ten, so 4 gives 40.
    fixture.peer.setRequestHandler([](const QString &name, quint32 sequenceNumber, const QByteArray &param) {
        const quint32 value = qFromBigEndian<quint32>(param.constData());
        if (value == 0)
            return QByteArray(); // times out
        if (value == 1)
            return response(name, sequenceNumber, tiv::rpc::UnsupportedFunction, QByteArray());
        return response(name, sequenceNumber, 0, be32(value * 10));
    });
    QVERIFY(fixture.connect());
    const auto recorder = QSharedPointer<Recorder>::create();
    fixture.client.registerNotifier(QStringLiteral("f"), recorder);
    QVERIFY(fixture.client.isNotifierRegistered(QStringLiteral("f")));
    QVERIFY(!fixture.client.isNotifierRegistered(QStringLiteral("g")));

    auto call = [&](const QString &name, int value) {
        fixture.client.invoke(name, QSharedPointer<Primitive<int>>::create(value),
                              QSharedPointer<Primitive<int>>::create(), false);
    };
    call(QStringLiteral("f"), 4);
    call(QStringLiteral("g"), 4); // no notifier: no trace
    // QTRY_COMPARE runs the event loop while it waits, which lets the notification be delivered in
    // this thread.
    QTRY_COMPARE(recorder->calls.size(), 1);
    QCOMPARE(recorder->calls.at(0).value, 40);
    QCOMPARE(recorder->calls.at(0).code, tiv::rpc::NoError);
    QCOMPARE(recorder->calls.at(0).thread, QThread::currentThread());

    call(QStringLiteral("f"), 1);
    QTRY_COMPARE(recorder->calls.size(), 2);
    QCOMPARE(recorder->calls.at(1).code, tiv::rpc::UnsupportedFunction);

    call(QStringLiteral("f"), 0);
    QTRY_COMPARE(recorder->calls.size(), 3);
    QCOMPARE(recorder->calls.at(2).code, tiv::rpc::ExecutionTimeout);

    fixture.client.unregisterNotifier(QStringLiteral("f"));
    QVERIFY(!fixture.client.isNotifierRegistered(QStringLiteral("f")));
    call(QStringLiteral("f"), 5);
    // The answer to the last call has time to arrive; the count must stay at 3 because the
    // notifier is gone.
    QTest::qWait(200);
    QCOMPARE(recorder->calls.size(), 3);
}

void tst_RemoteCalls::abandonedNonBlockingCallIsNotReported()
{
    Fixture fixture;
    fixture.peer.setRequestHandler([](const QString &, quint32, const QByteArray &) { return QByteArray(); });
    QVERIFY(fixture.connect());
    const auto recorder = QSharedPointer<Recorder>::create();
    fixture.client.registerNotifier(QStringLiteral("f"), recorder);
    fixture.client.setMsTimeout(200);
    fixture.client.invoke(QStringLiteral("f"), QSharedPointer<Primitive<int>>::create(0),
                          QSharedPointer<Primitive<int>>::create(), false);
    fixture.client.disconnectFromServer();
    // Longer than the 200 ms time-out, so neither the disconnection nor a later expiry may report
    // the call. A blocking call in the same position ends with NoConnection instead.
    QTest::qWait(500);
    QCOMPARE(recorder->calls.size(), 0);
}

void tst_RemoteCalls::serverVersion()
{
    Fixture fixture;
    // Four big-endian ints, 1, 0, 0 and 100 (hex 64), followed by the suffix "na" as a string of 4
    // bytes.
    const QByteArray version = hex("00 00 00 01  00 00 00 00  00 00 00 00  00 00 00 64  00 00 00 04 00 6E 00 61");
    fixture.peer.setRequestHandler([&](const QString &name, quint32 sequenceNumber, const QByteArray &) {
        return response(name, sequenceNumber, 0, version);
    });
    QVERIFY(fixture.connect());
    QCOMPARE(fixture.client.getServerVersion(), QStringLiteral("1.0.0na Build 100"));
    // The version is fetched by an ordinary remote call with a reserved name and a null parameter.
    QCOMPARE(fixture.peer.frames(), frame(1, stringBytes("__getServerVersion__") + be32(0) + hex("FF FF FF FF")));

    // Starting at -1 shows that the values were really written. The null pointers stand for parts
    // the caller does not want.
    int major = -1, build = -1;
    QString suffix;
    fixture.client.getServerVersion(&major, nullptr, nullptr, &build, &suffix);
    QCOMPARE(major, 1);
    QCOMPARE(build, 100);
    QCOMPARE(suffix, QStringLiteral("na"));
}

QTEST_GUILESS_MAIN(tst_RemoteCalls)
#include "tst_remotecalls.moc"
