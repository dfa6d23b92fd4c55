import QtQuick 2.15
import QtTest 1.2
import tiv.myplant4 1.0
import tiv.goalposecontainer 1.0
import tiv.stationscontainer 1.0
import "qrc:/qml/Constants.js" as Global
import "Fixture.js" as Fixture

// The goal-pose and station editors in the whole window: what accept sends to the fleet-server peer and what
// cancel restores.
TestCase {
    id: testCase
    name: "PoseStationEditor"
    when: windowShown

    property var window: null

    function deliver(document, text) {
        verify(peers.publish(document, text))
        var barrier = peers.publishBarrier()
        tryCompare(MyPlant4, "myKorvellaId", barrier, 10000)
    }

    function item(name) {
        var found = Fixture.find(window.contentItem, name)
        verify(found, name)
        return found
    }

    function clickMap(x, y) {
        var layer = Fixture.find(window.contentItem, "pathNodes")
        var p = layer.mapToItem(window.contentItem, Global.m2px(x), Global.m2py(y))
        mouseClick(window.contentItem, p.x, p.y)
    }

    function itemOf(objectName, property, id) {
        var items = Fixture.findAll(window.contentItem, objectName)
        for (var i = 0; i < items.length; ++i) {
            if (items[i][property] && items[i][property].id === id)
                return items[i]
        }
        return null
    }

    function commandSince(first, prefix) {
        var commands = peers.commands()
        for (var i = commands.length - 1; i >= first; --i) {
            if (commands[i].indexOf(prefix) === 0)
                return commands[i]
        }
        return ""
    }

    function initTestCase() {
        window = Qt.createComponent("qrc:/qml/main.qml").createObject(null)
        verify(window)
        waitForRendering(window.contentItem)
        deliver("PathNetwork", "<root><paths/><areas/></root>")
    }

    function cleanupTestCase() {
        window.destroy()
    }

    function init() {
        window.userInteractionMode = Global.normalUserInteractionMode
        window.mapItem.xtrans = 300
        window.mapItem.ytrans = 300
        deliver("GoalPoses", '{"DATA": [{"id": 1, "x": 1, "y": -1, "phi": 90, "type": "parking"}]}')
        deliver("Stations", '{"DATA": [{"id": 3, "x": -1, "y": -2, "phi": 45, "numBelts": 2, "stationType": "CS-BXS",'
                + ' "dockingType": "LASER", "approachLocation": 1}]}')
    }

    function cleanup() {
        if (window.userInteractionMode === Global.editPathNetworkMode)
            window.cancelClicked()
    }

    function test_addPickDockingPoseRetypeAccept() {
        window.userInteractionMode = Global.editPathNetworkMode
        mouseClick(item("addPoseButton"))
        clickMap(2, -1)
        mouseClick(item("addStationButton"))
        clickMap(1, -2.5)
        compare(GoalPoseContainer.count, 2)
        compare(StationsContainer.count, 2)
        mouseClick(item("pointerButton"))

        var stationItem = itemOf("station", "station", 1)
        verify(stationItem)
        mouseClick(stationItem)
        compare(window.currentStationItem, stationItem)
        tryCompare(item("stationToolBar"), "visible", true)
        mouseClick(item("dockingPoseButton"))
        compare(window.userInteractionSubMode, Global.editPathNetworkSelectStationGoalPoseMode)
        var newPose = itemOf("goalPose", "goalPose", 2)
        mouseClick(newPose)
        compare(stationItem.station.dockingPoseId, 2)
        compare(window.userInteractionSubMode, Global.editPathNetworkPointerMode)
        compare(stationItem.goalPoseItem, newPose)
        compare(newPose.stationItem, stationItem)
        verify(Fixture.find(stationItem.parent, "dockingLine") !== null)

        mouseClick(item("stationTypeRadio0"))
        mouseClick(item("dockingTypeRadio2"))
        compare(stationItem.height, 60)

        mouseClick(newPose)
        compare(window.currentGoalPoseItem, newPose)
        verify(newPose.poseManipulationEnabled)
        tryCompare(item("goalPoseToolBar"), "visible", true)
        compare(Fixture.find(item("goalPoseToolBar"), "title").text, "Pose 2")
        mouseClick(item("typeRadioCharging"))
        compare(newPose.goalPose.type, 2)

        var before = peers.commands().length
        mouseClick(item("acceptButton"))
        tryVerify(function() { return commandSince(before, "ReplaceStations") !== "" }, 10000)
        tryVerify(function() { return commandSince(before, "ReplacePositions") !== "" }, 10000)
        compare(commandSince(before, "ReplacePositions"),
                "ReplacePositions Position 1 1 -1 90 parking Position 2 2 -1 0 charging")
        compare(commandSince(before, "ReplaceStations"),
                "ReplaceStations Station 1 1 -2.5 0 1 SMALL-BXS VISION 2 Station 3 -1 -2 45 2 CS-BXS LASER 1")
    }

    function test_cancelRestoresEveryField() {
        window.userInteractionMode = Global.editPathNetworkMode
        var stationItem = itemOf("station", "station", 3)
        var poseItem = itemOf("goalPose", "goalPose", 1)
        mouseClick(stationItem)
        tryCompare(item("stationToolBar"), "visible", true)
        mouseClick(item("stationTypeRadio2"))
        mouseClick(item("dockingTypeRadio1"))
        stationItem.station.numBelts = 4
        stationItem.station.dockingPoseId = 7
        stationItem.station.setPose(5, 5, 5)
        poseItem.goalPose.type = 0
        poseItem.goalPose.setPose(3, 3, 3)
        var station = StationsContainer.findStation(3)
        var pose = GoalPoseContainer.findGoalPose(1)
        mouseClick(item("cancelButton"))
        compare([station.stationType, station.dockingType, station.numBelts, station.dockingPoseId], [1, 0, 2, 1])
        compare([station.pose.x, station.pose.y, station.pose.phi], [-1, -2, 45])
        compare([pose.type, pose.pose.x, pose.pose.y, pose.pose.phi], [1, 1, -1, 90])
    }

    function test_beltStationSizes() {
        window.userInteractionMode = Global.editPathNetworkMode
        var stationItem = itemOf("station", "station", 3)
        mouseClick(stationItem)
        tryCompare(item("stationToolBar"), "visible", true)
        verify(item("numBeltsPanel").enabled)
        mouseClick(item("numBeltsRadio3"))
        compare(stationItem.station.numBelts, 3)
        compare([stationItem.width, stationItem.height], [120, 180])
        mouseClick(item("stationTypeRadio0"))
        verify(!item("numBeltsPanel").enabled)
        mouseClick(item("stationTypeRadio2"))
        compare([stationItem.width, stationItem.height], [120, 120])
        compare(stationItem.transformOrigin, Item.Center)
    }

    function test_dockingButtonTwiceKeepsTheDockingPose() {
        window.userInteractionMode = Global.editPathNetworkMode
        var stationItem = itemOf("station", "station", 3)
        mouseClick(stationItem)
        tryCompare(item("stationToolBar"), "visible", true)
        mouseClick(item("dockingPoseButton"))
        mouseClick(item("dockingPoseButton"))
        compare(window.userInteractionSubMode, Global.editPathNetworkPointerMode)
        compare(stationItem.station.dockingPoseId, 1)
    }

    function test_removingAShownStationPlaysTheExplosionFirst() {
        window.userInteractionMode = Global.editPathNetworkMode
        var stationItem = itemOf("station", "station", 3)
        mouseClick(stationItem)
        tryCompare(item("stationToolBar"), "visible", true)
        var explosion = Fixture.find(stationItem, "explosion")
        mouseClick(Fixture.find(item("stationToolBar"), "removeButton"))
        compare(StationsContainer.count, 0)
        verify(explosion.visible)
        verify(explosion.running)
        tryVerify(function() { return itemOf("station", "station", 3) === null
                                      && Fixture.findAll(window.contentItem, "explosion").length === 0 }, 10000)
    }

    function test_goalPoseZeroShowsNoIdOnTheMap() {
        deliver("GoalPoses", '{"DATA": [{"id": 0, "x": 1, "y": -1, "phi": 0}]}')
        window.userInteractionMode = Global.editPathNetworkMode
        var poseItem = itemOf("goalPose", "goalPose", 0)
        verify(poseItem)
        verify(!Fixture.find(poseItem, "idText").visible)
        mouseClick(poseItem)
        tryCompare(item("goalPoseToolBar"), "visible", true)
        compare(Fixture.find(item("goalPoseToolBar"), "title").text, "Pose 0")
    }
}
