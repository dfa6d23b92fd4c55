/*
 * Switches topics on and off at a server and checks which signals reach the server's own
 * listeners. The usual path is to attach a ServerSpy, switch the topic through the host's `call`,
 * publish from the client and poll until the signal is counted; that order keeps an early emission
 * from being missed. Where a signal must stay away, a later event that can be observed is awaited
 * first, so the absence is checked at a defined point instead of after a fixed delay. The
 * fixture's host and client are renewed around each test function and data row, so switches and
 * stored values don't carry over.
 */
#include <QtTest>

#include "serverfixture.h"
#include "valuecompare.h"

#include <functional>
#include <memory>

using namespace servertest;
using tiv::korvella::rpc::GrapplerServoInfo;
using tiv::rpc::ClientInfo;
using tiv::rpc::ClientInfoSet;

using ServerAction = std::function<void(Server &)>;
using ClientAction = std::function<bool(Client &)>;
// QtTest keeps column values by meta-type, so `addColumn` and `QFETCH` need both aliases declared.
// The macro has to stand at global scope, outside the anonymous namespace below.
Q_DECLARE_METATYPE(ServerAction)
Q_DECLARE_METATYPE(ClientAction)

namespace {

// Derives two fields from `n` so that elements of a vector differ: servo(1) holds 1 and -1.5,
// servo(4) holds 4 and -6.0. These floats are exact in binary, and the other fields keep their
// defaults.
GrapplerServoInfo servo(int n)
{
    GrapplerServoInfo info;
    info.number1 = n;
    info.value4 = -1.5f * n;
    return info;
}

// The identity expected for the server itself, both as publisher of a value and as member of a
// subscriber set: a null address with port 0.
ClientInfo serverInfo()
{
    return ClientInfo(QHostAddress(), 0);
}

// The identity expected for a client that connects over loopback. The port tells clients on the
// same address apart, so it is read from the client at run time.
ClientInfo infoOf(const Client &client)
{
    return ClientInfo(QHostAddress(QStringLiteral("127.0.0.1")), client.localPort());
}

} // namespace

// Reception of client topics: the switches, the per-topic signals and the subscriber-set twins.
class tst_ServerReception : public QObject, private HostWithClient
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    // QtTest pairs a slot with its `_data` slot by name and runs it once for each row. Renaming
    // one without the other leaves the test without its columns.
    void clientPublicationRaisesSignal_data();
    void clientPublicationRaisesSignal();
    void publisherIsAppendedWhereAsked();

    void switchedOffTopicsRaiseNothing();
    void permanentValueArrivesOnEverySwitchOn();
    void switchingOffANeverEnabledTopicPublishesItsSet();
    void motorReadingsTwinCarriesItsNumber();
    void logLevelFollowsOnlyThisApplication_data();
    void logLevelFollowsOnlyThisApplication();
    void payloadOfAnotherTypeArrivesAsDefaults();
    void sharedMemoryTopicsCannotBeSwitchedBeforeInit();
};

void tst_ServerReception::initTestCase()
{
    // Spies store signal arguments as QVariant, so the argument types must be registered before
    // the first spy is made.
    registerSignalTypes();
    // The log level test compares publishers with this name, so it must be set before that test
    // runs.
    QCoreApplication::setApplicationName(applicationName);
}

void tst_ServerReception::init()
{
    // Runs before each data row too. If it fails, QtTest doesn't run the test function, which
    // would otherwise use a host that isn't there.
    QVERIFY(startHost());
}

void tst_ServerReception::cleanup()
{
    stopHost();
}

// Each row carries its own switch and publish functions, so one test body covers topics with
// different payload types. A new row needs a signal name that exists on the server and expected
// values in the order of the signal's arguments.
void tst_ServerReception::clientPublicationRaisesSignal_data()
{
    QTest::addColumn<ServerAction>("enable");
    QTest::addColumn<ClientAction>("publish");
    QTest::addColumn<QByteArray>("serverSignal");
    QTest::addColumn<QVariantList>("expected");

    // The rows that use these locals capture them by copy. Their lambdas run in the test function,
    // after this function has returned, so capturing by reference would leave them dangling.
    const QMap<QString, QVector<QSize>> capabilities{{"YUYV", {QSize(640, 480)}}, {"MJPG", {QSize(1280, 720)}}};
    const QHostAddress address(QStringLiteral("192.168.0.40"));
    const QHostAddress netmask(QStringLiteral("255.255.255.0"));

    QTest::newRow("structure") << ServerAction([](Server &s) { s.set_tiv_korvella_rpc_omnidrive_enabled(true); })
                               << ClientAction([](Client &c) { return c.set_omnidrive(0.5f, -0.25f, 1.0f); })
                               << QByteArray("omnidrive_changed") << QVariantList{0.5f, -0.25f, 1.0f};
    // Seven numbers are published but three are expected. As the inputs 1 to 7 all differ, a
    // signal fed from the wrong field shows up as a wrong number.
    QTest::newRow("structure, first fields")
        << ServerAction([](Server &s) { s.set_tiv_korvella_rpc_odometry_enabled(true); })
        << ClientAction([](Client &c) { return c.set_odometry(1, 2, 3, 4, 5, 6, 7); })
        << QByteArray("odometry_changed") << QVariantList{1.0, 2.0, 3.0};
    QTest::newRow("structure, two fields")
        << ServerAction([](Server &s) { s.set_tiv_korvella_rpc_battery_enabled(true); })
        << ClientAction([](Client &c) { return c.set_battery(24.0f, 2.0f, true, 1, "LiFe", true, 9); })
        << QByteArray("battery_changed") << QVariantList{24.0f, 2.0f};
    QTest::newRow("structure, second field first")
        << ServerAction([](Server &s) { s.set_tiv_korvella_rpc_set_northstar_parameters_enabled(true); })
        << ClientAction([](Client &c) { return c.set_set_northstar_parameters(7, 1.5f); })
        << QByteArray("set_northstar_parameters_changed") << QVariantList{7u, 1.5f};
    QTest::newRow("structure, capabilities only")
        << ServerAction([](Server &s) { s.set_tiv_korvella_rpc_camera0_capabilities_enabled(true); })
        << ClientAction([=](Client &c) { return c.set_camera0_capabilities("front", capabilities, {"gain"}); })
        << QByteArray("camera0_capabilities_changed") << QVariantList{value(capabilities)};
    QTest::newRow("addresses")
        << ServerAction([](Server &s) { s.set_tiv_korvella_rpc_qm51_ip4address_enabled(true); })
        << ClientAction([=](Client &c) { return c.set_qm51_ip4address(address, netmask); })
        << QByteArray("qm51_ip4address_changed") << QVariantList{value(address), value(netmask)};
    // 65535 is the top of the unsigned 16-bit range and would turn into -1 if it passed through a
    // signed 16-bit type. The expected numbers are wrapped as `ushort` because plain literals
    // would make int variants.
    QTest::newRow("short numbers")
        << ServerAction([](Server &s) { s.set_tiv_korvella_rpc_qm_version_enabled(true); })
        << ClientAction([](Client &c) { return c.set_qm_version("qm51", 1, 2, 65535); })
        << QByteArray("qm_version_changed")
        << QVariantList{QStringLiteral("qm51"), value(ushort(1)), value(ushort(2)), value(ushort(65535))};
    QTest::newRow("index and state")
        << ServerAction([](Server &s) { s.set_tiv_korvella_rpc_set_relay_enabled(true); })
        << ClientAction([](Client &c) { return c.set_set_relay(3, true); })
        << QByteArray("set_relay_changed") << QVariantList{3u, true};
    QTest::newRow("image") << ServerAction([](Server &s) { s.set_tiv_korvella_rpc_image0_enabled(true); })
                           << ClientAction([](Client &c) { return c.set_image0("px", 2, 1, 6, "rgb"); })
                           << QByteArray("image0_changed")
                           << QVariantList{QByteArray("px"), 2u, 1u, 6u, QStringLiteral("rgb")};
    QTest::newRow("JSON with data")
        << ServerAction([](Server &s) { s.set_tiv_korvella_rpc_upload_program_enabled(true); })
        << ClientAction([](Client &c) { return c.set_upload_program("{\"name\":\"p\"}", "bytes"); })
        << QByteArray("upload_program_changed") << QVariantList{QByteArray("{\"name\":\"p\"}"), QByteArray("bytes")};
    QTest::newRow("text") << ServerAction([](Server &s) { s.set_tiv_korvella_rpc_set_motor0_mode_enabled(true); })
                          << ClientAction([](Client &c) { return c.set_set_motor0_mode("position"); })
                          << QByteArray("set_motor0_mode_changed") << QVariantList{QStringLiteral("position")};
    // A negative number shows that the sign survives the transfer.
    QTest::newRow("int") << ServerAction([](Server &s) { s.set_tiv_korvella_rpc_gripper_state_enabled(true); })
                         << ClientAction([](Client &c) { return c.set_gripper_state(-3); })
                         << QByteArray("gripper_state_changed") << QVariantList{-3};
    QTest::newRow("bool vector")
        << ServerAction([](Server &s) { s.set_tiv_korvella_rpc_set_digital_output_array_enabled(true); })
        << ClientAction([](Client &c) { return c.set_set_digital_output_array({false, true}); })
        << QByteArray("set_digital_output_array_changed") << QVariantList{value(QVector<bool>{false, true})};
    QTest::newRow("float vector")
        << ServerAction([](Server &s) { s.set_tiv_korvella_rpc_analog_input_enabled(true); })
        << ClientAction([](Client &c) { return c.set_analog_input({0.5f, 3.3f}); })
        << QByteArray("analog_input_changed") << QVariantList{value(QVector<float>{0.5f, 3.3f})};
    // Two different elements reveal a swapped order as well as lost fields: (1, -1.5) has to come
    // before (4, -6.0).
    QTest::newRow("servo vector")
        << ServerAction([](Server &s) { s.set_tiv_korvella_rpc_grappler_set_positions_enabled(true); })
        << ClientAction([](Client &c) { return c.set_grappler_set_positions({servo(1), servo(4)}); })
        << QByteArray("grappler_set_positions_changed")
        << QVariantList{value(QVector<GrapplerServoInfo>{servo(1), servo(4)})};
    // Without a payload the arrival itself is the result: the signal must be counted once, with an
    // empty argument list.
    QTest::newRow("no data") << ServerAction([](Server &s) { s.set_tiv_korvella_rpc_display_clear_enabled(true); })
                             << ClientAction([](Client &c) { return c.set_display_clear(); })
                             << QByteArray("display_clear_changed") << QVariantList{};
}

void tst_ServerReception::clientPublicationRaisesSignal()
{
    QFETCH(ServerAction, enable);
    QFETCH(ClientAction, publish);
    QFETCH(QByteArray, serverSignal);
    QFETCH(QVariantList, expected);

    ServerSpy received(*m_host, serverSignal);
    // The signal is looked up by a name from the row, so a misspelt name fails here at once
    // instead of as a timeout further down.
    QVERIFY(received.isValid());
    // The switch must be on before the client publishes, since a value that arrives while it is
    // off raises no signal.
    m_host->call(enable);
    QVERIFY(publish(*m_client));

    // Publishing returns before the server has handled the frame. The macro keeps the event loop
    // running and checks again until the count is 1 or its timeout ends.
    QTRY_COMPARE(received.count(), 1);
    // The qualifier is needed: the variable's name already hides the function of the same name
    // inside its own initialiser. An empty result means that the arguments match; otherwise the
    // text becomes the failure message.
    const QString difference = servertest::difference(received.calls().first(), expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void tst_ServerReception::publisherIsAppendedWhereAsked()
{
    // For these two topics the signal has one argument more than the payload, the publisher's
    // ClientInfo, placed last. One topic has a single number and the other three, so the position
    // is checked behind payloads of different length.
    ServerSpy setpoint(*m_host, "motor0_setpoint_changed");
    ServerSpy setpoints(*m_host, "motor_setpoints_changed");
    m_host->call([](Server &s) {
        s.set_tiv_korvella_rpc_motor0_setpoint_enabled(true);
        s.set_tiv_korvella_rpc_motor_setpoints_enabled(true);
    });

    QVERIFY(m_client->set_motor0_setpoint(2.5f));
    QVERIFY(m_client->set_motor_setpoints(1, 2, 3));
    QTRY_COMPARE(setpoint.count(), 1);
    QTRY_COMPARE(setpoints.count(), 1);
    QCOMPARE(difference(setpoint.calls().first(), {2.5f, value(infoOf(*m_client))}), QString());
    QCOMPARE(difference(setpoints.calls().first(), {1.0f, 2.0f, 3.0f, value(infoOf(*m_client))}), QString());

    // The server's own publication reaches its listener with the server's identity.
    QVERIFY(m_host->call([](Server &s) { return s.set_motor0_setpoint(-1.0f); }));
    // The spy keeps the client's earlier call, so the server's own value is the second one and is
    // read with `last()`.
    QTRY_COMPARE(setpoint.count(), 2);
    QCOMPARE(difference(setpoint.calls().last(), {-1.0f, value(serverInfo())}), QString());
}

void tst_ServerReception::switchedOffTopicsRaiseNothing()
{
    ServerSpy omnidrive(*m_host, "omnidrive_changed");
    // Both the topic and its subscriber-set twin must start switched off, or the silence checked
    // below would prove nothing.
    QVERIFY(!m_host->call([](Server &s) { return s.is_tiv_korvella_rpc_omnidrive_enabled(); }));
    QVERIFY(!m_host->call([](Server &s) { return s.is_tiv_korvella_rpc_omnidrive_info_enabled(); }));

    // The server offers a client's value to its own listener after forwarding it to the subscribers, but
    // before it reads that client's next frame: once a marker published behind the value is heard, a wrongly
    // raised signal would have been raised. (A subscriber's copy arrives too early to show that.)
    ServerSpy markers(*m_host, "gripper_state_changed");
    m_host->call([](Server &s) { s.set_tiv_korvella_rpc_gripper_state_enabled(true); });

    QVERIFY(m_client->set_omnidrive(1, 1, 1));
    QVERIFY(m_client->set_gripper_state(1));
    QTRY_COMPARE(markers.count(), 1);
    QCOMPARE(omnidrive.count(), 0);

    // Repeats the check after a switch on and off again, which must leave the topic as silent as
    // one never enabled. The marker count runs on from the first round, hence 2.
    m_host->call([](Server &s) { s.set_tiv_korvella_rpc_omnidrive_enabled(true); });
    QVERIFY(m_host->call([](Server &s) { return s.is_tiv_korvella_rpc_omnidrive_enabled(); }));
    m_host->call([](Server &s) { s.set_tiv_korvella_rpc_omnidrive_enabled(false); });
    QVERIFY(!m_host->call([](Server &s) { return s.is_tiv_korvella_rpc_omnidrive_enabled(); }));
    QVERIFY(m_client->set_omnidrive(2, 2, 2));
    QVERIFY(m_client->set_gripper_state(2));
    QTRY_COMPARE(markers.count(), 2);
    QCOMPARE(omnidrive.count(), 0);
}

void tst_ServerReception::permanentValueArrivesOnEverySwitchOn()
{
    ServerSpy pose(*m_host, "pose_changed");
    // This spy must exist before the client subscribes, because the stored value is delivered as a
    // result of that subscription.
    QSignalSpy stored(m_client.get(), &Client::pose_changed);
    QVERIFY(m_client->set_pose(1, 2, 3, 0, 0, 0, 5));
    // The client's own subscription receives the stored value once it is there.
    m_client->set_tiv_korvella_rpc_pose_enabled(true);
    // Waiting here makes sure that the server holds the pose before its own listener is switched
    // on. Otherwise the first signal might come from the publication itself and not from the
    // switch.
    QVERIFY(stored.wait());

    m_host->call([](Server &s) { s.set_tiv_korvella_rpc_pose_enabled(true); });
    QTRY_COMPARE(pose.count(), 1);
    // Switches on a topic that is already on, with no switch off in between, and still expects the
    // stored value again. The client publishes only once, so the second call can only stem from
    // this switch.
    m_host->call([](Server &s) { s.set_tiv_korvella_rpc_pose_enabled(true); });
    QTRY_COMPARE(pose.count(), 2);
    QCOMPARE(difference(pose.calls().last(), {1.0, 2.0, 3.0, 0.0, 0.0, 0.0, 5u}), QString());
}

void tst_ServerReception::switchingOffANeverEnabledTopicPublishesItsSet()
{
    ServerSpy sets(*m_host, "pose_info_changed");
    ServerSpy unregistered(*m_host, "unregisteredTopicListener");
    // The twin is switched on first so that the set published by the next step has a listener.
    m_host->call([](Server &s) { s.set_tiv_korvella_rpc_pose_info_enabled(true); });
    QVERIFY(m_host->call([](Server &s) { return s.is_tiv_korvella_rpc_pose_info_enabled(); }));

    // `pose` was never on, yet switching it off must publish its subscriber set once, and that set
    // is empty.
    m_host->call([](Server &s) { s.set_tiv_korvella_rpc_pose_enabled(false); });
    QTRY_COMPARE(sets.count(), 1);
    QCOMPARE(difference(sets.calls().first(), {value(ClientInfoSet())}), QString());

    // Give a wrongly raised unregistration the time to arrive: the twin switch goes through the same queue.
    m_host->call([](Server &s) { s.set_tiv_korvella_rpc_pose_info_enabled(false); });
    // Switching the twin off does raise an unregistration, and it is queued behind the one that
    // must not come. Had `pose` raised its own, that call would be first in the list and the name
    // check would fail. The wire name of a twin has two underscores before `info`.
    QTRY_COMPARE(unregistered.count(), 1);
    QCOMPARE(unregistered.calls().first().first().toString(), QStringLiteral("tiv_korvella_rpc_pose__info"));
}

void tst_ServerReception::motorReadingsTwinCarriesItsNumber()
{
    ServerSpy sets(*m_host, "motor_readings_info_changed");
    // The twin goes on before the topic, so the set that now contains the server is heard. The
    // reverse order could let the registration pass before anyone listens.
    m_host->call([](Server &s) {
        s.set_tiv_korvella_rpc_motor_readings_info_enabled(true);
        s.set_tiv_korvella_rpc_motor_readings_enabled(true);
    });
    QTRY_COMPARE(sets.count(), 1);
    // This twin's signal puts a number, 2, in front of the set. It must stay 2 when the set
    // becomes empty after the switch off below.
    QCOMPARE(difference(sets.calls().first(), {2u, value(ClientInfoSet{serverInfo()})}), QString());

    m_host->call([](Server &s) { s.set_tiv_korvella_rpc_motor_readings_enabled(false); });
    QTRY_COMPARE(sets.count(), 2);
    QCOMPARE(difference(sets.calls().last(), {2u, value(ClientInfoSet())}), QString());
}

void tst_ServerReception::logLevelFollowsOnlyThisApplication_data()
{
    QTest::addColumn<QString>("publisher");
    QTest::addColumn<bool>("ours");

    QTest::newRow("this application") << applicationName << true;
    // Expects no match for a name that is told apart by its case, so names must not be compared
    // case-insensitively.
    QTest::newRow("other case") << "Robotd" << false;
    QTest::newRow("another program") << "navigator" << false;
}

void tst_ServerReception::logLevelFollowsOnlyThisApplication()
{
    QFETCH(QString, publisher);
    QFETCH(bool, ours);
    ServerSpy requests(*m_host, "set_log_level_changed");
    ServerSpy levels(*m_host, "logLevelChanged");
    m_host->call([](Server &s) { s.set_tiv_korvella_rpc_set_log_level_enabled(true); });

    QVERIFY(m_client->set_set_log_level(publisher, 3));
    // The marker comes from a publisher that is not this application. It raises the general
    // request signal but no level, so once two requests are counted, the handling of the first one
    // can be judged.
    QVERIFY(m_client->set_set_log_level(QStringLiteral("marker"), 0));
    QTRY_COMPARE(requests.count(), 2);
    QCOMPARE(difference(requests.calls().first(), {publisher, 3}), QString());
    // The request signal follows every publisher used here, while the level signal is filtered.
    // For this application the list holds one call with 3; for the others it must be empty.
    QCOMPARE(levels.calls(), ours ? QList<QVariantList>{{3}} : QList<QVariantList>());
}

void tst_ServerReception::payloadOfAnotherTypeArrivesAsDefaults()
{
    ServerSpy omnidrive(*m_host, "omnidrive_changed");
    m_host->call([](Server &s) { s.set_tiv_korvella_rpc_omnidrive_enabled(true); });

    // `publishTopic` takes a topic name and any serialisable object, which lets a bool travel
    // under a topic whose payload is three floats. The typed setter would not allow that.
    m_client->publishTopic(QStringLiteral("tiv_korvella_rpc_omnidrive"),
                           QSharedPointer<tiv::rpc::serialization::Primitive<bool>>::create(true));
    QTRY_COMPARE(omnidrive.count(), 1);
    // The mismatch must neither suppress the signal nor pass the bool on: the listener gets three
    // zeros.
    QCOMPARE(difference(omnidrive.calls().first(), {0.0f, 0.0f, 0.0f}), QString());
}

void tst_ServerReception::sharedMemoryTopicsCannotBeSwitchedBeforeInit()
{
    // A host of its own is needed because this test has to act between construction and `init()`,
    // a moment that the fixture's host has already passed.
    PeerServer host(PeerServer::SetUp(), PeerServer::Topics::ConstructorOnly);
    // Joins both switches with "or", so a negated result proves that both are off.
    const auto isOn = [&] {
        return host.call([](Server &s) {
            return s.is_tiv_korvella_rpc_kinect0_depth_info_enabled() || s.is_tiv_korvella_rpc_image0_enabled();
        });
    };
    host.call([](Server &s) {
        s.set_tiv_korvella_rpc_kinect0_depth_info_enabled(true);
        s.set_tiv_korvella_rpc_image0_enabled(true);
    });
    QVERIFY(!isOn());
    host.call([](Server &s) { s.init(); });
    // `init()` must not make up for the earlier requests: they are dropped, not postponed.
    QVERIFY(!isOn());
}

// Runs the tests with a QCoreApplication, so no display is needed. As the Q_OBJECT class is
// declared in a .cpp file, its meta-object code has to be included after it.
QTEST_GUILESS_MAIN(tst_ServerReception)
#include "tst_serverreception.moc"
