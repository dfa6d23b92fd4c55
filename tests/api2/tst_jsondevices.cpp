#include "api2test_support.h"

#include "tiv_korvella_api2_CustomVis.h"
#include "tiv_korvella_api2_SmartCdl.h"
#include "tiv_korvella_api2_SmartLog.h"
#include "tiv_korvella_api2_SmartNavigationPlanner.h"
#include "tiv_korvella_api2_SmartPersonTracker.h"
#include "tivtest_robotpeer.h"

#include <QtTest>

#include <functional>
#include <memory>

using namespace api2test;

namespace {

const QString clientName = QStringLiteral("json");

QString document(const char* name, const char* json, unsigned int jsonSize, const char* data, unsigned int dataSize)
{
    // A null pointer would show as "null"; an empty part must still come with a valid pointer.
    return QStringLiteral("%1 %2 %3 %4")
        .arg(QLatin1String(name))
        .arg(json ? QString::fromLatin1(json, static_cast<int>(jsonSize)) : QStringLiteral("null"))
        .arg(data ? QString::fromLatin1(data, static_cast<int>(dataSize)) : QStringLiteral("null"))
        .arg(dataSize);
}

class Documents
{
public:
    virtual ~Documents() = default;
    QStringList events;
};

#define TIVTEST_DOCUMENT_CALLBACK(callback)                                                                           \
    void callback(const char* json, unsigned int jsonSize, const char* data, unsigned int dataSize) override          \
    {                                                                                                                 \
        events << document(#callback, json, jsonSize, data, dataSize);                                               \
    }

class CdlDocuments : public SmartCdl, public Documents
{
    TIVTEST_DOCUMENT_CALLBACK(smartCdlEvent)
};
class CustomVisDocuments : public CustomVis, public Documents
{
    TIVTEST_DOCUMENT_CALLBACK(customVisEvent)
};
class PersonDocuments : public SmartPersonTracker, public Documents
{
    TIVTEST_DOCUMENT_CALLBACK(smartPersonTrackerEvent)
};
class LogDocuments : public SmartLog, public Documents
{
    TIVTEST_DOCUMENT_CALLBACK(smartLogEvent)
};
class PlannerDocuments : public SmartNavigationPlanner, public Documents
{
    TIVTEST_DOCUMENT_CALLBACK(smartNavigationPlannerEvent)
    TIVTEST_DOCUMENT_CALLBACK(smartNavigationPlanner_responseEvent)
    TIVTEST_DOCUMENT_CALLBACK(smartNavigationCostMapEvent)
};

#undef TIVTEST_DOCUMENT_CALLBACK

/// Journals the documents the worker stores, without pumping.
class PlannerWitness : public SmartNavigationPlannerReader
{
public:
    explicit PlannerWitness(Journal& journal)
        : m_journal(journal)
    {
    }
    void process_smartNavigationPlanner_event() override {}
    void set_smartNavigationPlanner(const QByteArray& json, const QByteArray&) override { m_journal.add(json); }
    void process_smartNavigationPlanner_response_event() override {}
    void set_smartNavigationPlanner_response(const QByteArray& json, const QByteArray&) override
    {
        m_journal.add(json);
    }
    void process_smartNavigationCostMap_event() override {}
    void set_smartNavigationCostMap(const QByteArray& json, const QByteArray&) override { m_journal.add(json); }

private:
    Journal& m_journal;
};

using Make = std::function<Documents*()>;

template<typename D>
Make make()
{
    return [] { return new D; };
}

QString numbered(int topic)
{
    return QStringLiteral("tiv_korvella_rpc_json_message_with_data_topic_%1").arg(topic);
}

} // namespace

Q_DECLARE_METATYPE(Make)

class TestJsonDevices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void documentsArriveOnTheirNumbers_data();
    void documentsArriveOnTheirNumbers();
    void thePlannerKeepsItsThreeTopicsApart();
    void theLastPlannerSwitchesItsTopicsOffAndTheLogStaysOn();
    void cleanupTestCase();

private:
    QStringList pumpUntil(Documents& documents, int count);

    std::unique_ptr<tivtest::RobotPeer> m_peer;
    std::unique_ptr<RecordingCom> m_com;
};

void TestJsonDevices::initTestCase()
{
    m_peer = std::make_unique<tivtest::RobotPeer>();
    m_com = std::make_unique<RecordingCom>(clientName.toLatin1().constData());
    QCOMPARE(m_com->id(), ComId(1));
    m_com->setAddress(m_peer->address().toLatin1().constData());
    QVERIFY(m_com->connectToServer(true));
}

QStringList TestJsonDevices::pumpUntil(Documents& documents, int count)
{
    (void)QTest::qWaitFor([&] {
        m_com->processEvents();
        return documents.events.size() >= count;
    });
    return documents.events;
}

void TestJsonDevices::documentsArriveOnTheirNumbers_data()
{
    QTest::addColumn<Make>("make");
    QTest::addColumn<int>("topic");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("event");
    QTest::newRow("SmartCdl on 1") << make<CdlDocuments>() << 1 << QByteArray("corridor")
                                   << "smartCdlEvent {\"n\":1} corridor 8";
    QTest::newRow("SmartPersonTracker on 2") << make<PersonDocuments>() << 2 << QByteArray("p")
                                             << "smartPersonTrackerEvent {\"n\":2} p 1";
    QTest::newRow("SmartLog on 4") << make<LogDocuments>() << 4 << QByteArray("zip")
                                   << "smartLogEvent {\"n\":4} zip 3";
    QTest::newRow("CustomVis on 34") << make<CustomVisDocuments>() << 34 << QByteArray("v")
                                     << "customVisEvent {\"n\":34} v 1";
    QTest::newRow("an empty data part") << make<CdlDocuments>() << 1 << QByteArray() << "smartCdlEvent {\"n\":1}  0";
    QTest::newRow("planner plan on 32") << make<PlannerDocuments>() << 32 << QByteArray("plan")
                                        << "smartNavigationPlannerEvent {\"n\":32} plan 4";
    QTest::newRow("planner response on 0") << make<PlannerDocuments>() << 0 << QByteArray("r")
                                           << "smartNavigationPlanner_responseEvent {\"n\":0} r 1";
    QTest::newRow("planner cost map on 36") << make<PlannerDocuments>() << 36 << QByteArray("map")
                                            << "smartNavigationCostMapEvent {\"n\":36} map 3";
}

void TestJsonDevices::documentsArriveOnTheirNumbers()
{
    QFETCH(Make, make);
    QFETCH(int, topic);
    QFETCH(QByteArray, data);
    QFETCH(QString, event);
    TopicWatch watch(m_peer->peerServer(), clientName);
    std::unique_ptr<Documents> documents(make());
    QVERIFY(watch.waitFor("+" + numbered(topic)));

    QVERIFY(m_peer->publishJsonWithData(topic, "{\"n\":" + QByteArray::number(topic) + "}", data));
    // A kept topic (32 to 47) may bring back an earlier case's document first.
    (void)QTest::qWaitFor([&] {
        m_com->processEvents();
        return documents->events.contains(event);
    });
    QCOMPARE(documents->events.last(), event);
}

void TestJsonDevices::thePlannerKeepsItsThreeTopicsApart()
{
    TopicWatch watch(m_peer->peerServer(), clientName);
    PlannerDocuments planner;
    Journal journal;
    PlannerWitness witness(journal);
    WorkerThread* const worker = WorkerThread::instance(m_com->id());
    worker->addSmartNavigationPlannerReader(&witness);
    QVERIFY(watch.waitFor("+" + numbered(36)));
    m_com->processEvents();
    planner.events.clear();

    QVERIFY(m_peer->publishJsonWithData(36, "old", "o"));
    QVERIFY(m_peer->publishJsonWithData(0, "response", "r"));
    QVERIFY(m_peer->publishJsonWithData(32, "plan", "p"));
    QVERIFY(m_peer->publishJsonWithData(36, "new", "n"));
    QTRY_VERIFY(journal.entries().contains("new") && journal.entries().contains("plan")
                && journal.entries().contains("response"));
    m_com->processEvents();
    worker->removeSmartNavigationPlannerReader(&witness);

    // One pump: each topic once with its own document, the latest cost map, in the order plan, response, cost map.
    QCOMPARE(planner.events, (QStringList{"smartNavigationPlannerEvent plan p 1",
                                          "smartNavigationPlanner_responseEvent response r 1",
                                          "smartNavigationCostMapEvent new n 1"}));
}

void TestJsonDevices::theLastPlannerSwitchesItsTopicsOffAndTheLogStaysOn()
{
    TopicWatch watch(m_peer->peerServer(), clientName);
    LogDocuments log;
    auto planner = std::make_unique<PlannerDocuments>();
    QVERIFY(watch.waitFor("+" + numbered(36)));
    QVERIFY(watch.waitFor("+" + numbered(4)));

    planner.reset();
    QVERIFY(watch.waitFor("-" + numbered(36)));
    QVERIFY(watch.waitFor("-" + numbered(32)));
    QVERIFY(watch.waitFor("-" + numbered(0)));
    QVERIFY(!watch.changes().contains("-" + numbered(4)));
    QVERIFY(m_peer->publishJsonWithData(4, "still", "on"));
    QCOMPARE(pumpUntil(log, 1).last(), QStringLiteral("smartLogEvent still on 2"));
}

void TestJsonDevices::cleanupTestCase()
{
    m_com.reset();
    m_peer.reset();
}

QTEST_GUILESS_MAIN(TestJsonDevices)
#include "tst_jsondevices.moc"
