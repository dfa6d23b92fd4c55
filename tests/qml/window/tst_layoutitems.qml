import QtQuick 2.15
import QtTest 1.2
import tiv.appsettings 1.0
import tiv.goalposecontainer 1.0
import tiv.stationscontainer 1.0
import tiv.pathstatus 1.0
import "qrc:/qml/Constants.js" as Global

// The goal poses, stations and path-status points of the real window's map as the fleet-server peer sends them:
// belts as many as a station can have, docking lines hidden with their goal poses, labels that do not cover each
// other, and items that stay with their entries when a document is sent again.
WindowTestCase {
    id: testCase
    name: "LayoutItems"

    function init() {
        connectToFleetServer()
        window.userInteractionMode = Global.normalUserInteractionMode
    }

    function cleanup() {
        window.pathStatusNodeIdNumberVisible = false
        AppSettings.rotateMap = false
        emptyLayoutFromFleet()
        verify(fleetServer.publishDocument("PathLayout", "{\"DATA\": []}"))
        tryVerify(function() { return PathStatus.layout().length === 0 }, 10000)
    }

    function publishStations(stations) {
        verify(fleetServer.publishDocument("Stations", JSON.stringify({ DATA: stations })))
        tryCompare(StationsContainer, "count", stations.length, 10000)
    }

    function publishGoalPoses(poses) {
        verify(fleetServer.publishDocument("GoalPoses", JSON.stringify({ DATA: poses })))
        tryCompare(GoalPoseContainer, "count", poses.length, 10000)
    }

    function childrenNamed(parentItem, name) {
        var found = []
        for (var i = 0; i < parentItem.children.length; ++i) {
            if (parentItem.children[i].objectName === name)
                found.push(parentItem.children[i])
        }
        return found
    }

    function stationItem(id) {
        var found = null
        tryVerify(function() {
            var stations = childrenNamed(item("stations"), "station")
            for (var i = 0; i < stations.length; ++i) {
                if (stations[i].station && stations[i].station.id === id)
                    found = stations[i]
            }
            return found !== null
        }, 10000)
        return found
    }

    // The belts that the station draws a picture for.
    function shownBelts(station) {
        return station.belts.filter(function(picture) { return picture !== "" })
    }

    function test_beltsAreClampedToWhatAStationCanHave_data() {
        return [
            { tag: "a hundred million", numBelts: 100000000, belts: 4 },
            { tag: "four", numBelts: 4, belts: 4 },
            { tag: "two", numBelts: 2, belts: 2 },
            { tag: "none", numBelts: 0, belts: 0 },
            { tag: "below none", numBelts: -3, belts: 0 }
        ]
    }

    // The item draws at most four belts and none for a count below one; the model keeps the document's count,
    // which goes back to the fleet server as it came.
    function test_beltsAreClampedToWhatAStationCanHave(data) {
        publishStations([{ id: 7, x: 1, y: 1, phi: 0, numBelts: data.numBelts, stationType: "CS-BXS",
                           dockingType: "LASER", approachLocation: 0 }])
        var station = stationItem(7)
        compare(station.station.numBelts, data.numBelts)
        compare(station.height, 60 * data.belts)
        compare(shownBelts(station).length, data.belts)
        compare(station.belts.length, data.belts)

        var sent = fleetServer.commands().length
        StationsContainer.acceptChanges()
        tryVerify(function() { return fleetServer.commands().length > sent }, 10000)
        var command = fleetServer.commands()[sent]
        verify(command.indexOf("ReplaceStations Station 7 1 1 0 " + data.numBelts + " CS-BXS") === 0, command)
    }

    function test_manualStationShowsItsFurtherBelts_data() {
        return [
            { tag: "manual", type: "MANUAL-STATION", numBelts: 3, shown: [false, true, true] },
            { tag: "belts", type: "CS-BXS", numBelts: 3, shown: [true, true, true] },
            { tag: "unknown", type: "unkown", numBelts: 3, shown: [false, true, true] }
        ]
    }

    // The second to fourth belt images show for every type, the manual station's too.
    function test_manualStationShowsItsFurtherBelts(data) {
        publishStations([{ id: 8, x: 1, y: 1, phi: 0, numBelts: data.numBelts, stationType: data.type,
                           dockingType: "LASER", approachLocation: 0 }])
        var belts = stationItem(8).belts
        compare(belts.length, data.numBelts)
        for (var i = 0; i < belts.length; ++i)
            compare(belts[i] !== "", data.shown[i], "belt " + i)
    }

    // While the operator chooses the robot for a new map, goal poses are hidden, and with them the lines that
    // link stations to them.
    function test_dockingLinesHideWithTheirGoalPoses() {
        publishGoalPoses([{ id: 1, x: 2, y: 2, phi: 0 }])
        tryVerify(function() { return childrenNamed(item("goalPoses"), "goalPose").length === 1 }, 10000)
        publishStations([{ id: 9, x: 1, y: 1, phi: 0, numBelts: 1, stationType: "CS-BXS", dockingType: "LASER",
                           approachLocation: 1 }])
        var line = stationItem(9).dockingLine
        verify(line.visible)

        window.userInteractionMode = Global.selectRobotForMappingUserInteractionMode
        verify(!item("goalPoses").visible)
        verify(!line.visible)

        window.userInteractionMode = Global.normalUserInteractionMode
        verify(line.visible)
    }

    // A station whose docking goal pose comes in a later document is linked to it once that is on the map.
    function test_dockingLineReachesAGoalPoseThatComesLater() {
        publishStations([{ id: 9, x: 1, y: 1, phi: 0, numBelts: 1, stationType: "CS-BXS", dockingType: "LASER",
                           approachLocation: 1 }])
        var station = stationItem(9)
        compare(station.goalPoseItem, null)

        publishGoalPoses([{ id: 1, x: 2, y: 2, phi: 0 }])
        tryVerify(function() { return station.goalPoseItem !== null }, 10000)
        compare(station.goalPoseItem.goalPose.id, 1)
        compare(station.goalPoseItem.stationItem, station)
        verify(station.dockingLine.visible)
    }

    // Of thousands of stations most stand outside the window with their goal poses: their lines are made only when
    // they first show.
    function test_dockingLineIsMadeWhenItFirstShows() {
        publishGoalPoses([{ id: 1, x: 600, y: 600, phi: 0 }])
        publishStations([{ id: 9, x: 500, y: 500, phi: 0, numBelts: 1, stationType: "CS-BXS", dockingType: "LASER",
                           approachLocation: 1 }])
        var station = stationItem(9)
        tryVerify(function() { return station.goalPoseItem !== null }, 10000)
        verify(!station.visible)
        compare(station.dockingLine, null)
        compare(childrenNamed(item("stations"), "dockingLine").length, 0)

        publishStations([{ id: 9, x: 1, y: 1, phi: 0, numBelts: 1, stationType: "CS-BXS", dockingType: "LASER",
                           approachLocation: 1 }])
        tryVerify(function() { return station.dockingLine !== null }, 10000)
        verify(station.dockingLine.visible)
        compare(stationItem(9), station)
    }

    // Where the docking line ends, in the stations' layer.
    function lineEnd(line) {
        return line.mapToItem(item("stations"), line.width, line.height / 2)
    }

    // Stations that dock at one goal pose all follow it; one that goes leaves the others' lines as they were, and
    // the goal pose that goes takes the lines to it off the map.
    function test_stationsSharingAGoalPoseFollowIt() {
        var docking = function(id) {
            return { id: id, x: id - 8, y: 1, phi: 0, numBelts: 1, stationType: "CS-BXS", dockingType: "LASER",
                     approachLocation: 1 }
        }
        publishGoalPoses([{ id: 1, x: 2, y: 2, phi: 0 }])
        publishStations([docking(9), docking(10)])
        var kept = stationItem(9)
        var leaving = stationItem(10)
        tryVerify(function() { return kept.dockingLine !== null && leaving.dockingLine !== null }, 10000)
        verify(kept.dockingLine.visible)
        var goalPoseItem = kept.goalPoseItem
        verify(goalPoseItem.stationItem === kept || goalPoseItem.stationItem === leaving)

        publishStations([docking(9)])
        // The goal pose still names a station that docks there.
        compare(goalPoseItem.stationItem, kept)
        GoalPoseContainer.findGoalPose(1).setPose(3, 2, 0)
        fuzzyCompare(lineEnd(kept.dockingLine).x, Global.m2px(3), 1e-6)
        fuzzyCompare(lineEnd(kept.dockingLine).y, Global.m2py(2), 1e-6)

        verify(fleetServer.publishDocument("GoalPoses", "{\"DATA\": []}"))
        tryCompare(GoalPoseContainer, "count", 0, 10000)
        tryCompare(kept.dockingLine, "visible", false, 10000)
        compare(kept.goalPoseItem, null)
    }

    // A document without the station takes its docking line off the map with it.
    function test_removedStationTakesItsDockingLineAlong() {
        publishGoalPoses([{ id: 1, x: 2, y: 2, phi: 0 }])
        publishStations([{ id: 9, x: 1, y: 1, phi: 0, numBelts: 1, stationType: "CS-BXS", dockingType: "LASER",
                           approachLocation: 1 }])
        verify(stationItem(9).dockingLine.visible)
        compare(childrenNamed(item("stations"), "dockingLine").length, 1)

        // Looked at as the document is applied, before anything deferred runs.
        var linesLeft = -1
        var look = function() { linesLeft = childrenNamed(item("stations"), "dockingLine").length }
        StationsContainer.countChanged.connect(look)
        verify(fleetServer.publishDocument("Stations", "{\"DATA\": []}"))
        tryCompare(StationsContainer, "count", 0, 10000)
        StationsContainer.countChanged.disconnect(look)
        compare(linesLeft, 0)
    }

    function sceneRect(target) {
        var topLeft = target.mapToItem(null, 0, 0)
        var bottomRight = target.mapToItem(null, target.width, target.height)
        return Qt.rect(Math.min(topLeft.x, bottomRight.x), Math.min(topLeft.y, bottomRight.y),
                       Math.abs(bottomRight.x - topLeft.x), Math.abs(bottomRight.y - topLeft.y))
    }

    function overlap(a, b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height
    }

    function test_goalPoseAndPathStatusIdsDoNotCoverEachOther_data() {
        return [
            { tag: "upright map", rotation: 0, phi: 0 },
            { tag: "turned goal pose", rotation: 0, phi: 1.5708 },
            { tag: "turned map", rotation: 90, phi: 0 },
            { tag: "both turned", rotation: 200, phi: 3.1 }
        ]
    }

    // A goal pose and a status point on the same spot both show their ids whole.
    function test_goalPoseAndPathStatusIdsDoNotCoverEachOther(data) {
        AppSettings.mapRotationDeg = data.rotation
        AppSettings.rotateMap = true
        window.pathStatusNodeIdNumberVisible = true
        publishGoalPoses([{ id: 12345, x: 1, y: 1, phi: data.phi }])
        verify(fleetServer.publishDocument("PathLayout", "{\"DATA\": [{\"id\": 67890, \"x\": 1, \"y\": 1}]}"))
        tryVerify(function() { return item("pathStatusVis").shownPointCount() === 1 }, 10000)
        tryVerify(function() { return childrenNamed(item("goalPoses"), "goalPose").length === 1 }, 10000)

        // The map draws only what lies in the window.
        window.mapItem.centerOnItem(childrenNamed(item("goalPoses"), "goalPose")[0])
        var poseItem = childrenNamed(item("goalPoses"), "goalPose")[0]
        compare(childrenNamed(item("pathStatusVis"), "pathStatusLabel").length, 1)
        var statusLabel = childrenNamed(item("pathStatusVis"), "pathStatusLabel")[0]
        tryCompare(statusLabel, "text", "67890")
        compare(poseItem.label, "12345")
        tryVerify(function() { return poseItem.visible && statusLabel.visible })
        var a = poseItem.labelRectIn(null), b = sceneRect(statusLabel)
        verify(!overlap(a, b), JSON.stringify([a, b]))
    }

    // A rebroadcast that moves every goal pose moves their items: the same items, at the new places.
    function test_resendMovingGoalPosesKeepsTheirItems() {
        var poses = []
        for (var i = 1; i <= 1000; ++i)
            poses.push({ id: i, x: i % 40, y: Math.floor(i / 40), phi: 0 })
        publishGoalPoses(poses)
        tryVerify(function() { return childrenNamed(item("goalPoses"), "goalPose").length === 1000 }, 20000)
        var before = {}
        var items = childrenNamed(item("goalPoses"), "goalPose")
        for (i = 0; i < items.length; ++i)
            before[items[i].goalPose.id] = items[i]

        for (i = 0; i < poses.length; ++i)
            poses[i].x += 0.5
        verify(fleetServer.publishDocument("GoalPoses", JSON.stringify({ DATA: poses })))
        var last = before[1000]
        tryCompare(last, "x", Global.m2px(1000 % 40 + 0.5) - last.width / 2, 10000)

        items = childrenNamed(item("goalPoses"), "goalPose")
        compare(items.length, 1000)
        for (i = 0; i < items.length; ++i) {
            var id = items[i].goalPose.id
            verify(before[id] === items[i], "goal pose " + id + " has a new item")
            compare(items[i].x, Global.m2px(id % 40 + 0.5) - items[i].width / 2)
        }
    }

    function layerItem(layerName, itemName, id) {
        var items = childrenNamed(item(layerName), itemName)
        for (var i = 0; i < items.length; ++i) {
            var entry = items[i].goalPose || items[i].station
            if ((entry ? entry.id : items[i].pointId) === id)
                return items[i]
        }
        return null
    }

    function test_entryScrolledIntoViewIsDrawn_data() {
        return [
            { tag: "goal pose", document: "GoalPoses", layer: "goalPoses", name: "goalPose", extra: {}, kept: true },
            { tag: "station", document: "Stations", layer: "stations", name: "station",
              extra: { numBelts: 1, stationType: "CS-BXS", dockingType: "LASER", approachLocation: 1 }, kept: true },
            { tag: "path-status label", document: "PathLayout", layer: "pathStatusVis", name: "pathStatusLabel",
              extra: {}, kept: true, labels: true }
        ]
    }

    // The map draws the entries in the window only: one far away is left out until the map is moved to it, or a
    // resend brings it into the window.
    function test_entryScrolledIntoViewIsDrawn(data) {
        function entry(id, x, y) {
            var e = { id: id, x: x, y: y, phi: 0 }
            for (var key in data.extra)
                e[key] = data.extra[key]
            return e
        }
        function publish(entries) {
            verify(fleetServer.publishDocument(data.document, JSON.stringify({ DATA: entries })))
        }
        // The path status draws all its squares; its labels are the items left out of the picture.
        window.pathStatusNodeIdNumberVisible = data.labels === true
        publish([entry(1, 0, 0), entry(2, 500, -500)])
        tryVerify(function() { return layerItem(data.layer, data.name, 1) && layerItem(data.layer, data.name, 2) },
                  10000)
        var near = layerItem(data.layer, data.name, 1), far = layerItem(data.layer, data.name, 2)
        window.mapItem.centerOnItem(near)
        tryVerify(function() { return near.visible && !far.visible })

        window.mapItem.centerOnItem(far)
        tryVerify(function() { return far.visible && !near.visible })

        var farX = far.x
        publish([entry(1, 500.5, -500), entry(2, 500, -500)])
        // Beside the far one, in the window.
        tryVerify(function() {
            var moved = layerItem(data.layer, data.name, 1)
            return moved !== null && moved.visible && Math.abs(moved.x - farX) < 100
        })
        if (data.kept)
            compare(layerItem(data.layer, data.name, 1), near)
    }

    // A document that removes hundreds of entries takes their items off the map and destroys every one of them,
    // a part at a time.
    function test_itemsOfRemovedEntriesAreDestroyed() {
        var poses = []
        for (var i = 1; i <= 600; ++i)
            poses.push({ id: i, x: i % 30, y: Math.floor(i / 30), phi: 0 })
        publishGoalPoses(poses)
        tryVerify(function() { return childrenNamed(item("goalPoses"), "goalPose").length === 600 }, 20000)
        var items = childrenNamed(item("goalPoses"), "goalPose")

        publishGoalPoses([])
        compare(childrenNamed(item("goalPoses"), "goalPose").length, 0)
        // A destroyed item's properties read as undefined.
        tryVerify(function() { return items.every(function(gone) { return gone.objectName === undefined }) }, 10000)
    }

    // Publishes 10 000 goal poses and returns how many of their items there were as the model took them in:
    // counted there, since the frames while the test waits for the model may bring the rest.
    function publishLargeGoalPoses() {
        var poses = []
        for (var i = 1; i <= 10000; ++i)
            poses.push({ id: i, x: i % 100, y: Math.floor(i / 100), phi: 0 })
        var madeWithTheModel = -1
        var count = function() {
            if (GoalPoseContainer.count === 10000 && madeWithTheModel < 0)
                madeWithTheModel = childrenNamed(item("goalPoses"), "goalPose").length
        }
        GoalPoseContainer.countChanged.connect(count)
        verify(fleetServer.publishDocument("GoalPoses", JSON.stringify({ DATA: poses })))
        tryCompare(GoalPoseContainer, "count", 10000, 30000)
        GoalPoseContainer.countChanged.disconnect(count)
        return madeWithTheModel
    }

    // A document of thousands of entries gets its items over several frames, not in one go; they all come.
    function test_largeDocumentIsShownOverSeveralFrames() {
        verify(publishLargeGoalPoses() < 10000)
        tryVerify(function() { return childrenNamed(item("goalPoses"), "goalPose").length === 10000 }, 120000)
    }

    // The operator edits, accepts and cancels while the items of a large layout are still coming in.
    function test_editAcceptAndCancelWhileItemsComeIn() {
        verify(publishLargeGoalPoses() < 10000)

        var sent = fleetServer.commands().length
        GoalPoseContainer.acceptChanges()
        tryVerify(function() { return fleetServer.commands().length > sent }, 10000)
        compare(fleetServer.commands()[sent].split(" Position ").length, 10001)

        GoalPoseContainer.addNewGoalPose(-5, -5)
        compare(GoalPoseContainer.count, 10001)
        GoalPoseContainer.rejectChanges()
        compare(GoalPoseContainer.count, 10000)

        tryVerify(function() { return childrenNamed(item("goalPoses"), "goalPose").length === 10000 }, 120000)
        var items = childrenNamed(item("goalPoses"), "goalPose")
        for (var i = 0; i < items.length; ++i)
            verify(items[i].goalPose !== null && items[i].goalPose.id <= 10000)
    }
}
