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

    // Presses the window at `from`, moves the pointer half-way and on to `to`, and releases it there.
    function dragOnWindow(from, to) {
        mousePress(window.contentItem, from.x, from.y)
        mouseMove(window.contentItem, (from.x + to.x) / 2, (from.y + to.y) / 2, -1, Qt.LeftButton)
        mouseMove(window.contentItem, to.x, to.y, -1, Qt.LeftButton)
        mouseRelease(window.contentItem, to.x, to.y)
    }

    function test_poseHandleMovesAndTurns_data() {
        return [
            { tag: "goal pose", objectName: "goalPose", model: "goalPose", id: 1, moveButton: "",
              command: "ReplacePositions", sent: "ReplacePositions Position 1 2 -2 180 parking" },
            { tag: "station", objectName: "station", model: "station", id: 3, moveButton: "stationToolBar",
              command: "ReplaceStations", sent: "ReplaceStations Station 3 0 -3 135 2 CS-BXS LASER 1" }
        ]
    }

    // A drag on the handle's disc moves the pose by the pointer's travel in the scene, a drag on its ring from the
    // right to the top turns it by +90 degrees; the handle stays centred on the pose and upright in the scene.
    function test_poseHandleMovesAndTurns(data) {
        window.mapItem.scaleFactor = 1
        window.userInteractionMode = Global.editPathNetworkMode
        var target = itemOf(data.objectName, data.model, data.id)
        mouseClick(target)
        if (data.moveButton !== "") {
            tryCompare(item(data.moveButton), "visible", true)
            mouseClick(Fixture.find(item(data.moveButton), "moveButton"))
        }
        verify(target.poseManipulationEnabled)
        var handle = Fixture.find(target, "poseManipulator")
        verify(handle.visible)
        var pose = target[data.model].pose
        var start = { x: pose.x, y: pose.y, phi: pose.phi }

        var centre = handle.mapToItem(window.contentItem, 100, 100)
        dragOnWindow(centre, Qt.point(centre.x + 100, centre.y + 100))
        compare([pose.x, pose.y], [start.x + 1, start.y - 1])
        fuzzyCompare(pose.phi, start.phi, 1e-9)

        dragOnWindow(handle.mapToItem(window.contentItem, 180, 100), handle.mapToItem(window.contentItem, 100, 20))
        compare([pose.x, pose.y], [start.x + 1, start.y - 1])
        fuzzyCompare(pose.phi, start.phi + 90, 1e-9)

        var scene = target.parent
        var handleCentre = handle.mapToItem(scene, 100, 100)
        fuzzyCompare(handleCentre.x, Global.m2px(pose.x), 1e-6)
        fuzzyCompare(handleCentre.y, Global.m2py(pose.y), 1e-6)
        var handleRight = handle.mapToItem(scene, 200, 100)
        fuzzyCompare(handleRight.x - handleCentre.x, 100, 1e-6)
        fuzzyCompare(handleRight.y - handleCentre.y, 0, 1e-6)
        fuzzyCompare(Fixture.find(handle, "ring").rotation, -pose.phi, 1e-9)

        var before = peers.commands().length
        mouseClick(item("acceptButton"))
        tryVerify(function() { return commandSince(before, data.command) !== "" }, 10000)
        compare(commandSince(before, data.command), data.sent)
    }

    // The plan-line bar from the station's pose point to the centre of its docking goal pose, following the goal
    // pose when it moves.
    function test_dockingLineRunsToTheDockingPose() {
        var stationItem = itemOf("station", "station", 3)
        var line = stationItem.dockingLine
        var scene = stationItem.parent
        verify(line.visible)
        compare(line.height, 10)
        compare(line.opacity, 0.5)
        verify(Qt.colorEqual(line.color, Qt.rgba(0, 1, 0, 1)))
        var poses = [[1, -1], [2.5, 0.5]]
        for (var i = 0; i < poses.length; ++i) {
            if (i > 0)
                GoalPoseContainer.findGoalPose(1).setPose(poses[i][0], poses[i][1], 0)
            var start = line.mapToItem(scene, 0, line.height / 2)
            var end = line.mapToItem(scene, line.width, line.height / 2)
            fuzzyCompare(start.x, Global.m2px(-1), 1e-6)
            fuzzyCompare(start.y, Global.m2py(-2), 1e-6)
            fuzzyCompare(end.x, Global.m2px(poses[i][0]), 1e-6)
            fuzzyCompare(end.y, Global.m2py(poses[i][1]), 1e-6)
        }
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
        mouseClick(Fixture.find(item("stationToolBar"), "removeButton"))
        compare(StationsContainer.count, 0)
        var explosion = null
        tryVerify(function() { return (explosion = Fixture.find(stationItem, "explosion")) !== null })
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
        compare(poseItem.label, "")
        mouseClick(poseItem)
        tryCompare(item("goalPoseToolBar"), "visible", true)
        compare(Fixture.find(item("goalPoseToolBar"), "title").text, "Pose 0")
    }
}
