/*
 * Tests that once() registers the protocol types with Qt's meta type system under the names that
 * queued calls and QVariant look up. Registration lasts for the whole process, so the tests share
 * that state and their order matters: QtTest runs the slots as declared, and the first one needs
 * names that are still unknown. The later tests call once() themselves, which lets them run alone
 * as well, and look at the ids, the container converters, a queued call and a repeated
 * registration.
 */
#include <QtTest>

#include "tiv/rpc/tiv_rpc_Exception.h"
#include "tiv_korvella_rpc_once.h"
#include "tiv_korvella_rpc_types.h"

#include <atomic>
#include <thread>
#include <vector>

using tiv::korvella::rpc::GrapplerServoInfo;
using tiv::korvella::rpc::ProcessOutput;
using tiv::korvella::rpc::ProcessStatus;

namespace {

// The spelling matters, because QMetaType::type() looks up this exact text.
const char *const registeredNames[] = {"QVector<float>",
                                       "QVector<int>",
                                       "resolutions_t",
                                       "tiv::rpc::Exception",
                                       "tiv::korvella::rpc::GrapplerServoInfo",
                                       "tiv::korvella::rpc::ProcessStatus",
                                       "tiv::korvella::rpc::ProcessOutput"};

// Each thread calls this right after its own once() returns, so a once() that returned while
// another thread was still registering would give false here.
bool allNamesKnown()
{
    for (const char *name : registeredNames) {
        if (QMetaType::type(name) == QMetaType::UnknownType)
            return false;
    }
    return true;
}

// Atomic because Qt calls the message handler on whichever thread logs.
std::atomic<int> warnings{0};

void countWarnings(QtMsgType type, const QMessageLogContext &, const QString &)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        ++warnings;
}

} // namespace

// Receives a protocol value through a queued call, which finds the type by its registered name.
class StatusReceiver : public QObject
{
    Q_OBJECT
public:
    ProcessStatus received;
public slots:
    // The parameter type is written with its full namespace because moc records the text as it
    // stands, and the Q_ARG in the queued call has to match it.
    void take(tiv::korvella::rpc::ProcessStatus status) { received = status; }
};

class tst_Once : public QObject
{
    Q_OBJECT
private slots:
    // Has to stay the first slot, since any other test here would register the names before it.
    void concurrentFirstCallsReturnRegistered();
    void namesResolveToTheirTypes();
    void containersHaveIterationViews();
    void registeredTypeTravelsThroughQueuedCall();
    void secondCallChangesNothing();
};

void tst_Once::concurrentFirstCallsReturnRegistered()
{
    // Asked by name on purpose: qMetaTypeId<T>() would itself register a declared type and spoil
    // the starting state.
    QVERIFY(QMetaType::type("resolutions_t") == QMetaType::UnknownType);
    QVERIFY(QMetaType::type("tiv::korvella::rpc::ProcessOutput") == QMetaType::UnknownType);

    std::atomic<int> sawEverything{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&sawEverything] {
            tiv::korvella::rpc::once();
            // A thread counts its success instead of using QVERIFY, which would just return from
            // the lambda. The main thread compares the total with 8 after joining.
            if (allNamesKnown())
                ++sawEverything;
        });
    }
    for (auto &thread : threads)
        thread.join();
    QCOMPARE(sawEverything.load(), 8);
}

void tst_Once::namesResolveToTheirTypes()
{
    tiv::korvella::rpc::once();
    QCOMPARE(QMetaType::type("QVector<float>"), qMetaTypeId<QVector<float>>());
    QCOMPARE(QMetaType::type("QVector<int>"), qMetaTypeId<QVector<int>>());
    QCOMPARE(QMetaType::type("resolutions_t"), qMetaTypeId<resolutions_t>());
    QCOMPARE(QMetaType::type("tiv::rpc::Exception"), qMetaTypeId<tiv::rpc::Exception>());
    QCOMPARE(QMetaType::type("tiv::korvella::rpc::GrapplerServoInfo"), qMetaTypeId<GrapplerServoInfo>());
    QCOMPARE(QMetaType::type("tiv::korvella::rpc::ProcessStatus"), qMetaTypeId<ProcessStatus>());
    QCOMPARE(QMetaType::type("tiv::korvella::rpc::ProcessOutput"), qMetaTypeId<ProcessOutput>());
}

void tst_Once::containersHaveIterationViews()
{
    tiv::korvella::rpc::once();
    // QVariant turns a container into an iterable through a converter to one of these two types; a
    // map needs the associative one, a vector the sequential one.
    const int sequential = qMetaTypeId<QtMetaTypePrivate::QSequentialIterableImpl>();
    const int associative = qMetaTypeId<QtMetaTypePrivate::QAssociativeIterableImpl>();
    QVERIFY(QMetaType::hasRegisteredConverterFunction(qMetaTypeId<QVector<float>>(), sequential));
    QVERIFY(QMetaType::hasRegisteredConverterFunction(qMetaTypeId<QVector<int>>(), sequential));
    QVERIFY(QMetaType::hasRegisteredConverterFunction(qMetaTypeId<resolutions_t>(), associative));

    const QVariant sizes = QVariant::fromValue(resolutions_t{{"YUYV", {QSize(640, 480)}}});
    const QAssociativeIterable view = sizes.value<QAssociativeIterable>();
    QCOMPARE(view.size(), 1);
    QCOMPARE(view.begin().key().toString(), QString("YUYV"));
}

void tst_Once::registeredTypeTravelsThroughQueuedCall()
{
    tiv::korvella::rpc::once();
    StatusReceiver receiver;
    ProcessStatus status;
    status.number1 = 42;
    // A queued call copies its argument into an event, so Qt has to find the type by name; for an
    // unknown type invokeMethod returns false.
    QVERIFY(QMetaObject::invokeMethod(&receiver, "take", Qt::QueuedConnection,
                                      Q_ARG(tiv::korvella::rpc::ProcessStatus, status)));
    // The slot has not run yet at this point. QTRY_COMPARE processes events until the value
    // arrives or its timeout ends.
    QTRY_COMPARE(receiver.received.number1, 42);
}

void tst_Once::secondCallChangesNothing()
{
    tiv::korvella::rpc::once();
    QVector<int> ids;
    for (const char *name : registeredNames)
        ids << QMetaType::type(name);

    warnings = 0;
    const QtMessageHandler previous = qInstallMessageHandler(countWarnings);
    tiv::korvella::rpc::once();
    // Restored before the checks, so that a failure is reported through the usual handler.
    qInstallMessageHandler(previous);

    QCOMPARE(warnings.load(), 0);
    QVector<int> idsAfter;
    for (const char *name : registeredNames)
        idsAfter << QMetaType::type(name);
    // Equal ids show that the second call registered no name anew under another id.
    QCOMPARE(idsAfter, ids);
}

QTEST_GUILESS_MAIN(tst_Once)
#include "tst_once.moc"
