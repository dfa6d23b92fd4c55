/*
 * Checks which signals a Client raises, and with which arguments, for values published by the
 * server it is connected to. One peer and one client serve the whole run, so a topic enabled by
 * one test stays subscribed for those after it. The table-driven tests walk TopicCatalogue: they
 * subscribe, publish through the peer's server, look the change signal up by name and compare its
 * arguments, written to a stream, with the bytes a common rule predicts. Topics that depart from
 * the rule are listed in the sets below and get tests with explicit values. everyTopic has to run
 * first, because it expects topics without a subscription.
 */
#include <QtTest>

#include "protocolpeer.h"
#include "topicsamples.h"
#include "../payloadtest.h"
#include "tivtest_bytes.h"

#include "tiv_korvella_rpc_Client.h"
#include "tiv_korvella_rpc_TopicCatalogue.h"

using tiv::korvella::rpc::Client;
using tiv::korvella::rpc::TopicCatalogue;
using tiv::korvella::rpc::TopicInfo;
using tiv::rpc::serialization::SerializablePtr;
using namespace protocoltest;

namespace {

// Topics whose change signal carries the publisher after the payload's values.
const QSet<QString> publisherAppended = {
    "motor0_setpoint", "motor1_setpoint", "motor2_setpoint", "motor3_setpoint",
    "motor0_reset_position", "motor1_reset_position", "motor2_reset_position", "motor3_reset_position",
    "motor_setpoints", "omnidrive", "gyroscope", "gyroscope_ext",
};
// Topics whose change signal reorders, drops or converts values; each has a test of its own below.
const QSet<QString> reshaped = {
    "set_northstar_parameters", "set_odometry", "map", "mapPlanner", "mapPlannerEdited", "grappler_set_power",
};

// Numbered topics share one signal, while the others have one named after them. Zero is a valid
// number, so json_message_with_data_topic_0 takes the shared signal and only a negative number
// selects the name, as in "odometry" giving "odometry_changed".
QString changeSignalName(const TopicInfo &topic)
{
    return topic.number >= 0 ? QStringLiteral("json_message_with_data_changed") : topic.name + "_changed";
}

// The suffix is added even where the topic's own name already ends in it: "charger0_info" gives
// "charger0_info_info_changed".
QString twinSignalName(const TopicInfo &topic)
{
    return topic.number >= 0 ? QStringLiteral("json_message_with_data_info_changed") : topic.name + "_info_changed";
}

// Compares the bare name and ignores the parameters, so the match with the lowest index wins,
// inherited signals included. Without a match the result is an invalid QMetaMethod, and a
// QSignalSpy built on it reports isValid() as false.
QMetaMethod signalNamed(const QObject &object, const QString &name)
{
    const QMetaObject *meta = object.metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Signal && QString::fromLatin1(method.name()) == name)
            return method;
    }
    return QMetaMethod();
}

// QDataStream writes big-endian unless told otherwise, so 9 becomes 00 00 00 09. No stream version
// is set because the form of a qint32 does not depend on it.
QByteArray int32Bytes(qint32 value)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << value;
    return bytes;
}

QByteArray clientInfoBytes(const tiv::rpc::ClientInfo &info)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // The bytes are compared one for one with those made from a received signal, so the version is
    // fixed instead of following the Qt release in use.
    stream.setVersion(QDataStream::Qt_4_5);
    stream << info;
    return bytes;
}

/// What a topic's change signal carries for a payload, by the rule: the number of a numbered topic, the
/// payload's values in wire order, the publisher where it is appended.
QByteArray expectedArguments(const TopicInfo &topic, const tiv::rpc::serialization::Serializable &payload,
                             const tiv::rpc::ClientInfo &publisher)
{
    // Holds only for topics outside the reshaped set; callers must leave those out before they
    // compare.
    QByteArray bytes = fieldBytes(payload);
    if (topic.number >= 0)
        bytes.prepend(int32Bytes(topic.number));
    if (publisherAppended.contains(topic.name))
        bytes.append(clientInfoBytes(publisher));
    return bytes;
}

/// Whether a value that fails to decode leaves the payload in its default state (not so for numbers, which
/// read whatever bytes are there).
bool undecodableGivesDefault(const TopicInfo &topic)
{
    // The decision rests on the type's name as the catalogue spells it, so a renamed or newly
    // added payload type has to be checked against these patterns.
    const QString type = topic.payloadType;
    // Types outside this namespace are taken to be structures, which fall back to their defaults.
    if (!type.startsWith(QLatin1String("tiv::rpc::serialization::")))
        return true;
    // These types begin with a length or count that can be found impossible. A plain 32-bit number
    // has none: from 7F FF FF FF it would read 2147483647, which is not its default.
    return type.endsWith(QLatin1String("String")) || type.contains(QLatin1String("Primitive<QVector<"))
           || type.contains(QLatin1String("Primitive<QByteArray>")) || type.contains(QLatin1String("Primitive<QVariantMap>"));
}

/// Runs the event loop until the condition holds (true) or five seconds have passed (false).
template<typename Condition>
bool eventually(Condition condition)
{
    // The condition is evaluated repeatedly between rounds of event handling, so it must be cheap
    // and free of side effects.
    return QTest::qWaitFor(condition, 5000);
}

} // namespace

// A protocol client against a transport server that serves every topic of the table: subscriptions, the
// change signal of every topic with its arguments, the subscriber sets, undecodable values.
class tst_ClientReceive : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    // Qt Test runs the slots in the order of declaration, which puts this test ahead of the ones
    // that subscribe to single topics.
    void everyTopic_data();
    void everyTopic();
    void undecodableValueOnEveryTopic_data();
    void undecodableValueOnEveryTopic();

    void signalSignatures_data();
    void signalSignatures();
    void twinSignalFollowsItsChangeSignal();

    void odometryEndingInsidePhi();
    void setOdometryCarriesThreeFields();
    void northstarParametersInSignalOrder();
    void mapValuesAsFloat();
    void grapplerPowerLineAsSigned();
    void cameraControlsAsStringList();
    void numberedTopicsCarryTheirNumber_data();
    void numberedTopicsCarryTheirNumber();
    void logLevelForThisApplicationOnly_data();
    void logLevelForThisApplicationOnly();
    void publisherAsTheFrameCarriedIt();
    void eventTopicIgnoresTheBody();
    void equalValuesAreSignalledEachTime();
    void valueOfAnotherStructure();
    void subscriberSetEndingAfterItsCount();

private:
    bool subscribe(const TopicInfo &topic);
    void publish(const TopicInfo &topic, const SerializablePtr &payload);
    QList<QVariant> receive(const char *topicName, const SerializablePtr &payload);

    // Both live from initTestCase to cleanupTestCase. They start as null, so the cleanup can
    // delete them even if the set-up ended early.
    ProtocolPeer *m_peer = nullptr;
    Client *m_client = nullptr;
};

void tst_ClientReceive::initTestCase()
{
    // A spy can record only arguments whose types are known to the meta-type system, so this comes
    // before any spy is made.
    registerSignalTypes();
    m_peer = new ProtocolPeer;
    m_client = new Client;
    // The spy exists before the connection is started, so the signal cannot slip by unseen. If the
    // wait fails, Qt Test skips all the tests that depend on this set-up.
    QSignalSpy connected(m_client, &Client::is_connected);
    m_client->setAddress(m_peer->address());
    m_client->connectToServer();
    QVERIFY(connected.wait());
}

void tst_ClientReceive::cleanupTestCase()
{
    // The client goes first, so it never outlives the server it is connected to.
    delete m_client;
    delete m_peer;
}

/// Enables the topic and waits until the server has its subscription.
bool tst_ClientReceive::subscribe(const TopicInfo &topic)
{
    // Enabling does not wait for the server. Without the second condition a publish that follows
    // could overtake the subscription. On a topic that is already subscribed the wait ends at
    // once, so tests may call this whatever ran before.
    return m_client->setTopicEnabled(topic.name, true)
           && eventually([&] { return m_peer->subscriptions().contains(topic.wireName); });
}

void tst_ClientReceive::publish(const TopicInfo &topic, const SerializablePtr &payload)
{
    // A transport exception becomes a test failure here instead of unwinding through the test
    // runner. QFAIL returns from this helper only, so the calling test carries on and then fails
    // in its own wait.
    try {
        m_peer->server().publishTopic(topic.wireName, payload);
    } catch (const tiv::rpc::Exception &e) {
        QFAIL(qPrintable(e.getMessage()));
    }
}

/// Enables the topic, publishes the payload on it and returns the arguments of the one change signal it
/// raises (nothing when there is not exactly one).
QList<QVariant> tst_ClientReceive::receive(const char *topicName, const SerializablePtr &payload)
{
    // The name must be in the catalogue, since the result of the search is dereferenced directly.
    const TopicInfo &topic = *TopicCatalogue::find(QLatin1String(topicName));
    if (!subscribe(topic))
        return QList<QVariant>();
    // Made after subscribing and before publishing, so that it counts what the publish below
    // brings about.
    QSignalSpy spy(m_client, signalNamed(*m_client, changeSignalName(topic)));
    publish(topic, payload);
    // The wait ends with the first signal, and the size check then rejects a second one delivered
    // in the same round. Callers compare the size or the whole list before they index, so an empty
    // result shows up as a plain failure.
    if (!QTest::qWaitFor([&] { return !spy.isEmpty(); }) || spy.size() != 1)
        return QList<QVariant>();
    return spy.first();
}

void tst_ClientReceive::everyTopic_data()
{
    QTest::addColumn<QString>("name");
    // The topic's name doubles as the row name, so a single topic can be run from the command
    // line. Topics the client does not subscribe to get no row.
    for (const TopicInfo &topic : TopicCatalogue::topics()) {
        if (topic.clientSubscribes)
            QTest::newRow(qPrintable(topic.name)) << topic.name;
    }
}

void tst_ClientReceive::everyTopic()
{
    QFETCH(QString, name);
    const TopicInfo &topic = *TopicCatalogue::find(name);

    // Subscribing: one subscription of the wire name, and none more for a second enable.
    const int before = m_peer->subscriptions().count(topic.wireName);
    // The count of one at the end of the test proves something only if the topic starts without a
    // subscription. One left by an earlier test would fail here.
    QCOMPARE(before, 0);
    QVERIFY(m_client->setTopicEnabled(name, true));
    QVERIFY(m_client->setTopicEnabled(name, true));
    QVERIFY(eventually([&] { return m_peer->subscriptions().contains(topic.wireName); }));

    // A value raises the topic's change signal once, with the payload's values.
    QSignalSpy changed(m_client, signalNamed(*m_client, changeSignalName(topic)));
    // An invalid spy means that the class has no signal of that name. Checked here, it is reported
    // with the name instead of as a bare time-out.
    QVERIFY2(changed.isValid(), qPrintable(changeSignalName(topic)));
    const SerializablePtr payload = samplePayload(topic);
    // Guards the dereference further down and names the payload type for which there is no sample.
    QVERIFY2(payload, qPrintable(topic.payloadType));
    publish(topic, payload);
    QVERIFY(changed.wait());
    QCOMPARE(changed.size(), 1);
    // For reshaped topics this test checks only that one signal came; the rule for the arguments
    // does not apply to them.
    if (!reshaped.contains(name)) {
        bool ok = false;
        // Comparing stream bytes lets one test serve signals with any mix of argument types, and
        // the spaced hex form shows where two values part.
        const QByteArray carried = argumentBytes(changed.first(), &ok);
        QVERIFY2(ok, "a signal argument has no stream form");
        // The server's own publications carry its identity: null address, port 0.
        QCOMPARE(carried.toHex(' '), expectedArguments(topic, *payload, tiv::rpc::ClientInfo(QHostAddress(), 0)).toHex(' '));
    }

    // Its subscriber-information twin: subscribed under "__info", and the current set, holding this client.
    QSignalSpy twin(m_client, signalNamed(*m_client, twinSignalName(topic)));
    // Checked before the subscription for the same reason as above: a missing twin should fail by
    // name.
    QVERIFY2(twin.isValid(), qPrintable(twinSignalName(topic)));
    QVERIFY(m_client->setTopicEnabled(name + "_info", true));
    QVERIFY(eventually([&] { return m_peer->subscriptions().contains(topic.wireName + "__info"); }));
    // Nothing is published on the twin in this test. The subscription alone has to bring the
    // current set.
    QVERIFY(eventually([&] { return !twin.isEmpty(); }));
    QCOMPARE(twin.size(), 1);
    const QList<QVariant> set = twin.first();
    if (topic.number >= 0)
        QCOMPARE(set.first().toInt(), topic.number);
    // The set is the last argument in both forms: a numbered topic's twin carries (number, set),
    // the others carry just the set.
    const auto subscribers = set.last().value<tiv::rpc::ClientInfoSet>();
    QCOMPARE(subscribers.size(), 1);
    // begin() may be dereferenced because the comparison above has already returned from the test
    // unless there is exactly one element. The name is empty since initTestCase gives the client
    // none.
    QVERIFY(subscribers.begin()->name.isEmpty());
    // The second enable of the data topic came before the twin's subscription on the same connection.
    QCOMPARE(m_peer->subscriptions().count(topic.wireName), 1);
}

void tst_ClientReceive::undecodableValueOnEveryTopic_data()
{
    // Reusing the rows keeps both tests on the same topics, so a new catalogue entry is covered by
    // each of them.
    everyTopic_data();
}

void tst_ClientReceive::undecodableValueOnEveryTopic()
{
    QFETCH(QString, name);
    const TopicInfo &topic = *TopicCatalogue::find(name);
    QVERIFY(subscribe(topic));

    // A count no payload could fill, then one byte: every reader fails; nothing may throw or crash.
    QSignalSpy changed(m_client, signalNamed(*m_client, changeSignalName(topic)));
    publish(topic, SerializablePtr(new RawPayload(tivtest::hex("7F FF FF FF 01"))));
    // A value that cannot be decoded is still announced, once. Receivers therefore cannot take the
    // signal itself as proof of a good value.
    QVERIFY(changed.wait());
    QCOMPARE(changed.size(), 1);
    // For numbers and reshaped topics the arguments are not predictable by the rule, so for them
    // the single signal is all that is asked.
    if (undecodableGivesDefault(topic) && !reshaped.contains(name)) {
        bool ok = false;
        const QByteArray carried = argumentBytes(changed.first(), &ok);
        QVERIFY(ok);
        // A freshly created payload holds the defaults, which makes it the model for what a failed
        // decode should leave.
        QCOMPARE(carried.toHex(' '),
                 expectedArguments(topic, *topic.createPayload(), tiv::rpc::ClientInfo(QHostAddress(), 0)).toHex(' '));
    }
}

void tst_ClientReceive::signalSignatures_data()
{
    QTest::addColumn<QByteArray>("signature");
    // One signature for each shape of argument list, along with topics whose signals are easily
    // confused. Each string has to name the parameter types in full, with their namespaces.
    for (const char *signature : {
             "odometry_changed(double,double,double,float,float,float,unsigned int)",
             "image0_changed(QByteArray,unsigned int,unsigned int,unsigned int,QString)",
             "smartrobotinfo_changed(QByteArray)",
             "quorbel_charger_info_changed(QByteArray)",
             "fleetcom_request_changed(QString)",
             "mapDir_response_changed(QByteArray,QByteArray)",
             "motor0_setpoint_changed(float,tiv::rpc::ClientInfo)",
             "motor3_reset_position_changed(int,tiv::rpc::ClientInfo)",
             "motor_setpoints_changed(float,float,float,tiv::rpc::ClientInfo)",
             "omnidrive_changed(float,float,float,tiv::rpc::ClientInfo)",
             "gyroscope_changed(double,double,tiv::rpc::ClientInfo)",
             "gyroscope_ext_changed(double,double,tiv::rpc::ClientInfo)",
             "set_northstar_parameters_changed(unsigned int,float)",
             "set_odometry_changed(double,double,double)",
             "map_changed(QByteArray,int,int,float,float,float)",
             "mapPlanner_changed(QByteArray,int,int,float,float,float)",
             "mapPlannerEdited_changed(QByteArray,int,int,float,float,float)",
             "grappler_set_power_changed(int,bool)",
             "camera2_capabilities_changed(QString,QMap<QString,QVector<QSize>>,QStringList)",
             "poseOnMap_changed(QPointF,double)",
             "json_message_with_data_changed(int,QByteArray,QByteArray)",
             "json_message_with_data_info_changed(int,tiv::rpc::ClientInfoSet)",
             "set_log_level_changed(QString,int)",
             "logLevelChanged(int)",
             "parameters_changed(QVariantMap)",
             "clients_connected_changed(QVector<tiv::rpc::ClientInfo>)",
             "process_status_changed(tiv::korvella::rpc::ProcessStatus)",
             "process_output_changed(tiv::korvella::rpc::ProcessOutput)",
             "grappler_readings_changed(QVector<tiv::korvella::rpc::GrapplerServoInfo>)",
             "kinect0_set_led_changed(unsigned int)",
             "qm_version_changed(QString,unsigned short,unsigned short,unsigned short)",
             "qm51_ip4address_changed(QHostAddress,QHostAddress)",
             "scan1_changed(QVector<float>,QVector<float>,QVariantMap)",
             "display_clear_changed()",
             "start_hotswap_changed()",
             "charger2_clear_error_changed()",
             "odometry_info_changed(tiv::rpc::ClientInfoSet)",
             "set_odometry_info_changed(tiv::rpc::ClientInfoSet)",
             "charger0_info_info_changed(tiv::rpc::ClientInfoSet)",
             "current_controller_changed(tiv::rpc::ClientInfoMap)",
             "current_controller_info_changed(tiv::rpc::ClientInfoSet)",
             "is_connected()",
             "is_disconnected()",
         }) {
        // The signature is also the row name, so a failing row says at once which connection would
        // break.
        QTest::newRow(signature) << QByteArray(signature);
    }
}

void tst_ClientReceive::signalSignatures()
{
    // The robot API connects by these signatures.
    QFETCH(QByteArray, signature);
    // indexOfSignal compares text, so the signature is first brought to the form moc stores, in
    // which "unsigned int" reads "uint". A missing signal gives -1.
    const int index = Client::staticMetaObject.indexOfSignal(QMetaObject::normalizedSignature(signature));
    QVERIFY2(index >= 0, signature.constData());
}

void tst_ClientReceive::twinSignalFollowsItsChangeSignal()
{
    const QMetaObject &meta = Client::staticMetaObject;
    for (const TopicInfo &topic : TopicCatalogue::topics()) {
        // These topics have no signal of their own to look for: undeclared ones lack it and
        // numbered ones share the pair checked at the end.
        if (topic.kind == TopicInfo::Undeclared || topic.number >= 0)
            continue;
        const QMetaMethod changed = signalNamed(*m_client, changeSignalName(topic));
        // The twin must sit at the very next method index. A change signal that is missing has
        // index -1, so the lookup lands on method 0, a QObject signal with another name, and the
        // comparison fails.
        QCOMPARE(meta.method(changed.methodIndex() + 1).name(), twinSignalName(topic).toLatin1());
    }
    int lastSignal = -1;
    // Starting at methodOffset leaves out inherited methods. The loop runs through to the end
    // because slots and other methods may follow the signals.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        if (meta.method(i).methodType() == QMetaMethod::Signal)
            lastSignal = i;
    }
    QCOMPARE(meta.method(lastSignal).name(), QByteArray("json_message_with_data_info_changed"));
    QCOMPARE(meta.method(lastSignal - 1).name(), QByteArray("json_message_with_data_changed"));
}

void tst_ClientReceive::odometryEndingInsidePhi()
{
    // The type name is followed by 1.5 and -2.0 as eight-byte doubles, then by only four of the
    // eight bytes of phi.
    const QByteArray bytes = payloadtest::wireText("tiv_korvella_rpc_odometry_t_1.0")
                             + tivtest::hex("3F F8 00 00 00 00 00 00  C0 00 00 00 00 00 00 00  3F F0 00 00");
    const QList<QVariant> arguments = receive("odometry", SerializablePtr(new RawPayload(bytes)));
    QCOMPARE(arguments.size(), 7);
    QCOMPARE(arguments[0].toDouble(), 1.5);
    QCOMPARE(arguments[1].toDouble(), -2.0);
    // Index 2 is phi. The field cut short and all those behind it read as zero, while the two
    // complete fields before it keep their values.
    for (int i = 2; i < 7; ++i)
        QCOMPARE(arguments[i].toDouble(), 0.0);
}

void tst_ClientReceive::setOdometryCarriesThreeFields()
{
    // Each field gets a different value, so one that is dropped, swapped or passed on by mistake
    // shows in the comparison.
    auto odometry = QSharedPointer<tiv_korvella_rpc_odometry_t>::create();
    odometry->x->value = 1.0;
    odometry->y->value = 2.0;
    odometry->phi->value = 3.0;
    odometry->vx->value = 4.0f;
    odometry->vy->value = 5.0f;
    odometry->omega->value = 6.0f;
    odometry->sequence->value = 7;
    const QList<QVariant> arguments = receive("set_odometry", odometry);
    // The payload has the seven fields of an odometry value, but the signal stops after x, y and
    // phi. Comparing whole lists checks the count as well.
    QCOMPARE(arguments, (QList<QVariant>{1.0, 2.0, 3.0}));
}

void tst_ClientReceive::northstarParametersInSignalOrder()
{
    auto parameters = QSharedPointer<tiv_korvella_rpc_set_northstar_parameters_t>::create();
    parameters->ceilingCal->value = 1.5f;
    parameters->roomId->value = 7;
    const QList<QVariant> arguments = receive("set_northstar_parameters", parameters);
    QCOMPARE(arguments.size(), 2);
    // The types are checked along with the values because toUInt and toFloat convert between
    // number types and would hide a changed signal parameter.
    QCOMPARE(arguments[0].userType(), int(QMetaType::UInt));
    QCOMPARE(arguments[0].toUInt(), 7u);
    QCOMPARE(arguments[1].userType(), int(QMetaType::Float));
    QCOMPARE(arguments[1].toFloat(), 1.5f);
}

void tst_ClientReceive::mapValuesAsFloat()
{
    // The three topics share one structure and one signal shape. A failed check returns from the
    // test, so the topics after it are not tried.
    for (const char *topic : {"map", "mapPlanner", "mapPlannerEdited"}) {
        auto map = QSharedPointer<mapData>::create();
        map->data->value = "cells";
        map->width->value = 3;
        map->height->value = -4;
        map->resolution->value = 0.05;
        map->offsetx->value = -12.3;
        map->offsety->value = 1e-3;
        const QList<QVariant> arguments = receive(topic, map);
        QCOMPARE(arguments.size(), 6);
        QCOMPARE(arguments[0].toByteArray(), QByteArray("cells"));
        QCOMPARE(arguments[1].toInt(), 3);
        QCOMPARE(arguments[2].toInt(), -4);
        for (int i = 3; i < 6; ++i)
            QCOMPARE(arguments[i].userType(), int(QMetaType::Float));
        // The expected values are float literals, since 0.05 rounded to float differs from the
        // double 0.05 and would not compare equal.
        QCOMPARE(arguments[3].toFloat(), 0.05f);
        QCOMPARE(arguments[4].toFloat(), -12.3f);
        QCOMPARE(arguments[5].toFloat(), 1e-3f);
    }
}

void tst_ClientReceive::grapplerPowerLineAsSigned()
{
    auto power = QSharedPointer<tiv_korvella_rpc_grappler_set_power_t>::create();
    // The largest unsigned value, 4294967295, has the same 32 bits as -1, which is what the
    // signal's int parameter has to show.
    power->line->value = 0xFFFFFFFFu;
    power->power->value = true;
    const QList<QVariant> arguments = receive("grappler_set_power", power);
    QCOMPARE(arguments.size(), 2);
    QCOMPARE(arguments[0].userType(), int(QMetaType::Int));
    QCOMPARE(arguments[0].toInt(), -1);
    QCOMPARE(arguments[1].toBool(), true);
}

void tst_ClientReceive::cameraControlsAsStringList()
{
    auto capabilities = QSharedPointer<tiv_korvella_rpc_camera_capabilities_t>::create();
    capabilities->cameraName->value = QStringLiteral("front");
    capabilities->capabilities->value.insert(QStringLiteral("YUYV"), {QSize(640, 480)});
    capabilities->controls->value = {QStringLiteral("gain"), QStringLiteral("exposure")};
    const QList<QVariant> arguments = receive("camera3_capabilities", capabilities);
    QCOMPARE(arguments.size(), 3);
    QCOMPARE(arguments[0].toString(), QStringLiteral("front"));
    // The extra parentheses keep the commas between the template arguments from splitting the
    // macro's own arguments.
    QCOMPARE((arguments[1].value<QMap<QString, QVector<QSize>>>()), capabilities->capabilities->value);
    // toStringList would also convert a generic list, so the exact type is checked before the
    // contents.
    QCOMPARE(arguments[2].userType(), int(QMetaType::QStringList));
    QCOMPARE(arguments[2].toStringList(), (QStringList{"gain", "exposure"}));
}

void tst_ClientReceive::numberedTopicsCarryTheirNumber_data()
{
    QTest::addColumn<int>("number");
    // Zero is the edge between numbered and other topics; a test for "greater than zero" in the
    // client would lose it.
    QTest::newRow("0") << 0;
    QTest::newRow("35") << 35;
    QTest::newRow("63") << 63;
}

void tst_ClientReceive::numberedTopicsCarryTheirNumber()
{
    QFETCH(int, number);
    auto message = QSharedPointer<tiv_korvella_rpc_json_message_with_data_t>::create();
    message->jsonData->value = "{\"n\":1}";
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end.
    message->data->value = QByteArray("\0\1", 2);
    const QByteArray name = QStringLiteral("json_message_with_data_topic_%1").arg(number).toLatin1();
    const QList<QVariant> arguments = receive(name.constData(), message);
    QCOMPARE(arguments, (QList<QVariant>{number, QByteArray("{\"n\":1}"), QByteArray("\0\1", 2)}));
}

void tst_ClientReceive::logLevelForThisApplicationOnly_data()
{
    QTest::addColumn<QString>("publisher");
    QTest::addColumn<bool>("ours");
    QTest::newRow("this application") << QCoreApplication::applicationName() << true;
    // The comparison with the application's name is case-sensitive. This row relies on the name
    // containing at least one lower-case letter.
    QTest::newRow("other letter case") << QCoreApplication::applicationName().toUpper() << false;
    QTest::newRow("another application") << "robotd" << false;
}

void tst_ClientReceive::logLevelForThisApplicationOnly()
{
    QFETCH(QString, publisher);
    QFETCH(bool, ours);
    const TopicInfo &topic = *TopicCatalogue::find(QStringLiteral("set_log_level"));
    QVERIFY(subscribe(topic));

    QStringList emitted;
    // Declared after the list the lambdas write to and so destroyed before it, which ends the
    // connections in time. The client outlives this test and would otherwise go on calling them.
    QObject context;
    connect(m_client, &Client::set_log_level_changed, &context,
            [&](const QString &name, int level) { emitted << QStringLiteral("set_log_level %1 %2").arg(name).arg(level); });
    connect(m_client, &Client::logLevelChanged, &context,
            [&](int verbosity) { emitted << QStringLiteral("logLevel %1").arg(verbosity); });
    auto level = QSharedPointer<tiv_korvella_rpc_set_log_level_t>::create();
    level->publisher->value = publisher;
    level->level->value = 3;
    publish(topic, level);
    // The wait ends with the first entry and the comparison follows at once, so logLevelChanged
    // has to come right after set_log_level_changed, in that order.
    QTRY_VERIFY(!emitted.isEmpty());
    QStringList expected = {QStringLiteral("set_log_level %1 3").arg(publisher)};
    if (ours)
        expected << "logLevel 3";
    QCOMPARE(emitted, expected);
}

void tst_ClientReceive::publisherAsTheFrameCarriedIt()
{
    const TopicInfo &topic = *TopicCatalogue::find(QStringLiteral("gyroscope"));
    QVERIFY(subscribe(topic));

    // Another client publishes; over TCP the server knows it by its address and port.
    tiv::rpc::Client publisher;
    publisher.setLocalIPCEnabled(false);
    publisher.setAddress(m_peer->address());
    QSignalSpy connected(&publisher, &tiv::rpc::Client::connected);
    publisher.connectToServer();
    QVERIFY(connected.wait());

    QSignalSpy changed(m_client, &Client::gyroscope_changed);
    auto gyroscope = QSharedPointer<tiv_korvella_rpc_gyroscope_t>::create();
    gyroscope->phi->value = 0.25;
    gyroscope->rate->value = -1.0;
    publisher.publishTopic(topic.wireName, gyroscope);
    QVERIFY(changed.wait());
    const QList<QVariant> arguments = changed.takeFirst();
    QCOMPARE(arguments[0].toDouble(), 0.25);
    QCOMPARE(arguments[1].toDouble(), -1.0);
    // The publisher follows the topic's two values as a third argument. Unlike the null address
    // and port 0 of the server's own publications, it identifies the other client's connection.
    const auto from = arguments[2].value<tiv::rpc::ClientInfo>();
    QCOMPARE(from.address, QHostAddress(QHostAddress::LocalHost));
    QCOMPARE(from.port, int(publisher.localPort()));
}

void tst_ClientReceive::eventTopicIgnoresTheBody()
{
    const TopicInfo &topic = *TopicCatalogue::find(QStringLiteral("display_clear"));
    QVERIFY(subscribe(topic));
    // One value at a time: a plain topic keeps only the newest unsent value of a connection.
    QSignalSpy changed(m_client, &Client::display_clear_changed);
    publish(topic, SerializablePtr(new RawPayload("any bytes")));
    QVERIFY(changed.wait());
    publish(topic, tiv::rpc::serialization::Serializable::empty);
    // wait() counts from the moment it is called, so the first signal does not satisfy it. An
    // empty body has to raise the signal just as arbitrary bytes do.
    QVERIFY(changed.wait());
    QCOMPARE(changed.size(), 2);
}

void tst_ClientReceive::equalValuesAreSignalledEachTime()
{
    const TopicInfo &topic = *TopicCatalogue::find(QStringLiteral("odometry"));
    QVERIFY(subscribe(topic));
    QSignalSpy changed(m_client, &Client::odometry_changed);
    const SerializablePtr value = samplePayload(topic);
    publish(topic, value);
    QVERIFY(changed.wait());
    // The very same payload is sent again: the signal reports that a value arrived, not that it
    // differs from the last one.
    publish(topic, value);
    QVERIFY(changed.wait());
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed[0], changed[1]);
}

void tst_ClientReceive::valueOfAnotherStructure()
{
    // Same number of fields, other type name: every field keeps its default.
    auto pose = QSharedPointer<tiv_korvella_rpc_pose_t>::create();
    // If the type name in front of the fields were ignored, this 9.0 could turn up as the
    // odometry's x.
    pose->x->value = 9.0;
    pose->sequence->value = 9;
    const QList<QVariant> arguments = receive("odometry", pose);
    QCOMPARE(arguments, (QList<QVariant>{0.0, 0.0, 0.0, 0.0f, 0.0f, 0.0f, 0u}));
}

void tst_ClientReceive::subscriberSetEndingAfterItsCount()
{
    const TopicInfo &topic = *TopicCatalogue::find(QStringLiteral("json_message_with_data_topic_9"));
    // The spy is in place before the topic is switched off and on, so it also catches the set that
    // the new subscription brings.
    QSignalSpy twin(m_client, &Client::json_message_with_data_info_changed);
    // A fresh subscription, so that the current set comes first whatever ran before.
    QVERIFY(m_client->setTopicEnabled(topic.name + "_info", false));
    QVERIFY(m_client->setTopicEnabled(topic.name + "_info", true));
    QVERIFY(twin.wait());
    // Two elements announced, none there: an empty set, like a topic nobody subscribes.
    m_peer->server().publishTopic(topic.wireName + "__info", SerializablePtr(new RawPayload(tivtest::hex("00 00 00 02"))));
    QVERIFY(twin.wait());
    // The spy already holds the set from the subscription, so the published value is the last
    // entry. Its number still arrives although the set behind it is cut short.
    QCOMPARE(twin.last().at(0).toInt(), 9);
    QVERIFY(twin.last().at(1).value<tiv::rpc::ClientInfoSet>().isEmpty());
}

// Supplies a main() with a QCoreApplication, whose event loop the waits depend on, and needs no
// display.
QTEST_GUILESS_MAIN(tst_ClientReceive)
#include "tst_clientreceive.moc"
