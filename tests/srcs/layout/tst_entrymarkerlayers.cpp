#include "GoalPose.h"
#include "GoalPoseContainer.h"
#include "GoalPoseLayer.h"
#include "GoalPoseMarker.h"
#include "MapScene.h"
#include "Station.h"
#include "StationLayer.h"
#include "StationMarker.h"
#include "StationsContainer.h"

#include <QPointer>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

// The markers of goal poses and stations, as the map's layers make them. The map may go before the entries it
// shows: the entries then tell their changes and their end to nobody.
class TestEntryMarkerLayers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void entriesOutliveTheirMarkers();
    void manyStationsLinkAndUnlinkOneGoalPose();
};

namespace {

// Stations `from` to `to`, all docking at the goal pose `approach`.
QByteArray stationsDocument(int from, int to, int approach)
{
    QByteArray entries;
    for (int id = from; id <= to; ++id) {
        entries += (entries.isEmpty() ? "" : ",") + QByteArray(R"({"id":)") + QByteArray::number(id)
                   + R"(,"x":1,"y":1,"phi":0,"numBelts":1,"stationType":"CS-BXS","dockingType":"LASER",)"
                   + R"("approachLocation":)" + QByteArray::number(approach) + "}";
    }
    return entries;
}

QByteArray document(const QByteArray& entries)
{
    return R"({"DATA":[)" + entries + "]}";
}

} // namespace

void TestEntryMarkerLayers::initTestCase()
{
    // A shown window draws without a graphics card.
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
}

void TestEntryMarkerLayers::entriesOutliveTheirMarkers()
{
    GoalPoseContainer goalPoses;
    StationsContainer stations;
    auto window = std::make_unique<QQuickWindow>();
    auto* goalPoseLayer = new GoalPoseLayer(window->contentItem());
    auto* stationLayer = new StationLayer(window->contentItem());
    stationLayer->setGoalPoseLayer(goalPoseLayer);
    goalPoses.load(R"({"DATA":[{"id":1,"x":2,"y":2,"phi":0}]})");
    stations.load(R"({"DATA":[{"id":9,"x":1,"y":1,"phi":0,"numBelts":1,"stationType":"CS-BXS",)"
                  R"("dockingType":"LASER","approachLocation":1}]})");
    GoalPose* goalPose = goalPoses.findGoalPose(1);
    QCOMPARE(stations.count(), 1);
    Station* station = stations.allStations().first();
    QTRY_VERIFY(goalPoseLayer->markerOf(goalPose) && stationLayer->markerOf(station));
    QPointer<QQuickItem> goalPoseMarker = goalPoseLayer->markerOf(goalPose);
    QPointer<StationMarker> stationMarker = qobject_cast<StationMarker*>(stationLayer->markerOf(station));
    QTRY_COMPARE(stationMarker->goalPoseItem(), goalPoseMarker.data());

    window.reset();
    QVERIFY(!goalPoseMarker);
    QVERIFY(!stationMarker);
    goalPose->setPose(3, 3, 0);
    goalPose->setType(GoalPose::GoalPoseType_Parking);
    station->setPose(4, 4, 0);
    station->setNumBelts(2);
    station->setDockingPoseId(-1);
    stations.load(R"({"DATA":[]})");
    goalPoses.load(R"({"DATA":[]})");
    QCOMPARE(stations.count(), 0);
    QCOMPARE(goalPoses.count(), 0);
}

// Hundreds of stations that share goal poses, relinked and removed by resends: the goal pose names the station
// linked to it last of those still linked, and its moves reach exactly the stations linked to it.
void TestEntryMarkerLayers::manyStationsLinkAndUnlinkOneGoalPose()
{
    const int count = 400;
    GoalPoseContainer goalPoses;
    StationsContainer stations;
    QQuickWindow window;
    window.resize(400, 300);
    auto* goalPoseLayer = new GoalPoseLayer(window.contentItem());
    auto* stationLayer = new StationLayer(window.contentItem());
    stationLayer->setGoalPoseLayer(goalPoseLayer);
    // Markers come a slice per frame: the window draws.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    goalPoses.load(R"({"DATA":[{"id":1,"x":2,"y":2,"phi":0},{"id":2,"x":5,"y":5,"phi":0}]})");
    const auto goalPoseMarker = [&](int id) {
        return qobject_cast<GoalPoseMarker*>(goalPoseLayer->markerOf(goalPoses.findGoalPose(id)));
    };
    QTRY_VERIFY(goalPoseMarker(1) && goalPoseMarker(2));
    const auto stationMarker = [&](int id) {
        return qobject_cast<StationMarker*>(stationLayer->markerOf(stations.findStation(id)));
    };

    // Linked as they are made, in the order of their ids.
    stations.load(document(stationsDocument(1, count, 1)));
    QTRY_VERIFY(stationMarker(count) && stationMarker(count)->goalPoseItem());
    QCOMPARE(goalPoseMarker(1)->stationItem(), stationMarker(count));

    // The upper half moves to the other goal pose.
    const QByteArray lowerQuarter = stationsDocument(1, count / 4, 1);
    const QByteArray upperHalf = stationsDocument(count / 2 + 1, count, 2);
    stations.load(document(lowerQuarter + "," + stationsDocument(count / 4 + 1, count / 2, 1) + "," + upperHalf));
    QCOMPARE(goalPoseMarker(1)->stationItem(), stationMarker(count / 2));
    QCOMPARE(goalPoseMarker(2)->stationItem(), stationMarker(count));

    // The second quarter goes.
    stations.load(document(lowerQuarter + "," + upperHalf));
    QCOMPARE(stations.count(), count / 4 + count / 2);
    QCOMPARE(goalPoseMarker(1)->stationItem(), stationMarker(count / 4));

    // Linked again, the first station is the last one linked; gone, it leaves the one before.
    stations.findStation(1)->setDockingPoseId(2);
    stations.findStation(1)->setDockingPoseId(1);
    QCOMPARE(goalPoseMarker(1)->stationItem(), stationMarker(1));
    stations.load(document(stationsDocument(2, count / 4, 1) + "," + upperHalf));
    QCOMPARE(goalPoseMarker(1)->stationItem(), stationMarker(count / 4));
    QCOMPARE(goalPoseMarker(2)->stationItem(), stationMarker(count));

    goalPoses.findGoalPose(1)->setPose(3, 4, 0);
    for (Station* station : stations.allStations()) {
        const StationMarker* marker = stationMarker(station->id());
        QVERIFY(marker);
        QCOMPARE(marker->goalPoseItem(), goalPoseMarker(station->dockingPoseId()));
        const QQuickItem* line = marker->dockingLine();
        QVERIFY(line);
        const QPointF end = line->mapToItem(line->parentItem(), QPointF(line->width(), line->height() / 2));
        const QPointF goalPose = station->dockingPoseId() == 1 ? MapScene::point(3, 4) : MapScene::point(5, 5);
        QCOMPARE(end.toPoint(), goalPose.toPoint());
    }
}

QTEST_MAIN(TestEntryMarkerLayers)
#include "tst_entrymarkerlayers.moc"
