/*
 * Checks a single-threaded and a multi-threaded serializer through their shared Serializer
 * interface: which results come out, in what order and in which thread. Each test connects a
 * listener first, often a Recorder, and then submits payloads. Results come back as signals, so a
 * test runs its event loop until the expected number has arrived and only then compares. Ordering
 * under load and destruction with jobs pending are tested on the multi-threaded kind alone, with
 * large payloads to keep it busy.
 */
#include "tiv/rpc/tiv_rpc_Exception.h"
#include "tiv/rpc/tiv_rpc_serialization_MultiThreadedSerializer.h"
#include "tiv/rpc/tiv_rpc_serialization_Primitive.h"
#include "tiv/rpc/tiv_rpc_serialization_SingleThreadedSerializer.h"

#include "tivtest_bytes.h"

#include <QThread>
#include <QThreadPool>
#include <QtTest>

#include <memory>

using namespace tiv::rpc;
using namespace tiv::rpc::serialization;
using tivtest::hex;

namespace {

/// Records every result of a serializer as one line, in the order the signals arrive.
class Recorder : public QObject
{
    Q_OBJECT

public:
    // Passing this as context makes Qt queue a signal emitted in another thread to the recorder's
    // own thread, so the lists need no lock.
    explicit Recorder(Serializer *serializer)
    {
        connect(serializer, &Serializer::RPCRequestSerialized, this,
                [this](const QString &name, quint32 sequenceNumber, const QByteArray &bytes) {
                    record(QStringLiteral("request %1 %2").arg(name).arg(sequenceNumber), bytes);
                });
        connect(serializer, &Serializer::RPCResponseSerialized, this,
                [this](const QString &name, quint32 sequenceNumber, ErrorCode code, const QByteArray &bytes,
                       quintptr callerToken) {
                    record(QStringLiteral("response %1 %2 %3 %4").arg(name).arg(sequenceNumber).arg(code).arg(callerToken),
                           bytes);
                });
        connect(serializer, &Serializer::topicDataSerialized, this,
                [this](unsigned int channelId, const QByteArray &bytes) {
                    record(QStringLiteral("topic %1").arg(channelId), bytes);
                });
    }

    // Runs parallel to bytes: entry i of both lists belongs to the same signal, because record()
    // appends to both.
    QStringList results;
    QList<QByteArray> bytes;

private:
    void record(const QString &result, const QByteArray &payloadBytes)
    {
        results << result;
        bytes << payloadBytes;
    }
};

std::unique_ptr<Serializer> makeSerializer(bool multiThreaded)
{
    if (multiThreaded)
        return std::make_unique<MultiThreadedSerializer>();
    return std::make_unique<SingleThreadedSerializer>();
}

/// A started thread that is stopped when the test leaves, also on a failed comparison.
class WorkerThread : public QThread
{
public:
    WorkerThread() { start(); }
    ~WorkerThread() override
    {
        quit();
        // A QThread must not be destroyed while it runs, so the destructor blocks until the event
        // loop has ended.
        wait();
    }
};

SerializablePtrConst intPayload(int value)
{
    return SerializablePtrConst(new Primitive<int>(value));
}

} // namespace

class tst_Serializers : public QObject
{
    Q_OBJECT

private slots:
    void deliversEveryKindOfJob_data();
    void deliversEveryKindOfJob();
    void emitsInTheSerializersThread_data();
    void emitsInTheSerializersThread();
    void singleThreadedIgnoresOtherEvents();
    void multiThreadedKeepsSubmissionOrderUnderLoad();
    void multiThreadedDropsResultsAfterDestruction();
    void signalsCarryTheirTypesThroughQueuedConnections();
};

void tst_Serializers::deliversEveryKindOfJob_data()
{
    QTest::addColumn<bool>("multiThreaded");
    QTest::newRow("single-threaded") << false;
    QTest::newRow("multi-threaded") << true;
}

void tst_Serializers::deliversEveryKindOfJob()
{
    QFETCH(bool, multiThreaded);
    const auto serializer = makeSerializer(multiThreaded);
    Recorder recorder(serializer.get());

    serializer->serializeRPCRequest(QStringLiteral("A"), 1, intPayload(1));
    serializer->serializeRPCResponse(QStringLiteral("B"), 2, ExecutionTimeout, intPayload(2), 0xFEEDu);
    serializer->serializeTopicData(0x40000003u, Serializable::empty);
    serializer->serializeTopicData(4, SerializablePtrConst()); // a job without a payload has no bytes

    QTRY_COMPARE(recorder.results.size(), 4);
    // The code prints as its enum value, 6 for ExecutionTimeout, and the token in decimal: 0xFEED
    // is 65261. Likewise channel 0x40000003 becomes 1073741827.
    QCOMPARE(recorder.results, (QStringList{QStringLiteral("request A 1"), QStringLiteral("response B 2 6 65261"),
                                            QStringLiteral("topic 1073741827"), QStringLiteral("topic 4")}));
    // An int payload takes four bytes, highest first. Both the empty payload and the null one must
    // still yield a result, with no bytes.
    QCOMPARE(recorder.bytes, (QList<QByteArray>{hex("00 00 00 01"), hex("00 00 00 02"), QByteArray(), QByteArray()}));
}

void tst_Serializers::emitsInTheSerializersThread_data()
{
    deliversEveryKindOfJob_data();
}

void tst_Serializers::emitsInTheSerializersThread()
{
    QFETCH(bool, multiThreaded);
    WorkerThread worker;
    // Ownership leaves the smart pointer here, since the object must be deleted in the worker's
    // thread, through the deleteLater connected below.
    Serializer *serializer = makeSerializer(multiThreaded).release();
    serializer->moveToThread(&worker);
    connect(&worker, &QThread::finished, serializer, &QObject::deleteLater);
    Recorder recorder(serializer);
    QAtomicInt emittedElsewhere;
    // The direct connection runs the lambda in whichever thread emits, which is what the test
    // measures. A queued one would always run in the worker and hide a wrong thread; the flag is
    // atomic for the same reason.
    connect(
        serializer, &Serializer::topicDataSerialized, serializer,
        [&] {
            if (QThread::currentThread() != &worker)
                emittedElsewhere.storeRelaxed(1);
        },
        Qt::DirectConnection);

    // The serializer now lives in the worker, so this call is queued there and the jobs are
    // submitted from that thread.
    QMetaObject::invokeMethod(serializer, [serializer] {
        for (unsigned int channel = 0; channel < 20; ++channel)
            serializer->serializeTopicData(channel, intPayload(int(channel)));
    });

    QTRY_COMPARE(recorder.results.size(), 20);
    QCOMPARE(recorder.results.first(), QStringLiteral("topic 0"));
    QCOMPARE(recorder.results.last(), QStringLiteral("topic 19"));
    QCOMPARE(emittedElsewhere.loadRelaxed(), 0);
}

void tst_Serializers::singleThreadedIgnoresOtherEvents()
{
    SingleThreadedSerializer serializer;
    Recorder recorder(&serializer);
    // Posted ahead of the job, so the serializer meets a foreign event before the job's result is
    // due. postEvent takes ownership of the event.
    QCoreApplication::postEvent(&serializer, new QEvent(QEvent::Type(1003)));
    serializer.serializeTopicData(1, intPayload(7));
    QTRY_COMPARE(recorder.results.size(), 1);
    // One more pass over the event queue would bring up a surplus result that the wait for the
    // first one missed.
    QCoreApplication::processEvents();
    QCOMPARE(recorder.results, QStringList{QStringLiteral("topic 1")});
}

void tst_Serializers::multiThreadedKeepsSubmissionOrderUnderLoad()
{
    // Large and small jobs interleaved: the small ones finish first unless results are held back.
    const SerializablePtrConst small(new Primitive<QByteArray>(QByteArray(6, 's')));
    const SerializablePtrConst large(new Primitive<QByteArray>(QByteArray(1024 * 1024, 'L')));
    const int jobs = 2000;

    MultiThreadedSerializer serializer;
    Recorder recorder(&serializer);
    QStringList expected;
    for (int job = 0; job < jobs; ++job) {
        // Jobs 3, 19, 35 and so on are large, 125 of the 2000. Job 35 is also a multiple of 5, so
        // large payloads occur among requests as well as topics.
        const bool isLarge = job % 16 == 3;
        if (job % 5 == 0) {
            serializer.serializeRPCRequest(QStringLiteral("call"), quint32(job), isLarge ? large : small);
            expected << QStringLiteral("request call %1").arg(job);
        } else {
            serializer.serializeTopicData(unsigned(job), isLarge ? large : small);
            expected << QStringLiteral("topic %1").arg(job);
        }
    }

    QTRY_COMPARE_WITH_TIMEOUT(recorder.results.size(), jobs, 120000);
    QCOMPARE(recorder.results, expected);
    // Serialized byte arrays are 4 bytes longer than their content: 10 for a small job, 1048580
    // for a large one.
    for (int job = 0; job < jobs; ++job)
        QCOMPARE(recorder.bytes.at(job).size(), job % 16 == 3 ? 4 + 1024 * 1024 : 4 + 6);
}

void tst_Serializers::multiThreadedDropsResultsAfterDestruction()
{
    const SerializablePtrConst large(new Primitive<QByteArray>(QByteArray(256 * 1024, 'L')));
    // Declared outside the block so that receiver and counter outlive the serializer and could
    // still take a late result.
    QObject receiver;
    int delivered = 0;
    {
        MultiThreadedSerializer serializer;
        connect(&serializer, &Serializer::topicDataSerialized, &receiver, [&delivered] { ++delivered; });
        for (unsigned int channel = 0; channel < 100; ++channel)
            serializer.serializeTopicData(channel, large);
    }
    // No event loop has run so far. Pool jobs finish first, then processEvents delivers whatever
    // is still queued for the receiver; in the other order a late result could go uncounted.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCOMPARE(delivered, 0);
}

void tst_Serializers::signalsCarryTheirTypesThroughQueuedConnections()
{
    // The engine may take results in another thread, also through name-based connections.
    SingleThreadedSerializer serializer;
    QSignalSpy responses(&serializer, SIGNAL(RPCResponseSerialized(QString, quint32, tiv::rpc::ErrorCode, QByteArray, quintptr)));
    // The spy is invalid if the signature text matches no signal, which would make the checks
    // below meaningless.
    QVERIFY(responses.isValid());
    serializer.serializeRPCResponse(QStringLiteral("f"), 9, WrongDataFormat, intPayload(3), 77);
    // wait() counts only signals emitted while it runs, so the result must come after
    // serializeRPCResponse has returned, not from within it.
    QVERIFY(responses.wait());
    QCOMPARE(responses.first().at(2).value<ErrorCode>(), WrongDataFormat);
    QCOMPARE(responses.first().at(4).value<quintptr>(), quintptr(77));
}

// Creates a QCoreApplication without a GUI; the queued signals and timed waits above depend on its
// event loop.
QTEST_GUILESS_MAIN(tst_Serializers)
#include "tst_serializers.moc"
