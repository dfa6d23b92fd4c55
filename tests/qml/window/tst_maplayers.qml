import QtQuick 2.15
import QtTest 1.2
import tiv.goalposecontainer 1.0
import tiv.stationscontainer 1.0
import tiv.navareacontainer 1.0
import tiv.mapprovidernotifier 1.0
import "qrc:/qml/Constants.js" as Global
import "qrc:/qml/MapViewMath.js" as MapViewMath

// The map view of the real window: both map layers placed from the maps the fleet-server peer publishes, zoom by
// wheel and pinch within their limits, and what a click on the map adds in each sub-mode of the path editor.
WindowTestCase {
    id: testCase
    name: "MapLayers"

    property var map: null

    function init() {
        if (!map) {
            map = window.mapItem
            connectToFleetServer()
            emptyLayoutFromFleet()
        }
        window.userInteractionMode = Global.normalUserInteractionMode
        map.scaleFactor = 1
        map.xtrans = 0
        map.ytrans = 0
    }

    function expectPlaced(image, resolution, offsetx, offsety, height) {
        var scale = image.transform[0]
        fuzzyCompare(scale.xScale, resolution * Global.sceneScale, 1e-4)
        fuzzyCompare(scale.yScale, resolution * Global.sceneScale, 1e-4)
        fuzzyCompare(image.x, offsetx * Global.sceneScale, 1e-3)
        fuzzyCompare(image.y, -(offsety + height * resolution) * Global.sceneScale, 1e-3)
    }

    // A navigation map that arrives before any localisation map has no geometry yet; the localisation map that
    // follows places both, and a later one with another geometry moves both.
    function test_navigationMapFirstIsPlacedWithTheLocalisationMap() {
        var mapImage = findIn(map, "mapImage")
        var navMapImage = findIn(map, "navMapImage")
        verify(fleetServer.publishMap(false, 40, 30, 0.05, -1, -1, "red"))
        tryCompare(navMapImage, "status", Image.Ready, 10000)
        compare(navMapImage.transform[0].xScale, 0)

        verify(fleetServer.publishMap(true, 40, 30, 0.05, -1, -1, "white"))
        tryCompare(mapImage, "status", Image.Ready, 10000)
        tryVerify(function() { return mapImage.transform[0].xScale > 0 }, 10000)
        expectPlaced(mapImage, 0.05, -1, -1, 30)
        expectPlaced(navMapImage, 0.05, -1, -1, 30)
        compare(mapImage.sourceSize, Qt.size(40, 30))

        verify(fleetServer.publishMap(true, 80, 20, 0.1, 2, -3, "white"))
        tryVerify(function() { return MapProviderNotifier.height(MapProviderNotifier.LocalisationMap) === 20 },
                  10000)
        expectPlaced(mapImage, 0.1, 2, -3, 20)
        expectPlaced(navMapImage, 0.1, 2, -3, 20)
    }

    // The navigation-map editor lies where the navigation map lies: a localisation map with another geometry that
    // arrives while the editor is open moves it with the map.
    function test_openNavMapEditorFollowsTheLocalisationMap() {
        verify(fleetServer.publishMap(true, 40, 30, 0.05, -1, -1, "white"))
        tryVerify(function() { return MapProviderNotifier.height(MapProviderNotifier.LocalisationMap) === 30 },
                  10000)
        window.userInteractionMode = Global.editNavMapMode
        var editor = findIn(map, "navMapEditor")
        tryVerify(function() { return Math.abs(editor.scalex - 0.05 * Global.sceneScale) < 1e-4 }, 10000)

        verify(fleetServer.publishMap(true, 60, 20, 0.1, 2, -3, "white"))
        tryVerify(function() { return MapProviderNotifier.height(MapProviderNotifier.LocalisationMap) === 20 },
                  10000)
        fuzzyCompare(editor.scalex, 0.1 * Global.sceneScale, 1e-4)
        fuzzyCompare(editor.scaley, 0.1 * Global.sceneScale, 1e-4)
        fuzzyCompare(editor.x, 2 * Global.sceneScale, 1e-3)
        fuzzyCompare(editor.y, -(-3 + 20 * 0.1) * Global.sceneScale, 1e-3)
        window.cancelClicked()
    }

    function test_wheelZoomsAboutThePointer_data() {
        return [
            { tag: "in", start: 1, delta: 120, expected: 1.05 },
            { tag: "out", start: 1, delta: -120, expected: 0.95 },
            { tag: "in at the upper limit", start: 5, delta: 120, expected: 5 },
            { tag: "out at the lower limit", start: 0.1, delta: -120, expected: 0.1 }
        ]
    }

    function test_wheelZoomsAboutThePointer(data) {
        map.scaleFactor = data.start
        map.xtrans = 40
        map.ytrans = -30
        var scenePoint = Qt.point((200 - 40) / data.start, (300 + 30) / data.start)
        mouseWheel(map, 200, 300, 0, data.delta)
        fuzzyCompare(map.scaleFactor, data.expected, 1e-9)
        verify(Math.abs(scenePoint.x * map.scaleFactor + map.xtrans - 200) <= 0.5)
        verify(Math.abs(scenePoint.y * map.scaleFactor + map.ytrans - 300) <= 0.5)
    }

    // The window hands touch moves on with the next frame: each step waits until the touch area saw it.
    function pinch(fromDistance, toDistance) {
        var area = findIn(map, "touchArea")
        var touch = touchEvent(map)
        var steps = [fromDistance, fromDistance + 2, toDistance]
        touch.press(0, map, 300 - steps[0] / 2, 300).press(1, map, 300 + steps[0] / 2, 300).commit()
        for (var i = 1; i < steps.length; ++i) {
            touch.move(0, map, 300 - steps[i] / 2, 300).move(1, map, 300 + steps[i] / 2, 300).commit()
            tryCompare(area.touchPoints[1], "x", 300 + steps[i] / 2)
        }
        touch.release(0, map, 300 - toDistance / 2, 300).release(1, map, 300 + toDistance / 2, 300).commit()
        tryCompare(area.touchPoints[1], "pressed", false)
    }

    function test_pinch_data() {
        return [
            { tag: "spread", start: 1, from: 100, to: 200 },
            { tag: "squeeze", start: 2, from: 300, to: 100 },
            { tag: "beyond the upper limit is ignored", start: 4.9, from: 100, to: 400 },
            { tag: "below the lower limit is ignored", start: 0.3, from: 400, to: 100 }
        ]
    }

    function test_pinch(data) {
        map.scaleFactor = data.start
        pinch(data.from, data.to)
        // The pinch measures from where both fingers first moved.
        var expected = MapViewMath.pinchScale(data.start, data.from + 2, data.to)
        fuzzyCompare(map.scaleFactor, expected === null ? data.start : expected, 1e-9)
    }

    // With the view unscaled and unmoved, window pixel (250, 300) is map point (2.5, -3).
    function test_clickAddsByEditorSubMode_data() {
        return [
            { tag: "pointer", subMode: Global.editPathNetworkPointerMode, area: false,
              goalPoses: 0, stations: 0, areaPoints: -1 },
            { tag: "add goal pose", subMode: Global.editPathNetworkAddGoalPoseMode, area: false,
              goalPoses: 1, stations: 0, areaPoints: -1 },
            { tag: "add station", subMode: Global.editPathNetworkAddStationMode, area: false,
              goalPoses: 0, stations: 1, areaPoints: -1 },
            { tag: "docking pose selection", subMode: Global.editPathNetworkSelectStationGoalPoseMode,
              area: false, goalPoses: 0, stations: 0, areaPoints: -1 },
            { tag: "create area while none is drawn", subMode: Global.editPathNetworkCreateNavAreaMode,
              area: false, goalPoses: 0, stations: 0, areaPoints: -1 },
            { tag: "create area while one is drawn", subMode: Global.editPathNetworkCreateNavAreaMode,
              area: true, goalPoses: 0, stations: 0, areaPoints: 1 }
        ]
    }

    function test_clickAddsByEditorSubMode(data) {
        window.userInteractionMode = Global.editPathNetworkMode
        window.userInteractionSubMode = data.subMode
        if (data.area)
            NavAreaContainer.createNewArea()
        var goalPoses = GoalPoseContainer.count
        var stations = StationsContainer.count
        mouseClick(map, 250, 300)
        compare(GoalPoseContainer.count, goalPoses + data.goalPoses)
        compare(StationsContainer.count, stations + data.stations)
        if (data.areaPoints >= 0) {
            compare(NavAreaContainer.newArea.count, data.areaPoints)
            var point = NavAreaContainer.newArea.points[0].position
            fuzzyCompare(point.x, 2.5, 1e-9)
            fuzzyCompare(point.y, -3, 1e-9)
            NavAreaContainer.rejectNewArea()
        } else {
            verify(!NavAreaContainer.newArea)
        }
        if (data.goalPoses) {
            var poses = GoalPoseContainer.goalPoses()
            var added = poses[poses.length - 1].pose
            fuzzyCompare(added.x, 2.5, 1e-9)
            fuzzyCompare(added.y, -3, 1e-9)
        }
        window.cancelClicked()
    }
}
