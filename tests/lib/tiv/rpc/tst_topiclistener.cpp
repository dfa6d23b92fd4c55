/*
 * Hands payloads straight to topic listeners, with no network, and checks what reaches the
 * handler. listenerFor ties a member function of Receiver to a listener, listen passes it payload,
 * publisher and code, and Receiver keeps them for the checks. The central rule is that a payload
 * of exactly the listened type arrives with its value and code unchanged, while any other type
 * gives a default value and WrongDataFormat. Other tests cover the payload objects that createData
 * and createSerializable supply, virtual handlers, and handlers that throw.
 */
#include "tiv/rpc/tiv_rpc_ClientInfo.h"
#include "tiv/rpc/tiv_rpc_Exception.h"
#include "tiv/rpc/tiv_rpc_TopicListener.h"
#include "tiv/rpc/tiv_rpc_serialization_Complex.h"
#include "tiv/rpc/tiv_rpc_serialization_Primitive.h"
#include "tiv/rpc/tiv_rpc_serialization_Serializer.h"
#include "tiv/rpc/tiv_rpc_serialization_String.h"

#include "tivtest_bytes.h"

#include <QtTest>

using namespace tiv::rpc;
using namespace tiv::rpc::serialization;
using tivtest::hex;

namespace {

// The order of the addChild calls is the order on the wire, x before y. addChild gets raw
// pointers, while the shared pointers below own the values; they are initialized before the
// constructor body runs, so data() is already valid there.
class Pose : public Complex
{
public:
    Pose()
        : Complex(QStringLiteral("pose_1.0"))
    {
        addChild(x.data());
        addChild(y.data());
    }

    QSharedPointer<Primitive<double>> x = QSharedPointer<Primitive<double>>::create();
    QSharedPointer<Primitive<double>> y = QSharedPointer<Primitive<double>>::create();
};

/// A record derived from another one: it must not reach a listener of the base record.
class TaggedPose : public Pose
{
};

/// Records the last delivery of each handler.
class Receiver
{
public:
    virtual ~Receiver() = default;

    // Virtual so that OverridingReceiver can show which version a listener calls.
    virtual void onUnsigned(const Primitive<unsigned int> &data, const ClientInfo &publisher, ErrorCode code)
    {
        unsignedValue = data.value;
        record(publisher, code);
    }
    void onText(const Primitive<QString> &data, const ClientInfo &publisher, ErrorCode code)
    {
        text = data.value;
        record(publisher, code);
    }
    void onPose(const Pose &data, const ClientInfo &publisher, ErrorCode code)
    {
        poseX = data.x->value;
        record(publisher, code);
    }
    void onEvent(const Serializable &data, const ClientInfo &publisher, ErrorCode code)
    {
        // Keeps only the address. It is meant for comparing identity, not for reading the payload
        // after the delivery.
        eventData = &data;
        record(publisher, code);
    }
    // Throws before anything is recorded, so calls does not count this delivery.
    void onThrowing(const String &, const ClientInfo &, ErrorCode) { throw Exception(AccessDenied); }

    // Counts the deliveries of all listeners that share this receiver.
    int calls = 0;
    ClientInfo publisher;
    ErrorCode code = NoError;
    unsigned int unsignedValue = 0;
    QString text;
    double poseX = 0;
    const Serializable *eventData = nullptr;

private:
    void record(const ClientInfo &from, ErrorCode received)
    {
        ++calls;
        publisher = from;
        code = received;
    }
};

class OverridingReceiver : public Receiver
{
public:
    // Calls the base version first, so the recorded values can still be checked next to the flag.
    void onUnsigned(const Primitive<unsigned int> &data, const ClientInfo &publisher, ErrorCode code) override
    {
        Receiver::onUnsigned(data, publisher, code);
        overridden = true;
    }
    bool overridden = false;
};

// T is deduced from the handler's first parameter, so the handler alone decides the listened type.
// The tests pass receivers that live on the stack, so a receiver has to outlive its listener.
template <typename T>
QSharedPointer<TopicListenerBase> listenerFor(Receiver *receiver,
                                              void (Receiver::*handler)(const T &, const ClientInfo &, ErrorCode))
{
    return QSharedPointer<detail::TopicListener<Receiver, T>>::create(receiver, handler);
}

const ClientInfo kPublisher(QHostAddress(QStringLiteral("10.1.2.3")), 4567, QStringLiteral("robot"));

} // namespace

class tst_TopicListener : public QObject
{
    Q_OBJECT

private slots:
    void exactTypeIsDeliveredWithItsCode_data();
    void exactTypeIsDeliveredWithItsCode();
    void otherTypeGivesDefaultAndWrongDataFormat();
    void createDataMakesFreshDefaults();
    void dataLessTopicSharesTheEmptyPayload();
    void createSerializableFromValue();
    void virtualHandlerIsDispatched();
    void handlerExceptionReachesCaller();
};

void tst_TopicListener::exactTypeIsDeliveredWithItsCode_data()
{
    // Carried as int and cast back in the test, since no metatype is declared here for ErrorCode.
    QTest::addColumn<int>("code");
    QTest::newRow("no error") << int(NoError);
    QTest::newRow("wrong data format") << int(WrongDataFormat);
    QTest::newRow("shared memory without data") << int(LocalTopicNullData);
}

void tst_TopicListener::exactTypeIsDeliveredWithItsCode()
{
    QFETCH(int, code);
    Receiver receiver;
    const auto listener = listenerFor(&receiver, &Receiver::onUnsigned);
    // An error code does not hold back the value: in the WrongDataFormat row 42 still arrives,
    // together with that code.
    listener->listen(Primitive<unsigned int>(42), kPublisher, ErrorCode(code));
    QCOMPARE(receiver.calls, 1);
    QCOMPARE(receiver.unsignedValue, 42u);
    QCOMPARE(receiver.code, ErrorCode(code));
    QCOMPARE(receiver.publisher, kPublisher);
    // Compared separately, so the check of the name does not depend on what ClientInfo's ==
    // covers.
    QCOMPARE(receiver.publisher.name, QStringLiteral("robot"));
}

void tst_TopicListener::otherTypeGivesDefaultAndWrongDataFormat()
{
    Receiver receiver;
    // Preset to 9, so the 0 seen afterwards proves that a default was delivered and not that the
    // handler was skipped.
    receiver.unsignedValue = 9;
    listenerFor(&receiver, &Receiver::onUnsigned)->listen(Primitive<int>(5), kPublisher, NoError);
    QCOMPARE(receiver.unsignedValue, 0u);
    QCOMPARE(receiver.code, WrongDataFormat);
    QCOMPARE(receiver.publisher, kPublisher);

    // A derived type is not the listened type either: String is not Primitive<QString>.
    receiver.text = QStringLiteral("old");
    listenerFor(&receiver, &Receiver::onText)->listen(String("new"), kPublisher, NoError);
    QVERIFY(receiver.text.isNull());
    QCOMPARE(receiver.code, WrongDataFormat);

    TaggedPose tagged;
    // A value other than the default shows that the handler gets a fresh Pose and not the base
    // part of this object.
    tagged.x->value = 1.5;
    listenerFor(&receiver, &Receiver::onPose)->listen(tagged, kPublisher, NoError);
    QCOMPARE(receiver.poseX, 0.0);
    QCOMPARE(receiver.code, WrongDataFormat);

    // Nor is a base type.
    listenerFor(&receiver, &Receiver::onEvent)->listen(Primitive<int>(1), kPublisher, NoError);
    QCOMPARE(receiver.code, WrongDataFormat);
    // The code is WrongDataFormat from the first delivery on, so this count is what proves that
    // each of the four calls reached its handler.
    QCOMPARE(receiver.calls, 4);
}

void tst_TopicListener::createDataMakesFreshDefaults()
{
    Receiver receiver;
    const auto listener = listenerFor(&receiver, &Receiver::onPose);
    const SerializablePtr first = listener->createData();
    const SerializablePtr second = listener->createData();
    QVERIFY(first);
    QVERIFY(first != second);
    // typeid on the dereferenced pointer gives the type of the actual object. The static_cast on
    // the next line relies on it.
    QVERIFY(typeid(*first) == typeid(Pose));
    QCOMPARE(static_cast<Pose &>(*first).x->value, 0.0);

    // As the engine does: decode into the object made by the listener, then deliver it.
    Serializer::deserializeData(hex("00 00 00 10 0070 006F 0073 0065 005F 0031 002E 0030"
                                    "  3F F8 00 00 00 00 00 00  00 00 00 00 00 00 00 00"),
                                *first);
    // The bytes above hold the type name with length 0x10, 16 bytes for the 8 characters of
    // "pose_1.0", then x as 3FF8000000000000, which is 1.5, and y as 0.
    listener->listen(*first, kPublisher, NoError);
    QCOMPARE(receiver.poseX, 1.5);
    QCOMPARE(receiver.code, NoError);
}

void tst_TopicListener::dataLessTopicSharesTheEmptyPayload()
{
    Receiver receiver;
    const auto listener = listenerFor(&receiver, &Receiver::onEvent);
    const SerializablePtr data = listener->createData();
    // Compares pointers: a listener for plain Serializable returns the one shared object on each
    // call, unlike the Pose listener, which creates a new one.
    QCOMPARE(data, Serializable::empty);
    QCOMPARE(listener->createData(), Serializable::empty);

    Serializer::deserializeData(hex("01 02 03 04"), *data); // a body on a data-less topic is ignored
    listener->listen(*data, kPublisher, NoError);
    QCOMPARE(receiver.eventData, Serializable::empty.data());
    QCOMPARE(receiver.code, NoError);
}

void tst_TopicListener::createSerializableFromValue()
{
    // The argument goes to the constructor of the new payload. Without an argument, as for String
    // below, the value keeps its default, a null string.
    const QSharedPointer<Primitive<int>> number = detail::createSerializable<Primitive<int>>(7);
    QCOMPARE(number->value, 7);
    const QSharedPointer<String> text = detail::createSerializable<String, QString>(QStringLiteral("t"));
    QCOMPARE(text->value, QStringLiteral("t"));
    QVERIFY(detail::createSerializable<String>()->value.isNull());
    QCOMPARE(detail::createSerializable<Pose>()->typeName(), QStringLiteral("pose_1.0"));
}

void tst_TopicListener::virtualHandlerIsDispatched()
{
    OverridingReceiver receiver;
    // The pointer names Receiver::onUnsigned, yet a call through a pointer to a virtual member
    // picks the version of the object's real type.
    listenerFor<Primitive<unsigned int>>(&receiver, &Receiver::onUnsigned)
        ->listen(Primitive<unsigned int>(3), kPublisher, NoError);
    QVERIFY(receiver.overridden);
    QCOMPARE(receiver.unsignedValue, 3u);
}

void tst_TopicListener::handlerExceptionReachesCaller()
{
    Receiver receiver;
    const auto listener = listenerFor(&receiver, &Receiver::onThrowing);
    // listen lets the exception through, so whoever calls it must be ready to catch what a handler
    // throws.
    QVERIFY_EXCEPTION_THROWN(listener->listen(String("x"), kPublisher, NoError), Exception);
}

QTEST_GUILESS_MAIN(tst_TopicListener)
#include "tst_topiclistener.moc"
