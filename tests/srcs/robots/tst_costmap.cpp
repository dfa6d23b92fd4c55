// A robot's cost-map stream from the robot peer: image parts decoded off the main thread, merged once every
// part of the event is in, published once; parts outside the payload and oversized images refused, and a message
// bounded in its number of parts and in the pixels it decodes.

#include "apptest_images.h"
#include "apptest_support.h"

#include "DecodingGate.h"
#include "KorvellaSmartNavigationPlanner.h"
#include "PeerImageReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

namespace {

QImage costImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(qRgba(200, 0, 0, 255));
    return image;
}

// A one-bit mask whose set pixels make the cost map transparent.
QImage mask(int width, int height, const QList<QPoint>& set)
{
    QImage image(width, height, QImage::Format_Mono);
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    image.fill(0);
    for (const QPoint& point : set)
        image.setPixel(point, 1);
    return image;
}

/// Builds one cost-map message: parts appended to the payload, described in "INFO".
struct CostMapMessage
{
    QJsonArray info;
    QByteArray payload;

    void add(const QString& type, const QByteArray& bytes, bool eof = false)
    {
        info.append(QJsonObject{{"type", type}, {"dataOffset", payload.size()}, {"dataSize", bytes.size()}, {"EOF", eof}});
        payload.append(bytes);
    }
    QByteArray header() const
    {
        return QJsonDocument(QJsonObject{{"resolution", 0.05}, {"offsetx", -1.5}, {"offsety", 2.5}, {"INFO", info}})
            .toJson(QJsonDocument::Compact);
    }
};

} // namespace

class tst_CostMap : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void maskedImagePublishedOnceAllPartsAreIn();
    void partsOutsideThePayloadAreSkipped_data();
    void partsOutsideThePayloadAreSkipped();
    void oversizedPartDoesNotDecode();
    void partsBeyondTheBoundAreSkipped();
    void partsBeyondThePixelBudgetAreSkipped();
    void emptyPayloadChangesNothing();
    void olderEventNeverOvertakesANewerOne();
    void maskAfterTheEndOfMapPartIsMerged();
    void eventsWhileOneDecodesLeaveOnlyTheNewestWaiting();

private:
    std::unique_ptr<tivtest::RobotPeer> m_peer;
    std::unique_ptr<apptest::Subscriptions> m_subscriptions;
    std::unique_ptr<apptest::RobotSide> m_app;
    Robot* m_robot = nullptr;
};

void tst_CostMap::init()
{
    m_peer.reset(new tivtest::RobotPeer);
    m_subscriptions.reset(new apptest::Subscriptions(*m_peer));
    m_app.reset(new apptest::RobotSide);
    m_robot = m_app->addConnectedRobot(5, m_peer->address());
    QTRY_VERIFY(m_subscriptions->has(apptest::jsonTopic(36)));
}

void tst_CostMap::cleanup()
{
    DecodingGate::instance().open();
    m_app.reset();
    m_subscriptions.reset();
    m_peer.reset();
}

void tst_CostMap::maskedImagePublishedOnceAllPartsAreIn()
{
    QSignalSpy costMapChanged(m_robot, &Robot::costMapChanged);
    CostMapMessage message;
    // The mask comes first and carries EOF: it must still be applied to this event's cost image.
    message.add("alphaMask", apptest::png(mask(16, 2, {QPoint(0, 0), QPoint(15, 0), QPoint(3, 1)})), true);
    message.add("costMap", apptest::png(costImage(16, 2)));
    QVERIFY(m_peer->publishJsonWithData(36, message.header(), message.payload));

    QTRY_COMPARE(costMapChanged.count(), 1);
    QCOMPARE(costMapChanged.first().at(0).toDouble(), -1.5);
    QCOMPARE(costMapChanged.first().at(1).toDouble(), 2.5);
    QCOMPARE(costMapChanged.first().at(2).toDouble(), 0.05);
    const QImage image = m_app->robots.costMap(5);
    QCOMPARE(image.size(), QSize(16, 2));
    QCOMPARE(image.format(), QImage::Format_ARGB32);
    QCOMPARE(image.pixel(0, 0), 0u);
    QCOMPARE(image.pixel(15, 0), 0u);
    QCOMPARE(image.pixel(3, 1), 0u);
    QCOMPARE(image.pixel(1, 0), qRgba(200, 0, 0, 255));
    QCOMPARE(image.pixel(0, 1), qRgba(200, 0, 0, 255));
}

void tst_CostMap::partsOutsideThePayloadAreSkipped_data()
{
    QTest::addColumn<double>("offset");
    QTest::addColumn<double>("size");
    QTest::newRow("one byte past the end") << 0.0 << -1.0; // size filled in as payload + 1
    QTest::newRow("negative offset") << -4.0 << 10.0;
    QTest::newRow("negative size") << 0.0 << -10.0;
    QTest::newRow("offset beyond 32 bits") << 4294967296.0 << 10.0;
    QTest::newRow("sum wraps in 32 bits") << 16.0 << 4294967290.0;
    QTest::newRow("huge") << 1e300 << 1e300;
}

void tst_CostMap::partsOutsideThePayloadAreSkipped()
{
    QFETCH(double, offset);
    QFETCH(double, size);
    QSignalSpy costMapChanged(m_robot, &Robot::costMapChanged);
    CostMapMessage message;
    message.add("costMap", apptest::png(costImage(8, 8)), true);
    if (size == -1.0)
        size = message.payload.size() + 1;
    // A mask that would clear everything, if it were sliced from outside the payload.
    message.info.append(QJsonObject{{"type", "alphaMask"}, {"dataOffset", offset}, {"dataSize", size}});
    QVERIFY(m_peer->publishJsonWithData(36, message.header(), message.payload));

    QTRY_COMPARE(costMapChanged.count(), 1);
    const QImage image = m_app->robots.costMap(5);
    QCOMPARE(image.size(), QSize(8, 8));
    QCOMPARE(image.pixel(0, 0), qRgba(200, 0, 0, 255));
}

void tst_CostMap::oversizedPartDoesNotDecode()
{
    QSignalSpy costMapChanged(m_robot, &Robot::costMapChanged);
    CostMapMessage message;
    message.add("costMap", apptest::png(costImage(4097, 1)), true);
    QVERIFY(m_peer->publishJsonWithData(36, message.header(), message.payload));
    QTRY_COMPARE(costMapChanged.count(), 1);
    QVERIFY(m_app->robots.costMap(5).isNull());
}

void tst_CostMap::partsBeyondTheBoundAreSkipped()
{
    QSignalSpy costMapChanged(m_robot, &Robot::costMapChanged);
    CostMapMessage message;
    message.add("costMap", apptest::png(costImage(8, 8)), true);
    // A thousand entries that all point at the whole payload, then a mask that would clear a pixel.
    for (int i = 0; i < 1000; ++i)
        message.info.append(QJsonObject{{"type", "other"}, {"dataOffset", 0}, {"dataSize", message.payload.size()}});
    message.add("alphaMask", apptest::png(mask(8, 8, {QPoint(0, 0)})));
    QVERIFY(message.info.size() > KorvellaSmartNavigationPlanner::maxParts);
    QVERIFY(m_peer->publishJsonWithData(36, message.header(), message.payload));

    QTRY_COMPARE(costMapChanged.count(), 1);
    const QImage image = m_app->robots.costMap(5);
    QCOMPARE(image.size(), QSize(8, 8));
    QCOMPARE(image.pixel(0, 0), qRgba(200, 0, 0, 255));
}

void tst_CostMap::partsBeyondThePixelBudgetAreSkipped()
{
    const int side = PeerImageReader::maxImageSide;
    QSignalSpy costMapChanged(m_robot, &Robot::costMapChanged);
    CostMapMessage message;
    // A cost image and one mask of the largest size fill the budget; a second mask is beyond it.
    message.add("costMap", apptest::png(costImage(side, side)), true);
    message.add("alphaMask", apptest::png(mask(side, side, {QPoint(1, 0)})));
    message.add("alphaMask", apptest::png(mask(side, side, {QPoint(0, 0)})));
    QVERIFY(m_peer->publishJsonWithData(36, message.header(), message.payload));

    QTRY_COMPARE(costMapChanged.count(), 1);
    const QImage image = m_app->robots.costMap(5);
    QCOMPARE(image.size(), QSize(side, side));
    QCOMPARE(image.pixel(1, 0), 0u);
    QCOMPARE(image.pixel(0, 0), qRgba(200, 0, 0, 255));
}

void tst_CostMap::emptyPayloadChangesNothing()
{
    QSignalSpy costMapChanged(m_robot, &Robot::costMapChanged);
    CostMapMessage first;
    first.add("costMap", apptest::png(costImage(4, 4)), true);
    QVERIFY(m_peer->publishJsonWithData(36, first.header(), QByteArray()));
    // A plan through the same pump shows that the cost-map message was handled.
    QSignalSpy planChanged(m_robot, &Robot::navigationPlanChanged);
    QVERIFY(m_peer->publishJsonWithData(32, R"({"DATA":[]})"));
    QTRY_COMPARE(planChanged.count(), 1);
    QCOMPARE(costMapChanged.count(), 0);

    QVERIFY(m_peer->publishJsonWithData(36, first.header(), first.payload));
    QTRY_COMPARE(costMapChanged.count(), 1);
    QCOMPARE(m_app->robots.costMap(5).size(), QSize(4, 4));
}

void tst_CostMap::olderEventNeverOvertakesANewerOne()
{
    apptest::MessageLog log;
    QList<QSize> published;
    connect(m_robot, &Robot::costMapChanged, this, [&] { published.append(m_app->robots.costMap(5).size()); });
    // The older event's image takes long to decode; the newer one's is tiny.
    CostMapMessage older;
    QImage noise(4000, 4000, QImage::Format_ARGB32);
    for (int y = 0; y < noise.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x)
            line[x] = qRgba((x * 7) ^ y, x ^ (y * 3), x + y, 255);
    }
    older.add("costMap", apptest::png(noise), true);
    CostMapMessage newer;
    newer.add("costMap", apptest::png(costImage(2, 2)), true);

    QVERIFY(m_peer->publishJsonWithData(36, older.header(), older.payload));
    QTRY_COMPARE(log.count(QStringLiteral("KorvellaSmartNavigationPlanner::smartNavigationCostMapEvent")), 1);
    QVERIFY(m_peer->publishJsonWithData(36, newer.header(), newer.payload));
    QTRY_VERIFY(published.contains(QSize(2, 2)));
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // The older map may come first, if it was done before the newer event began, never after it.
    QCOMPARE(published.last(), QSize(2, 2));
    QVERIFY(published.size() <= 2);
}

void tst_CostMap::maskAfterTheEndOfMapPartIsMerged()
{
    QSignalSpy costMapChanged(m_robot, &Robot::costMapChanged);
    CostMapMessage message;
    // The cost image carries EOF and comes first; the mask after it still belongs to the published map.
    message.add("costMap", apptest::png(costImage(9, 3)), true);
    message.add("alphaMask", apptest::png(mask(9, 3, {QPoint(8, 0), QPoint(2, 2)})));
    QVERIFY(m_peer->publishJsonWithData(36, message.header(), message.payload));

    QTRY_COMPARE(costMapChanged.count(), 1);
    const QImage image = m_app->robots.costMap(5);
    QCOMPARE(image.size(), QSize(9, 3));
    QCOMPARE(image.pixel(8, 0), 0u);
    QCOMPARE(image.pixel(2, 2), 0u);
    QCOMPARE(image.pixel(7, 0), qRgba(200, 0, 0, 255));
}

void tst_CostMap::eventsWhileOneDecodesLeaveOnlyTheNewestWaiting()
{
    apptest::MessageLog log;
    QList<QSize> published;
    connect(m_robot, &Robot::costMapChanged, this, [&] { published.append(m_app->robots.costMap(5).size()); });
    const auto send = [&](int width) {
        CostMapMessage message;
        message.add("costMap", apptest::png(costImage(width, 1)), true);
        const int seen = log.count(QStringLiteral("KorvellaSmartNavigationPlanner::smartNavigationCostMapEvent"));
        return m_peer->publishJsonWithData(36, message.header(), message.payload)
               && QTest::qWaitFor([&] {
                      return log.count(QStringLiteral("KorvellaSmartNavigationPlanner::smartNavigationCostMapEvent"))
                             == seen + 1;
                  });
    };

    // The first event is held in its decoder; the second waits and is replaced by the third.
    DecodingGate::instance().close();
    QVERIFY(send(1));
    QTRY_COMPARE(DecodingGate::instance().waiting(), 1);
    QVERIFY(send(2));
    QVERIFY(send(3));
    QCOMPARE(DecodingGate::instance().waiting(), 1);
    DecodingGate::instance().open();

    QTRY_COMPARE(published.size(), 2);
    QCOMPARE(published, (QList<QSize>{QSize(1, 1), QSize(3, 1)}));
    // A later event shows that nothing of the second one was still on its way.
    QVERIFY(send(4));
    QTRY_COMPARE(published.size(), 3);
    QCOMPARE(published.last(), QSize(4, 1));
}

QTEST_MAIN(tst_CostMap)
#include "tst_costmap.moc"
