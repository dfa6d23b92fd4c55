/*
 * Checks what a TopicListener hands to its handler for a given payload type. The tests make a
 * listener bound to a Recorder, mostly let createData() build the payload, decode bytes into it,
 * pass it to listen() and compare what the Recorder kept. Matching data must arrive as the very
 * same object with its code unchanged, while data of another type must arrive as a default value
 * with WrongDataFormat. Two tests repeat this over whole type lists, so a type added to a list is
 * covered without a new test.
 */
#include <QtTest>

#include "payloadtest.h"
#include "tiv/rpc/tiv_rpc_TopicListener.h"
#include "tiv/rpc/tiv_rpc_serialization_String.h"
#include "tiv_korvella_rpc_structures.h"
#include "tiv_korvella_rpc_structures_testtable.h"
#include "tivtest_bytes.h"

#include <tuple>
#include <typeinfo>

using payloadtest::decode;
using payloadtest::encode;
using tiv::rpc::ClientInfo;
using tiv::rpc::ClientInfoSet;
using tiv::rpc::ErrorCode;
using tiv::rpc::NoError;
using tiv::rpc::TopicListenerBase;
using tiv::rpc::WrongDataFormat;
using tiv::rpc::detail::TopicListener;
using tiv::rpc::serialization::Primitive;
using tiv::rpc::serialization::Serializable;
using tiv::rpc::serialization::SerializablePtr;
using tiv::rpc::serialization::String;
using tivtest::hex;

namespace {

// Remembers the last delivery; the payload itself lives only during the call, so its bytes are kept.
class Recorder
{
public:
    template <typename T>
    void handle(const T &data, const ClientInfo &publisher, ErrorCode code)
    {
        ++calls;
        // The address is kept for identity checks only. It must not be dereferenced after the
        // call, when the payload may be gone.
        object = &data;
        bytes = encode(data);
        this->publisher = publisher;
        this->code = code;
    }

    int calls = 0;
    const Serializable *object = nullptr;
    QByteArray bytes;
    ClientInfo publisher;
    ErrorCode code = NoError;
};

// Choosing handle<T> fixes the payload type the listener delivers. The listener gets a plain
// pointer, so the recorder has to outlive every listen() call; the tests declare it before the
// listener for that reason.
template <typename T>
QSharedPointer<TopicListenerBase> listenerFor(Recorder *recorder)
{
    return QSharedPointer<TopicListener<Recorder, T>>::create(recorder, &Recorder::handle<T>);
}

// Finds the table entry by the structure's run-time type name, since the table is not indexed by
// C++ type. Returns null when no name matches, so callers must check before use.
const tivtest::StructureCase *caseOf(const tiv::rpc::serialization::Complex &structure)
{
    for (const auto &structureCase : tivtest::structureCases()) {
        if (structure.typeName() == QLatin1String(structureCase.typeName))
            return &structureCase;
    }
    return nullptr;
}

const ClientInfo robot(QHostAddress("10.0.0.7"), 9280);

// The single values the protocol receives on topics, besides the structures and the bare payload.
using SingleValuePayloads =
    std::tuple<String, Primitive<bool>, Primitive<int>, Primitive<unsigned int>, Primitive<float>, Primitive<double>,
               Primitive<QByteArray>, Primitive<QVector<bool>>, Primitive<QVector<float>>, Primitive<QVector<double>>,
               Primitive<QVector<tiv::korvella::rpc::GrapplerServoInfo>>, Primitive<QVector<ClientInfo>>,
               Primitive<ClientInfoSet>, Primitive<QVariantMap>, Primitive<tiv::korvella::rpc::ProcessStatus>,
               Primitive<tiv::korvella::rpc::ProcessOutput>>;

// Calls test with a null pointer of each type of the tuple; the payloads themselves cannot be copied.
template <typename... T, typename Test>
void forEachTypeOf(std::tuple<T...> *, Test test)
{
    (test(static_cast<T *>(nullptr)), ...);
}

// Lets a caller name just the tuple type. The null tuple pointer exists so that forEachTypeOf can
// deduce the element types without building a tuple.
template <typename Tuple, typename Test>
void forEachType(Test test)
{
    forEachTypeOf(static_cast<Tuple *>(nullptr), test);
}

} // namespace

class tst_TopicListeners : public QObject
{
    Q_OBJECT
private slots:
    void everyTopicStructureArrivesAsItself();
    void singleValuePayloadsAreMadeExactly();
    void payloadLessTopicSharesTheEmptyPayload();
    void otherPrimitiveGivesDefaultAndWrongDataFormat();
    void structureOfAnotherNameArrivesAsDefaults();

private:
    template <typename T>
    void checkTopicStructure();
};

// The QVERIFY and QCOMPARE macros return from this function alone, not from the test that called
// it, so the caller has to ask QTest::currentTestFailed() afterwards.
template <typename T>
void tst_TopicListeners::checkTopicStructure()
{
    Recorder recorder;
    const auto listener = listenerFor<T>(&recorder);
    const SerializablePtr data = listener->createData();
    // typeid of the dereferenced pointer gives the dynamic type, so a base or derived class would
    // fail here. The static_cast below relies on this check.
    QVERIFY(typeid(*data) == typeid(T));

    const tivtest::StructureCase *structure = caseOf(static_cast<const T &>(*data));
    QVERIFY(structure);
    // The sample comes from the table and is filled with its values, so a payload left at its
    // defaults can be told apart after decoding.
    const auto sample = structure->create();
    structure->fill(*sample);
    const QByteArray sampleBytes = encode(*sample);
    QCOMPARE(decode(sampleBytes, *data), NoError);

    listener->listen(*data, robot, NoError);
    QCOMPARE(recorder.calls, 1);
    // Equal addresses show that the payload was passed on directly and not copied.
    QCOMPARE(recorder.object, data.data());
    QCOMPARE(recorder.bytes, sampleBytes);
    QCOMPARE(recorder.publisher, robot);
    QCOMPARE(recorder.code, NoError);

    // Data made elsewhere, of another type: the handler gets a default structure and WrongDataFormat.
    listener->listen(Primitive<int>(5), robot, NoError);
    QCOMPARE(recorder.calls, 2);
    QCOMPARE(recorder.bytes, encode(T()));
    QCOMPARE(recorder.code, WrongDataFormat);
}

void tst_TopicListeners::everyTopicStructureArrivesAsItself()
{
    int checked = 0;
    forEachType<tivtest::TopicStructures>([this, &checked](auto *type) {
        using T = std::remove_pointer_t<decltype(type)>;
        // The fold over the types cannot be broken off, so after the first failure each remaining
        // call returns at once and the log shows the type that failed.
        if (QTest::currentTestFailed())
            return;
        checkTopicStructure<T>();
        if (QTest::currentTestFailed())
            qWarning("failed for %s", qPrintable(T().typeName()));
        ++checked;
    });
    // Pins the length of the type list; without it, an entry lost from the tuple would go
    // unnoticed.
    QCOMPARE(checked, 42);
}

void tst_TopicListeners::singleValuePayloadsAreMadeExactly()
{
    int checked = 0;
    forEachType<SingleValuePayloads>([&checked](auto *type) {
        using T = std::remove_pointer_t<decltype(type)>;
        if (QTest::currentTestFailed())
            return;
        // Counted before the checks, because a failing macro leaves just this lambda.
        ++checked;
        Recorder recorder;
        const auto listener = listenerFor<T>(&recorder);
        const SerializablePtr data = listener->createData();
        QVERIFY2(typeid(*data) == typeid(T), typeid(T).name());
        // A default value's own encoding must be readable by the created payload. The content is
        // not compared here, just the result code and then the object's identity.
        QCOMPARE(decode(encode(T()), *data), NoError);
        listener->listen(*data, robot, NoError);
        QCOMPARE(recorder.object, data.data());
        QCOMPARE(recorder.code, NoError);
    });
    QCOMPARE(checked, 16);
}

void tst_TopicListeners::payloadLessTopicSharesTheEmptyPayload()
{
    Recorder recorder;
    const auto listener = listenerFor<Serializable>(&recorder);
    const SerializablePtr data = listener->createData();
    // Comparing shared pointers compares addresses: the listener must return the one shared
    // instance, not a new empty object.
    QCOMPARE(data, Serializable::empty);

    // A body on an event topic is ignored.
    QCOMPARE(decode(hex("01 02 03"), *data), NoError);
    listener->listen(*data, robot, NoError);
    QCOMPARE(recorder.calls, 1);
    QCOMPARE(recorder.object, Serializable::empty.data());
    QCOMPARE(recorder.code, NoError);
}

void tst_TopicListeners::otherPrimitiveGivesDefaultAndWrongDataFormat()
{
    Recorder recorder;
    const auto listener = listenerFor<Primitive<unsigned int>>(&recorder);
    listener->listen(Primitive<int>(5), robot, NoError);
    QCOMPARE(recorder.calls, 1);
    // The int 5 would have been 00 00 00 05. Both types take four bytes, so the zeros show that
    // the value was replaced by the default and not reinterpreted.
    QCOMPARE(recorder.bytes, hex("00 00 00 00"));
    QCOMPARE(recorder.publisher, robot);
    QCOMPARE(recorder.code, WrongDataFormat);

    // A text listener wants a String, not the primitive it derives from.
    const auto textListener = listenerFor<String>(&recorder);
    textListener->listen(Primitive<QString>(QStringLiteral("x")), robot, NoError);
    // QDataStream writes a null QString as the length FF FF FF FF; the text "x" would have given
    // 00 00 00 02 00 78.
    QCOMPARE(recorder.bytes, hex("FF FF FF FF"));
    QCOMPARE(recorder.code, WrongDataFormat);
}

void tst_TopicListeners::structureOfAnotherNameArrivesAsDefaults()
{
    Recorder recorder;
    const auto listener = listenerFor<tiv_korvella_rpc_odometry_t>(&recorder);
    const SerializablePtr data = listener->createData();

    // Non-default values, so that anything leaking from the pose into the odometry payload would
    // change the bytes compared below.
    tiv_korvella_rpc_pose_t pose;
    pose.x->value = 1;
    pose.sequence->value = 9;
    const ErrorCode code = decode(encode(pose), *data);
    QCOMPARE(code, WrongDataFormat);
    // Here the object does have the listener's type, so the error reaches the handler through the
    // code passed in, not through a type mismatch found by listen().
    listener->listen(*data, robot, code);
    QCOMPARE(recorder.bytes, encode(tiv_korvella_rpc_odometry_t()));
    QCOMPARE(recorder.code, WrongDataFormat);
}

QTEST_GUILESS_MAIN(tst_TopicListeners)
#include "tst_topiclisteners.moc"
