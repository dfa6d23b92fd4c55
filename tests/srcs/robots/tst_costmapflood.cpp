// A robot that sends cost maps faster than they decode: the decoding work stays bounded to one event, and the
// transport, which serializes on the global thread pool, keeps sending the fleet's commands meanwhile.

#include "apptest_fleet.h"
#include "apptest_images.h"
#include "apptest_support.h"

#include "DecodingGate.h"
#include "ImageDecompressorTask.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

class tst_CostMapFlood : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void floodKeepsDecodingBoundedAndCommandsFlowing();

private:
    std::unique_ptr<apptest::FleetFixture> m_fleet;
};

void tst_CostMapFlood::initTestCase()
{
    apptest::useTestSettings("tst_costmapflood");
    m_fleet = std::make_unique<apptest::FleetFixture>();
    QVERIFY(m_fleet->connectToNewPeer());
}

void tst_CostMapFlood::cleanupTestCase()
{
    DecodingGate::instance().open();
    m_fleet.reset();
}

void tst_CostMapFlood::floodKeepsDecodingBoundedAndCommandsFlowing()
{
    apptest::MessageLog log;
    tivtest::RobotPeer peer;
    apptest::Subscriptions subscriptions(peer);
    auto* robot = new Robot(8);
    RobotContainer::_impl->addRobot(robot);
    robot->setAddress(peer.address());
    QTRY_VERIFY(subscriptions.has(apptest::jsonTopic(36)));

    // Two parts per event, both held in their decoders: a queue of every event would hold them all.
    QImage cost(16, 16, QImage::Format_ARGB32);
    cost.fill(qRgba(10, 20, 30, 255));
    const QByteArray part = apptest::png(cost);
    const QJsonArray info{QJsonObject{{"type", "costMap"}, {"dataOffset", 0}, {"dataSize", part.size()}},
                          QJsonObject{{"type", "alphaMask"},
                                      {"dataOffset", part.size()},
                                      {"dataSize", part.size()},
                                      {"EOF", true}}};
    const QByteArray header = QJsonDocument(QJsonObject{{"resolution", 0.1}, {"INFO", info}}).toJson();
    const QString arrived = QStringLiteral("KorvellaSmartNavigationPlanner::smartNavigationCostMapEvent");
    const int events = 2 * QThread::idealThreadCount() + 4;
    DecodingGate::instance().close();
    for (int i = 0; i < events; ++i) {
        QVERIFY(peer.publishJsonWithData(36, header, part + part));
        QTRY_COMPARE(log.count(arrived), i + 1);
        QVERIFY2(ImageDecompressorTask::pending() <= 2, qPrintable(QString::number(ImageDecompressorTask::pending())));
    }

    // The fleet connection's first command is serialized on the global pool.
    const int before = m_fleet->peer->commands().size();
    MyPlant4::_impl->gotoPosition(8, 77);
    QTRY_COMPARE(m_fleet->peer->commands().mid(before), QStringList{QStringLiteral("GotoPosition 8 77")});

    QSignalSpy costMapChanged(robot, &Robot::costMapChanged);
    DecodingGate::instance().open();
    QTRY_COMPARE(costMapChanged.count(), 2);
    RobotContainer::_impl->removeRobot(8);
}

QTEST_MAIN(tst_CostMapFlood)
#include "tst_costmapflood.moc"
