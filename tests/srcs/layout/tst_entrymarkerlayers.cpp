#include "GoalPose.h"
#include "GoalPoseContainer.h"
#include "GoalPoseLayer.h"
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
};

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

QTEST_MAIN(TestEntryMarkerLayers)
#include "tst_entrymarkerlayers.moc"
