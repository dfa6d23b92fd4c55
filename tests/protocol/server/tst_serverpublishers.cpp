/*
 * Checks that the server's publisher methods turn their arguments into the right topic payload.
 * For each data row a protocol client subscribes to one topic, a stored function publishes on the
 * hosted server, and the arguments of the client's signal are compared with the expected values.
 * The two other tests use a bare Server without init() and look only at the false result and the
 * log lines. Host and client come from the fixture base class and are shared by all rows of the
 * first test.
 */
#include <QtTest>

#include "serverfixture.h"
#include "valuecompare.h"

#include <functional>
#include <memory>

using namespace servertest;
using tiv::korvella::rpc::GrapplerServoInfo;
using tiv::korvella::rpc::ProcessOutput;
using tiv::korvella::rpc::ProcessStatus;

using Publication = std::function<bool(Server &)>;
// Needed so that the function objects can be stored in a test data column and fetched again; the
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Publication)

namespace {

// Gives different contents for different numbers, so a swapped or repeated element shows: servo(2)
// has number1 2 and value1 0.5. Multiples of 0.25 are exact in binary, so floats compare equal.
GrapplerServoInfo servo(int n)
{
    GrapplerServoInfo info;
    info.flag = false;
    info.number1 = n;
    info.value1 = 0.25f * n;
    return info;
}

} // namespace

// The publisher slots: each builds its topic's payload from its arguments and a subscribed protocol client
// receives it; failures are logged and answered with false.
class tst_ServerPublishers : public QObject, private HostWithClient
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void subscriberReceivesPublication_data();
    void subscriberReceivesPublication();

    void undeclaredTopicFailsWithLogLine_data();
    void undeclaredTopicFailsWithLogLine();
    void dispatchersRefuseUnknownDevices_data();
    void dispatchersRefuseUnknownDevices();
};

void tst_ServerPublishers::initTestCase()
{
    registerSignalTypes();
    // Set before the host starts, because the log topic fills this name in by itself and a row
    // expects it.
    QCoreApplication::setApplicationName(applicationName);
    QVERIFY(startHost());
}

void tst_ServerPublishers::cleanupTestCase()
{
    stopHost();
}

void tst_ServerPublishers::subscriberReceivesPublication_data()
{
    QTest::addColumn<QString>("topic");
    QTest::addColumn<Publication>("publication");
    // The bare signal name without its parameter list; the method is looked up by it at run time.
    QTest::addColumn<QByteArray>("clientSignal");
    QTest::addColumn<QVariantList>("expected");

    // The server itself appears as publisher with the null address and port 0.
    const tiv::rpc::ClientInfo server = tiv::rpc::ClientInfo(QHostAddress(), 0);
    ProcessStatus status;
    status.number1 = 42;
    status.number5 = 7;
    ProcessOutput output;
    output.number1 = 42;
    output.number2 = 2;
    // The length is given because the text contains a zero byte: 3 + 1 + 2 = 6. Without it the
    // array would end after "err".
    output.data = QByteArray("err\0or", 6);
    const QVariantMap scanParameters{{"angle_min", -1.5}, {"frame", "laser2"}};

    QTest::newRow("bool") << "bumper" << Publication([](Server &s) { return s.set_bumper(true); })
                          << QByteArray("bumper_changed") << QVariantList{true};
    QTest::newRow("bool, own name") << "request_shutdown"
                                    << Publication([](Server &s) { return s.set_request_shutdown(true); })
                                    << QByteArray("request_shutdown_changed") << QVariantList{true};
    QTest::newRow("int") << "gripper_state" << Publication([](Server &s) { return s.set_gripper_state(-7); })
                         << QByteArray("gripper_state_changed") << QVariantList{-7};
    // The server's own publications carry its own identity as publisher.
    QTest::newRow("float") << "motor1_setpoint" << Publication([](Server &s) { return s.set_motor1_setpoint(2.5f); })
                           << QByteArray("motor1_setpoint_changed") << QVariantList{2.5f, value(server)};
    // The topic's own name begins with "set_", hence the doubled prefix of the method.
    QTest::newRow("text") << "set_motor3_mode"
                          << Publication([](Server &s) { return s.set_set_motor3_mode(QStringLiteral("velocity")); })
                          << QByteArray("set_motor3_mode_changed") << QVariantList{QStringLiteral("velocity")};
    QTest::newRow("bool vector") << "digital_input"
                                 << Publication([](Server &s) { return s.set_digital_input({true, false, true}); })
                                 << QByteArray("digital_input_changed")
                                 << QVariantList{value(QVector<bool>{true, false, true})};
    QTest::newRow("float vector") << "distance_sensors"
                                  << Publication([](Server &s) { return s.set_distance_sensors({0.5f, 9.0f}); })
                                  << QByteArray("distance_sensors_changed")
                                  << QVariantList{value(QVector<float>{0.5f, 9.0f})};
    QTest::newRow("servo vector") << "grappler_servos"
                                  << Publication([](Server &s) { return s.set_grappler_servos({servo(1), servo(2)}); })
                                  << QByteArray("grappler_servos_changed")
                                  << QVariantList{value(QVector<GrapplerServoInfo>{servo(1), servo(2)})};
    // The status is captured by value, since the function object is called long after this method
    // has returned.
    QTest::newRow("process status") << "process_status"
                                    << Publication([=](Server &s) { return s.set_process_status(status); })
                                    << QByteArray("process_status_changed") << QVariantList{value(status)};
    QTest::newRow("process output") << "process_output"
                                    << Publication([=](Server &s) { return s.set_process_output(output); })
                                    << QByteArray("process_output_changed") << QVariantList{value(output)};
    // The whole numbers arrive as double, the last one as unsigned; the literals in the expected
    // list are typed accordingly.
    QTest::newRow("structure") << "pose"
                               << Publication([](Server &s) { return s.set_pose(1, -2, 0.5, 0.1, 0.2, 0.3, 99); })
                               << QByteArray("pose_changed") << QVariantList{1.0, -2.0, 0.5, 0.1, 0.2, 0.3, 99u};
    // Only three of the seven fields are given; the rest arrive as zero.
    QTest::newRow("structure, some fields") << "odometry"
                                            << Publication([](Server &s) { return s.set_odometry(1, 2, 3); })
                                            << QByteArray("odometry_changed")
                                            << QVariantList{1.0, 2.0, 3.0, 0.0f, 0.0f, 0.0f, 0u};
    QTest::newRow("structure, fields by name") << "set_northstar_parameters"
                                               << Publication([](Server &s) {
                                                      return s.set_set_northstar_parameters(7, 1.5f);
                                                  })
                                               << QByteArray("set_northstar_parameters_changed")
                                               << QVariantList{7u, 1.5f};
    // The caller passes just text and level; the application name is put in front of them by the
    // server.
    QTest::newRow("structure, application name")
        << "log" << Publication([](Server &s) { return s.set_log(QStringLiteral("hello"), 2); })
        << QByteArray("log_changed") << QVariantList{QString(applicationName), QStringLiteral("hello"), 2};
    QTest::newRow("structure, text and flags")
        << "battery" << Publication([](Server &s) { return s.set_battery(24.5f, 1.5f, true, 2, "LiFe", true, 3); })
        << QByteArray("battery_changed") << QVariantList{24.5f, 1.5f, true, 2, QStringLiteral("LiFe"), true, 3};
    QTest::newRow("structure, vectors")
        << "motor_readings" << Publication([](Server &s) { return s.set_motor_readings({1.f}, {-2, 3}, {0.5f}, 0.02f); })
        << QByteArray("motor_readings_changed")
        << QVariantList{value(QVector<float>{1.f}), value(QVector<int>{-2, 3}), value(QVector<float>{0.5f}), 0.02f};
    // The first argument picks the topic: 2 leads to "scan2". It is not part of the payload.
    QTest::newRow("scan, by dispatcher")
        << "scan2"
        << Publication([=](Server &s) { return s.set_scan(2, {1.f, 2.f}, {100.f}, scanParameters); })
        << QByteArray("scan2_changed")
        << QVariantList{value(QVector<float>{1.f, 2.f}), value(QVector<float>{100.f}), scanParameters};
    QTest::newRow("image, by dispatcher")
        << "image1" << Publication([](Server &s) { return s.set_image(1, "jpeg", 640, 480, 1920, "jpg"); })
        << QByteArray("image1_changed") << QVariantList{QByteArray("jpeg"), 640u, 480u, 1920u, QStringLiteral("jpg")};
    // The number stands in the middle of this topic's name, so 3 leads to "kinect3_depth".
    QTest::newRow("depth, by dispatcher")
        << "kinect3_depth" << Publication([](Server &s) { return s.set_kinect_depth(3, "d", "o", 1, 2, 3, 4); })
        << QByteArray("kinect3_depth_changed") << QVariantList{QByteArray("d"), QByteArray("o"), 1u, 2u, 3u, 4u};
    // The numbered topics share one client signal, whose first argument, here 40, tells which
    // topic it was. The data begins with a zero byte and so needs its explicit length.
    QTest::newRow("numbered JSON with data")
        << "json_message_with_data_topic_40"
        << Publication([](Server &s) { return s.set_json_message_with_data(40, "{\"a\":1}", QByteArray("\0\1", 2)); })
        << QByteArray("json_message_with_data_changed")
        << QVariantList{40, QByteArray("{\"a\":1}"), QByteArray("\0\1", 2)};
    QTest::newRow("program upload")
        << "upload_program" << Publication([](Server &s) { return s.set_upload_program("{}", "program"); })
        << QByteArray("upload_program_changed") << QVariantList{QByteArray("{}"), QByteArray("program")};
}

void tst_ServerPublishers::subscriberReceivesPublication()
{
    QFETCH(QString, topic);
    QFETCH(Publication, publication);
    QFETCH(QByteArray, clientSignal);
    QFETCH(QVariantList, expected);

    // Signals differ from row to row, so the spy is built from a QMetaMethod; an unknown name
    // gives an invalid one and fails here.
    const QMetaMethod signal = signalNamed(*m_client, clientSignal);
    QVERIFY(signal.isValid());
    QSignalSpy received(m_client.get(), signal);
    // Created before the topic is enabled, so that the registration of the subscription cannot
    // slip past it.
    ServerSpy subscriptions(*m_host, "registeredTopicListener");
    QVERIFY(m_client->setTopicEnabled(topic, true));
    const QString wireName = "tiv_korvella_rpc_" + topic;
    // Publishing has to wait until the server knows the subscriber; otherwise the value could go
    // out before anybody listens. The server sees the topic under its full name with the prefix.
    QTRY_VERIFY(std::any_of(subscriptions.calls().cbegin(), subscriptions.calls().cend(),
                            [&](const QVariantList &call) { return call.first() == wireName; }));

    QVERIFY(m_host->call(publication));
    QVERIFY(received.wait());
    // An empty text means equal. The namespace must be written out, because the new variable hides
    // the function of the same name.
    const QString difference = servertest::difference(received.first(), expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void tst_ServerPublishers::undeclaredTopicFailsWithLogLine_data()
{
    QTest::addColumn<Publication>("publication");
    QTest::addColumn<QString>("line");

    // Before init() the shared-memory topics do not exist.
    QTest::newRow("generated publisher")
        << Publication([](Server &s) { return s.set_image0("x", 1, 1, 1, "raw"); })
        << "Error set_image0: No such topic. : tiv_korvella_rpc_image0";
    // The dispatcher passes 1 on to the publisher of scan1, whose name then appears in the line.
    QTest::newRow("through a dispatcher")
        << Publication([](Server &s) { return s.set_scan(1, {}, {}, {}); })
        << "Error set_scan1: No such topic. : tiv_korvella_rpc_scan1";
    // Topic 40 exists in the test above, 64 does not; the line names the number and the full
    // topic.
    QTest::newRow("numbered topic beyond the last")
        << Publication([](Server &s) { return s.set_json_message_with_data(64, "{}", {}); })
        << "Error set_json_message_with_data for topic 64: No such topic. : "
           "tiv_korvella_rpc_json_message_with_data_topic_64";
    // The number is simply appended to the name, minus sign included, and the lookup then fails in
    // the same way as for 64.
    QTest::newRow("negative numbered topic")
        << Publication([](Server &s) { return s.set_json_message_with_data(-1, "{}", {}); })
        << "Error set_json_message_with_data for topic -1: No such topic. : "
           "tiv_korvella_rpc_json_message_with_data_topic_-1";
}

void tst_ServerPublishers::undeclaredTopicFailsWithLogLine()
{
    QFETCH(Publication, publication);
    QFETCH(QString, line);
    // Neither init() nor a client is needed: the publisher fails on the missing topic alone.
    Server server;
    LogRecorder log(&server);

    QVERIFY(!publication(server));
    // The whole log is compared, so one failure must give exactly one line.
    QCOMPARE(log.lines(), QStringList{"1 " + line});
}

void tst_ServerPublishers::dispatchersRefuseUnknownDevices_data()
{
    QTest::addColumn<Publication>("publication");
    QTest::addColumn<QStringList>("lines");

    // Devices are numbered from 0 to 3, so 4 is the first number to be refused.
    QTest::newRow("camera") << Publication([](Server &s) { return s.set_image(4, "x", 1, 1, 1, "raw"); })
                            << QStringList{"1 camera number out of range"};
    QTest::newRow("laser") << Publication([](Server &s) { return s.set_scan(4, {}, {}, {}); })
                           << QStringList{"1 laserNumber out of range"};
    // Returns false like the others but logs nothing, hence the empty list.
    QTest::newRow("depth camera, silently")
        << Publication([](Server &s) { return s.set_kinect_depth(4, "d", "o", 1, 1, 1, 1); }) << QStringList();
}

void tst_ServerPublishers::dispatchersRefuseUnknownDevices()
{
    QFETCH(Publication, publication);
    QFETCH(QStringList, lines);
    // The shared-memory topics are not declared here either. That the log speaks of the range and
    // not of a missing topic shows that the number is checked first.
    Server server;
    LogRecorder log(&server);

    QVERIFY(!publication(server));
    QCOMPARE(log.lines(), lines);
}

QTEST_GUILESS_MAIN(tst_ServerPublishers)
#include "tst_serverpublishers.moc"
