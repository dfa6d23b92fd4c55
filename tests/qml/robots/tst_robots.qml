import QtQuick 2.15
import QtTest 1.2
import QtQuick.Controls 2.15
import tiv.appsettings 1.0
import "qrc:/qml/Constants.js" as Global

// The operator's view of the fleet in the real window: robot items fed by robot peers, the robot toolbar,
// manual driving checked at the robot peer, the initial pose checked at the fleet peer, path status and drawings.
Item {
    id: root

    property var win: null
    // Robot peers by robot id, once the fleet table names them.
    property var peerOf: ({})

    function window() {
        if (!win) {
            var component = Qt.createComponent("qrc:/qml/main.qml")
            if (component.status !== Component.Ready)
                console.log(component.errorString())
            win = component.createObject(null, { width: 1300, height: 1300 })
        }
        return win
    }

    function entry(id, extra) {
        return "{\"id\": " + id + ", \"ipaddress\": \"" + peers.robotAddress(peerOf[id]) + "\""
               + (extra ? ", " + extra : "") + "}"
    }

    // Publishes the robot table: robot ids with extra fields each.
    function publishRobots(rows) {
        var entries = []
        for (var i = 0; i < rows.length; ++i) {
            if (peerOf[rows[i].id] === undefined)
                peerOf[rows[i].id] = peers.addRobot()
            entries.push(entry(rows[i].id, rows[i].extra))
        }
        return peers.publishDocument("RobotTable", "{\"DATA\": [" + entries.join(",") + "]}")
    }

    function robotItem(id) { return window().robotFromId(id) }
    function sameColor(actual, expected) { return Qt.colorEqual(actual, expected) }
    function content() { return robotItem(1).parent }

    function itemsNamed(parentItem, name) {
        var found = []
        for (var i = 0; i < parentItem.children.length; ++i) {
            if (parentItem.children[i].objectName === name)
                found.push(parentItem.children[i])
        }
        return found
    }

    function visibleCount(list) {
        var count = 0
        for (var i = 0; i < list.length; ++i)
            count += list[i].visible ? 1 : 0
        return count
    }

    function lastVelocity(id) {
        var velocities = peers.velocities(peerOf[id])
        return velocities.length ? velocities[velocities.length - 1] : null
    }

    // The standard fleet: robots 1 and 2 idle, connected, their poses at the origin.
    function standardFleet(test) {
        window()
        test.verify(fleetConnected)
        test.verify(publishRobots([{ id: 1, extra: "\"state\": \"idle\"" }, { id: 2, extra: "\"state\": \"idle\"" }]))
        test.tryVerify(function() { return robotItem(1) !== null && robotItem(2) !== null })
        test.tryVerify(function() { return peers.subscribed(peerOf[1], "pose") && peers.subscribed(peerOf[2], "pose") })
    }

    function resetWindow() {
        var w = window()
        w.userInteractionMode = Global.normalUserInteractionMode
        w.popoverMode = Global.popoverInvisible
        w.currentRobotItem = null
        w.robotToolbarVisible = false
        // Every display of the two robots off.
        for (var id = 1; id <= 2; ++id) {
            var robot = robotItem(id)
            if (!robot)
                continue
            robot.setScanEnabled(false)
            robot.setShowImage0(false)
            robot.robotData.costMapEnabled = false
            robot.robotData.centerViewOnRobot = false
            robot.showLamp = false
            robot.showNavigationPlan = false
            robot.poseManipulationEnabled = false
        }
    }

    SignalSpy {
        id: commandSpy
        target: peers
        signalName: "commandReceived"
    }

    SignalSpy {
        id: costMapSpy
        signalName: "costMapChanged"
    }

    TestCase {
        name: "RobotItems"
        when: true

        function init() { standardFleet(this); resetWindow() }

        // A part that is made only while it shows: it exists and is visible.
        function shown(parentItem, name) {
            var item = findChild(parentItem, name)
            return item !== null && item.visible
        }

        function test_itemsComeAndGoWithTheTable() {
            verify(publishRobots([{ id: 1 }, { id: 2 }, { id: 14 }]))
            tryVerify(function() { return robotItem(14) !== null })
            var robot14 = robotItem(14)
            verify(sameColor(findChild(robot14, "body").color, Global.robotColor[0]))
            verify(sameColor(findChild(robotItem(2), "body").color, Global.robotColor[2]))
            compare(findChild(robot14, "number").text, "14")

            // Its parts in the map layer: the plan with its carrot point, the cost map and the persons.
            var layerParts = ["navigationPlanVis", "carrotPoint", "costMap", "personTrackerVis"]
            var before = layerParts.map(function(name) { return itemsNamed(content(), name).length })
            tryVerify(function() { return peers.subscribed(peerOf[14], "pose") })
            robot14.showNavigationPlan = true
            robot14.setCostMapEnabled(true)
            verify(peers.publishJson(peerOf[14], 2, "{\"persons\": [{\"id\": 1, \"x\": 1, \"y\": 1}]}"))
            tryVerify(function() { return robot14.personTrackerVis !== null })
            for (var i = 0; i < layerParts.length; ++i)
                compare(itemsNamed(content(), layerParts[i]).length, before[i] + 1, layerParts[i])

            verify(publishRobots([{ id: 1 }, { id: 2 }]))
            tryVerify(function() { return robotItem(14) === null })
            // Its parts in the map layer went with it.
            tryVerify(function() {
                for (var i = 0; i < layerParts.length; ++i) {
                    if (itemsNamed(content(), layerParts[i]).length !== before[i])
                        return false
                }
                return true
            })
        }

        // A robot that only moves and reports nothing to show keeps none of the parts that show on request.
        function test_quietRobotMakesNoOptionalParts() {
            verify(publishRobots([{ id: 1 }, { id: 2 }, { id: 15, extra: "\"state\": \"idle\"" }]))
            tryVerify(function() { return robotItem(15) !== null })
            var robot = robotItem(15)
            tryVerify(function() { return peers.subscribed(peerOf[15], "pose") })
            var layerParts = ["navigationPlanVis", "carrotPoint", "costMap", "personTrackerVis"]
            var before = layerParts.map(function(name) { return itemsNamed(content(), name).length })
            // It moves, reports an empty person list and a plan, a carrot point and a cost map that nobody shows.
            verify(peers.publishPose(peerOf[15], 1, 1, 0))
            verify(peers.publishJson(peerOf[15], 2, "{\"persons\": []}"))
            verify(peers.publishJson(peerOf[15], 32, "{\"DATA\": [{\"x\": 0, \"y\": 0, \"c\": 0}]}"))
            verify(peers.publishJson(peerOf[15], 1, "{\"carrotpoint\": {\"x\": 1, \"y\": 2}}"))
            costMapSpy.target = robot.robotData
            verify(peers.publishCostMap(peerOf[15], 8, 4, 0.05, -1.5, 2.5))
            costMapSpy.wait()
            tryCompare(robot, "x", 100)

            compare([robot.carrotPoint, robot.costMap, robot.personTrackerVis, robot.navigationPlanVis,
                     robot.laserScanVis, robot.image0Vis], [null, null, null, null, null, null])
            for (var i = 0; i < layerParts.length; ++i)
                compare(itemsNamed(content(), layerParts[i]).length, before[i], layerParts[i])
            var hidden = ["endTaskButton", "jobErrorBadge", "timelinessBadge", "robotLamp", "spotlight", "glow",
                          "poseManipulator", "mappingSelection"]
            for (var j = 0; j < hidden.length; ++j)
                compare(findChild(robot, hidden[j]), null, hidden[j])

            // Switched on, the cost map shows the one that came before.
            robot.setCostMapEnabled(true)
            verify(robot.costMap !== null)
            tryCompare(robot.costMap, "status", Image.Ready)
            compare(robot.costMap.x, -150)
            compare(robot.costMap.y, 250)
            robot.setCostMapEnabled(false)
            verify(publishRobots([{ id: 1 }, { id: 2 }]))
            tryVerify(function() { return robotItem(15) === null })
        }

        function test_placedAtItsPose() {
            verify(peers.publishPose(peerOf[1], 1.0, 2.0, Math.PI / 2))
            var robot = robotItem(1)
            tryCompare(robot, "x", 100)
            compare(robot.y, -200)
            fuzzyCompare(findChild(robot, "body").rotation, -90, 1e-6)
            fuzzyCompare(robot.initialPose.phi, 90, 1e-6)
        }

        function test_offScreenRobotIsNotDrawn_data() {
            return [
                { tag: "moving only", scan: false, drawnOffScreen: false },
                { tag: "showing its scan", scan: true, drawnOffScreen: true }
            ]
        }

        // A robot far out of the view is not drawn until the view comes to it; one whose scan may reach into the
        // view still is.
        function test_offScreenRobotIsNotDrawn(data) {
            var w = window()
            var robot = robotItem(2)
            robot.setScanEnabled(data.scan)
            verify(peers.publishPose(peerOf[2], 100, -100, 0))
            tryCompare(robot, "x", 10000)
            compare(robot.opacity, data.drawnOffScreen ? 1 : 0)
            w.centerOnRobot(robot)
            compare(robot.opacity, 1)
            w.centerOnRobot(robotItem(1))
            compare(robot.opacity, data.drawnOffScreen ? 1 : 0)
            verify(peers.publishPose(peerOf[2], 0, 0, 0))
            tryCompare(robot, "x", 0)
            compare(robot.opacity, 1)
        }

        function test_badgesFollowTheState() {
            verify(peers.publishDocument("LocalizationMode", "{\"localization\": \"amcl\"}"))
            verify(publishRobots([{ id: 1, extra: "\"state\": \"error\", \"timeliness\": \"InTime\"" }, { id: 2 }]))
            var robot = robotItem(1)
            tryVerify(function() { return shown(robot, "jobErrorBadge") })
            tryVerify(function() { return shown(robot, "timelinessBadge") })
            compare(findChild(robot, "timelinessBadge").source, "qrc:/watch_intime")
            // Not idle while the fleet localises: the end-task button is offered.
            verify(shown(robot, "endTaskButton"))

            verify(publishRobots([{ id: 1, extra: "\"state\": \"idle\", \"timeliness\": \"delayed\"" }, { id: 2 }]))
            tryVerify(function() {
                return shown(robot, "timelinessBadge") && findChild(robot, "timelinessBadge").source == "qrc:/watch_delayed"
            })
            verify(!shown(robot, "jobErrorBadge"))
            verify(!shown(robot, "endTaskButton"))

            verify(publishRobots([{ id: 1, extra: "\"state\": \"idle\", \"timeliness\": \"neutral\"" }, { id: 2 }]))
            tryVerify(function() { return !shown(robot, "timelinessBadge") })
        }

        function test_badgeClicks() {
            var w = window()
            var robot = robotItem(1)
            verify(peers.publishPose(peerOf[1], 5, 5, 0))
            tryCompare(robot, "x", 500)
            w.centerOnRobot(robot)
            verify(peers.publishDocument("LocalizationMode", "{\"localization\": \"amcl\"}"))
            verify(publishRobots([{ id: 1, extra: "\"state\": \"error\"" }, { id: 2 }]))
            tryVerify(function() { return shown(robot, "jobErrorBadge") })
            var badge = findChild(robot, "jobErrorBadge")
            robot.robotData.jobErrorMessage = "<b>Blocked</b> at <i>dock</i>"
            var tip = findChild(badge, "jobErrorTip")
            compare(tip.text, "<b>Blocked</b> at <i>dock</i>")
            compare(tip.contentItem.textFormat, Text.PlainText)
            mouseClick(badge)
            compare(w.currentRobotItem, robot)
            compare(w.popoverMode, Global.popoverRobotJobErrorDialogVisible)
            w.popoverMode = Global.popoverInvisible

            commandSpy.clear()
            mouseClick(findChild(robot, "endTaskButton"))
            commandSpy.wait()
            compare(commandSpy.signalArguments[0][0], "EndTask 1")
        }

        function test_costMapPlacedByItsGeometry() {
            var w = window()
            var robot = robotItem(1)
            robot.setCostMapEnabled(true)
            var costMap = robot.costMap
            verify(costMap.visible)
            verify(peers.publishCostMap(peerOf[1], 8, 4, 0.05, -1.5, 2.5))
            tryCompare(costMap, "status", Image.Ready)
            compare(String(costMap.source).toLowerCase(), "image://mapprovider/costmap1")
            compare(costMap.x, -150)
            compare(costMap.y, 250)
            compare(costMap.sourceSize.width, 8)
            // 0.05 m per pixel is 5 scene pixels.
            var corner = costMap.mapToItem(content(), 8, 4)
            fuzzyCompare(corner.x, -150 + 40, 1e-6)
            fuzzyCompare(corner.y, 250 + 20, 1e-6)
            // Shown only in the normal mode.
            w.userInteractionMode = Global.driveRobotUserInteractionMode
            verify(!costMap.visible)
            w.userInteractionMode = Global.normalUserInteractionMode
            verify(costMap.visible)
            robot.setCostMapEnabled(false)
            verify(!costMap.visible)
        }

        function test_followedRobotStaysCentred() {
            var w = window()
            var robot = robotItem(2)
            var map = w.mapItem
            robot.robotData.centerViewOnRobot = true
            verify(findChild(robot, "spotlight").visible)
            var poses = [[4, -3], [-6, 2]]
            for (var i = 0; i < poses.length; ++i) {
                verify(peers.publishPose(peerOf[2], poses[i][0], poses[i][1], 0))
                tryCompare(robot, "x", 100 * poses[i][0])
                var p = robot.mapToItem(map, 0, 0)
                fuzzyCompare(p.x, map.width / 2, 1)
                fuzzyCompare(p.y, map.height / 2, 1)
            }
        }

        function test_scanShowsAtMostSixHundredPoints() {
            var robot = robotItem(1)
            robot.setScanEnabled(true)
            tryVerify(function() { return peers.subscribed(peerOf[1], "scan0") })
            verify(robot.laserScanVis !== null)
            // The scan is drawn in the robot's frame.
            compare(robot.laserScanVis.rotation, findChild(robot, "body").rotation)
            var ranges = []
            for (var i = 0; i < 700; ++i)
                ranges.push(1.0)
            verify(peers.publishScan(peerOf[1], ranges, [], 0, Math.PI / 2, 10))
            tryCompare(robot.laserScanVis, "shownPoints", 600)
            compare(visibleCount(robot.laserScanVis.points), 600)

            // Ten points, the second with a reflection; the first straight ahead of the robot (1 m along x).
            verify(peers.publishScan(peerOf[1], [1, 1, 1, 1, 1, 1, 1, 1, 1, 1], [0, 5], 0, Math.PI / 2, 10))
            tryCompare(robot.laserScanVis, "shownPoints", 10)
            compare(visibleCount(robot.laserScanVis.points), 10)
            var first = robot.laserScanVis.points[0]
            fuzzyCompare(first.x + first.width / 2, 100, 1e-3)
            fuzzyCompare(first.y + first.height / 2, 0, 1e-3)
            compare(first.width, 4)
            verify(sameColor(robot.laserScanVis.points[1].color, "yellow"))
            verify(sameColor(robot.laserScanVis.points[0].color, "red"))

            robot.setScanEnabled(false)
            compare(robot.laserScanVis, null)
        }

        function test_cameraPictureComesAndGoes() {
            var robot = robotItem(1)
            robot.setShowImage0(true)
            verify(robot.image0Vis !== null)
            tryVerify(function() { return peers.subscribed(peerOf[1], "image0") })
            verify(peers.publishCameraFrame(peerOf[1], 64, 48, "red"))
            tryCompare(robot.image0Vis, "status", Image.Ready)
            compare(String(robot.image0Vis.source).toLowerCase(), "image://cameraimageprovider/1")
            robot.setShowImage0(false)
            compare(robot.image0Vis, null)
        }

        function test_planShowsPointsAndBars() {
            var robot = robotItem(1)
            robot.showNavigationPlan = true
            var plan = robot.navigationPlanVis
            verify(plan !== null)
            verify(peers.publishJson(peerOf[1], 32,
                "{\"DATA\": [{\"x\": 0, \"y\": 0, \"c\": 0}, {\"x\": 1, \"y\": 0, \"c\": 0.5}, {\"x\": 1, \"y\": 1, \"c\": 0.25}]}"))
            tryCompare(plan, "pointCount", 3)
            compare(plan.segmentCount, 2)
            // The second point, at (1, 0) m, is centred on scene (100, 0); the plan is one item, not one per part.
            compare(plan.pointAt(1), Qt.point(100, 0))
            compare(plan.pointAt(2), Qt.point(100, -100))
            compare(plan.children.length, 0)
            var bar = plan.segmentColor(1)
            fuzzyCompare(bar.r, 0.25, 0.01)
            fuzzyCompare(bar.g, 0.75, 0.01)
            compare(bar.b, 0)

            verify(peers.publishJson(peerOf[1], 32, "{\"DATA\": []}"))
            tryCompare(plan, "pointCount", 0)
            compare(plan.segmentCount, 0)

            verify(peers.publishJson(peerOf[1], 1, "{\"carrotpoint\": {\"x\": 1, \"y\": 2}}"))
            var carrot = robot.carrotPoint
            tryCompare(carrot, "x", 100)
            compare(carrot.y, -200)
            verify(carrot.visible)
            robot.showNavigationPlan = false
            compare(robot.navigationPlanVis, null)
            verify(!carrot.visible)
        }

        function test_elevenPersonsShowTen() {
            var robot = robotItem(2)
            var persons = []
            for (var i = 0; i < 11; ++i)
                persons.push("{\"id\": " + i + ", \"x\": " + i + ", \"y\": 1" + (i === 0 ? ", \"followed\": true" : "") + "}")
            verify(peers.publishJson(peerOf[2], 2, "{\"persons\": [" + persons.join(",") + "]}"))
            tryVerify(function() { return robot.personTrackerVis !== null })
            var views = robot.personTrackerVis.persons
            tryVerify(function() { return visibleCount(views) === 10 })
            compare(views[3].x, 300)
            compare(views[3].y, -100)
            verify(views[0].glow)
            verify(!views[1].glow)

            // A click on a person points the robot's running person-following job at it.
            verify(peers.publishDocument("JobList",
                "{\"DATA\": [{\"id\": 55, \"robotid\": 2, \"type\": \"followperson\", \"state\": \"started\"}]}"))
            window().mapItem.centerOnItem(views[3])
            commandSpy.clear()
            mouseClick(views[3])
            commandSpy.wait()
            var command = commandSpy.signalArguments[0][0].split(" ")
            compare(command.slice(0, 3), ["UpdateJob", "StartFollowPerson", "55"])
            fuzzyCompare(Number(command[3]), 3, 1e-9)
            fuzzyCompare(Number(command[4]), 1, 1e-9)
        }

        function test_lampsShowTheOutputs() {
            var robot = robotItem(1)
            robot.showLamp = true
            var lamp = findChild(robot, "robotLamp")
            verify(lamp.visible)
            verify(peers.publishOutputs(peerOf[1], [false, false, true, false, true, false, false, false]))
            tryVerify(function() { return sameColor(findChild(lamp, "redLamp").color, "#ff0000") })
            verify(sameColor(findChild(lamp, "yellowLamp").color, "#776300"))
            verify(sameColor(findChild(lamp, "greenLamp").color, "#00FF00"))
            robot.showLamp = false
        }

        function test_clickSelectsAndOpensToolbar() {
            var w = window()
            var robot = robotItem(2)
            verify(peers.publishPose(peerOf[2], 3, 0, 0))
            tryCompare(robot, "x", 300)
            w.centerOnRobot(robot)
            mouseClick(findChild(robot, "robotPointer"))
            compare(w.currentRobotItem, robot)
            verify(w.robotToolbarVisible)
            // The current robot glows orange in place of its shadow; the others keep their shadows.
            verify(sameColor(findChild(robot, "glow").color, "orange"))
            compare(findChild(robot, "body").source, "image://robotbody/lightblue")
            compare(findChild(robotItem(1), "body").source, "image://robotbody/lightgrey/shadow")
            compare(findChild(robotItem(1), "glow"), null)
        }
    }

    TestCase {
        name: "RobotList"
        when: true

        function init() { standardFleet(this); resetWindow() }
        function cleanup() { window().visibleListView = Global.visibleListViewNone }

        function test_entryLampShowsTheOutputs_data() {
            return [
                { tag: "red and green", outputs: [false, false, true, false, true, false, false, false],
                  red: "#ff0000", yellow: "#776300", green: "#00FF00" },
                { tag: "yellow", outputs: [false, false, false, true, false, false, false, false],
                  red: "#7F0000", yellow: "#FFD800", green: "#006300" }
            ]
        }

        function entryTitles(list) {
            var titles = []
            var entries = itemsNamed(list.contentItem, "robotEntry")
            for (var i = 0; i < entries.length; ++i)
                titles.push(findChild(entries[i], "title").text)
            return titles.sort()
        }

        // Hidden, the list keeps no entries that would follow every robot's pose; opened, it shows every robot.
        function test_hiddenListMakesNoEntries() {
            var w = window()
            var list = findChild(w.contentItem, "robotListView")
            verify(!list.visible)
            compare(list.count, 0)
            compare(entryTitles(list), [])

            w.visibleListView = Global.visibleListViewKorvella
            tryCompare(list, "count", 2)
            tryVerify(function() { return entryTitles(list).join(",") === "ID: 1,ID: 2" })
            w.visibleListView = Global.visibleListViewJob
            verify(!list.visible)
            compare(list.count, 0)
            tryVerify(function() { return entryTitles(list).length === 0 })
            // The robot table changes while the list is hidden: opened again, it shows the robots of now.
            verify(publishRobots([{ id: 1 }, { id: 2 }, { id: 3 }]))
            tryVerify(function() { return robotItem(3) !== null })
            w.visibleListView = Global.visibleListViewKorvella
            tryCompare(list, "count", 3)
            tryVerify(function() { return entryTitles(list).join(",") === "ID: 1,ID: 2,ID: 3" })
            verify(publishRobots([{ id: 1 }, { id: 2 }]))
            tryVerify(function() { return robotItem(3) === null })
        }

        // The robot list's entry shows the robot's signal tower with the lamps of the map's robot item.
        function test_entryLampShowsTheOutputs(data) {
            var w = window()
            w.visibleListView = Global.visibleListViewKorvella
            var list = findChild(w.contentItem, "robotListView")
            tryVerify(function() { return list.itemAtIndex(0) !== null })
            var lamp = findChild(list.itemAtIndex(0), "robotLamp")
            // Entries are made when the list opens; their column and row place them in the next frame's polish.
            var row = lamp.parent.parent
            tryVerify(function() { return !isPolishScheduled(row) && !isPolishScheduled(row.parent) })
            verify(lamp.visible)
            compare(lamp.robotData, robotItem(1).robotData)
            compare([lamp.width, lamp.height, lamp.rotation], [25, 50, 90])
            // Turned, it lies along the row, 50 wide and 25 high, right of the title.
            var entry = list.itemAtIndex(0)
            var corner = lamp.mapToItem(entry, 0, 0)
            var opposite = lamp.mapToItem(entry, lamp.width, lamp.height)
            fuzzyCompare(Math.abs(opposite.x - corner.x), 50, 1e-6)
            fuzzyCompare(Math.abs(opposite.y - corner.y), 25, 1e-6)
            var title = findChild(entry, "title")
            verify(Math.min(corner.x, opposite.x) >= title.mapToItem(entry, title.width, 0).x)
            verify(peers.publishOutputs(peerOf[1], data.outputs))
            tryVerify(function() { return sameColor(findChild(lamp, "redLamp").color, data.red) })
            tryVerify(function() { return sameColor(findChild(lamp, "yellowLamp").color, data.yellow) })
            tryVerify(function() { return sameColor(findChild(lamp, "greenLamp").color, data.green) })
        }
    }

    TestCase {
        id: toolbarCase
        name: "RobotToolBar"
        when: true

        function toolbar() { return findChild(window().contentItem, "robotToolBar") }

        function init() {
            standardFleet(this)
            resetWindow()
            window().currentRobotItem = robotItem(1)
            window().robotToolbarVisible = true
        }

        function test_toggles_data() {
            return [
                { tag: "scan", button: "scanButton", state: "scanEnabled", owner: "robotData",
                  tip: " data from rangefinder." },
                { tag: "camera", button: "cameraButton", state: "showImage0", owner: "robotData",
                  tip: " camera image." },
                { tag: "lamp", button: "lampButton", state: "showLamp", owner: "item",
                  tip: " robot signal lamp." },
                { tag: "cost map", button: "costMapButton", state: "costMapEnabled", owner: "robotData",
                  tip: " costmap." },
                { tag: "plan", button: "planButton", state: "showNavigationPlan", owner: "item",
                  tip: " navigation plan." }
            ]
        }

        // Each toggle shows the current robot's state, and a click toggles it on that robot.
        function test_toggles(data) {
            var robot = robotItem(1)
            var owner = data.owner === "item" ? robot : robot.robotData
            var button = findChild(toolbar(), data.button)
            verify(button.visible)
            verify(button.enabled)
            compare(button.selected, false)
            verify(button.ToolTip.text.indexOf("Show") === 0)
            verify(button.ToolTip.text.indexOf(data.tip.trim()) > 0)
            mouseClick(button)
            compare(owner[data.state], true)
            compare(button.selected, true)
            verify(button.ToolTip.text.indexOf("Hide") === 0)

            // Another robot becomes current: the button shows that robot's state.
            window().currentRobotItem = robotItem(2)
            compare(button.selected, false)
            window().currentRobotItem = robot
            compare(button.selected, true)
            mouseClick(button)
            compare(owner[data.state], false)
        }

        // Buttons offered in each mode; the display toggles, centring and removal are always offered.
        function test_enabledByMode_data() {
            return [
                { tag: "normal", mode: Global.normalUserInteractionMode, hide: true, pose: true, drive: true, goTo: true },
                { tag: "target pose", mode: Global.goalPoseSelectionUserInteractionMode,
                  hide: false, pose: false, drive: false, goTo: true },
                { tag: "driving", mode: Global.driveRobotUserInteractionMode,
                  hide: false, pose: false, drive: true, goTo: false },
                { tag: "initial pose", mode: Global.setInitalPoseUserInteractionMode,
                  hide: false, pose: true, drive: false, goTo: false },
                { tag: "path editor", mode: Global.editPathNetworkMode,
                  hide: false, pose: false, drive: false, goTo: false }
            ]
        }

        function test_enabledByMode(data) {
            var w = window()
            w.userInteractionMode = data.mode
            w.currentRobotItem = robotItem(1)
            var bar = toolbar()
            compare(findChild(bar, "hideRobotToolbarButton").enabled, data.hide)
            compare(findChild(bar, "initialPoseButton").enabled, data.pose)
            compare(findChild(bar, "driveButton").enabled, data.drive)
            compare(findChild(bar, "goToPoseButton").enabled, data.goTo)
            var always = ["centerOnRobotButton", "scanButton", "cameraButton", "lampButton", "costMapButton",
                          "followButton", "planButton", "removeFromPathNetworkButton"]
            for (var i = 0; i < always.length; ++i)
                verify(findChild(bar, always[i]).enabled, always[i])
            verify(!findChild(bar, "followPersonButton").visible)
            w.userInteractionMode = Global.normalUserInteractionMode
        }

        function test_followTogglesCentring() {
            var button = findChild(toolbar(), "followButton")
            compare(button.ToolTip.text, "Enable center view on robot-")
            mouseClick(button)
            verify(robotItem(1).robotData.centerViewOnRobot)
            verify(findChild(robotItem(1), "spotlight").visible)
            compare(button.ToolTip.text, "Disable center view on robot-")
            mouseClick(button)
            verify(!robotItem(1).robotData.centerViewOnRobot)
        }

        function test_modeButtons_data() {
            return [
                { tag: "drive", button: "driveButton", mode: Global.driveRobotUserInteractionMode,
                  offTip: "Start manual driving of robot 1.", onTip: "Cancel driving robot 1." },
                { tag: "go to pose", button: "goToPoseButton", mode: Global.goalPoseSelectionUserInteractionMode,
                  offTip: "Start setting target pose for robot 1.", onTip: "Cancel setting target pose for robot 1." }
            ]
        }

        function test_modeButtons(data) {
            var w = window()
            var button = findChild(toolbar(), data.button)
            compare(button.ToolTip.text, data.offTip)
            mouseClick(button)
            compare(w.userInteractionMode, data.mode)
            verify(button.selected)
            compare(button.ToolTip.text, data.onTip)
            // The other mode buttons are not offered meanwhile.
            verify(!findChild(toolbar(), "initialPoseButton").enabled)
            verify(!findChild(toolbar(), "hideRobotToolbarButton").enabled)
            mouseClick(button)
            compare(w.userInteractionMode, Global.normalUserInteractionMode)
            verify(!button.selected)
            // Starting the mode closes an open popover (whose background takes clicks, so the click is direct).
            w.popoverMode = Global.popoverSettingsVisible
            button.clickedCallback()
            compare(w.popoverMode, Global.popoverInvisible)
            compare(w.userInteractionMode, data.mode)
            w.userInteractionMode = Global.normalUserInteractionMode
        }

        function test_hideButtonClosesTheToolbar() {
            var button = findChild(toolbar(), "hideRobotToolbarButton")
            compare(button.ToolTip.text, "Hide robot toolbar.")
            verify(sameColor(button.color, Global.robotColor[1]))
            mouseClick(button)
            verify(!window().robotToolbarVisible)
            compare(window().currentRobotItem, null)
        }

        function test_nameAndCentring() {
            var button = findChild(toolbar(), "centerOnRobotButton")
            compare(findChild(button, "robotName").text, "Robot 1")
            compare(button.ToolTip.text, "Center view on robot.")
            mouseClick(button)
            // The robot at the origin now lies in the middle of the map view.
            var map = window().mapItem
            var p = robotItem(1).mapToItem(map, 0, 0)
            fuzzyCompare(p.x, map.width / 2, 1)
            fuzzyCompare(p.y, map.height / 2, 1)
        }

        function test_removeFromPathNetwork() {
            var button = findChild(toolbar(), "removeFromPathNetworkButton")
            compare(button.ToolTip.text, "Remove robot 1 from path network.")
            commandSpy.clear()
            mouseClick(button)
            commandSpy.wait()
            compare(commandSpy.signalArguments[0][0], "ClearAllPathNetworkNodes 1")
            window().currentRobotItem = null
            compare(button.ToolTip.text, "Remove robot na from path network.")
        }
    }

    TestCase {
        name: "InitialPose"
        when: true

        function init() {
            standardFleet(this)
            resetWindow()
            window().currentRobotItem = robotItem(1)
            window().robotToolbarVisible = true
        }

        function startSettingPose() {
            var button = findChild(findChild(window().contentItem, "robotToolBar"), "initialPoseButton")
            compare(button.ToolTip.text, "Set the initial pose of robot 1.")
            mouseClick(button)
            compare(window().userInteractionMode, Global.setInitalPoseUserInteractionMode)
            verify(robotItem(1).poseManipulationEnabled)
            compare(button.ToolTip.text, "Cancel setting the inital pose of robot 1.")
            return button
        }

        function test_dragTurnAndAccept() {
            var robot = robotItem(1)
            robot.setScanEnabled(true)
            verify(peers.publishPose(peerOf[1], 0, 0, 0))
            tryVerify(function() { return robot.x === 0 && robot.y === 0 && robot.initialPose.phi === 0 })
            window().centerOnRobot(robot)
            startSettingPose()
            verify(robot.scanEnabled())
            var handle = findChild(robot, "poseManipulator")
            verify(handle.visible)
            var area = findChild(handle, "poseHandleArea")
            // The disc: 100 scene pixels right and 100 down is one metre along x and one back along y.
            // The handle goes with the pose, so the pointer's place on it is where it was pressed.
            mousePress(area, 100, 100)
            mouseMove(area, 200, 200, -1, Qt.LeftButton)
            mouseRelease(area, 100, 100)
            fuzzyCompare(robot.initialPose.x, 1, 1e-6)
            fuzzyCompare(robot.initialPose.y, -1, 1e-6)
            fuzzyCompare(robot.x, 100, 1e-6)
            fuzzyCompare(robot.y, 100, 1e-6)
            // The ring: from 80 right of the centre to 80 above it is a quarter turn counter-clockwise.
            mousePress(area, 180, 100)
            mouseMove(area, 160, 60, -1, Qt.LeftButton)
            mouseMove(area, 100, 20, -1, Qt.LeftButton)
            mouseRelease(area, 100, 20)
            fuzzyCompare(robot.initialPose.phi, 90, 1e-6)
            fuzzyCompare(findChild(robot, "body").rotation, -90, 1e-6)
            fuzzyCompare(findChild(handle, "ring").rotation, -90, 1e-6)

            commandSpy.clear()
            window().acceptClicked()
            commandSpy.wait()
            var command = commandSpy.signalArguments[0][0].split(" ")
            compare(command.length, 5)
            compare(command[0], "SetRobotPose")
            compare(command[1], "1")
            fuzzyCompare(Number(command[2]), 1, 1e-9)
            fuzzyCompare(Number(command[3]), -1, 1e-9)
            fuzzyCompare(Number(command[4]), 90, 1e-9)
            verify(!robot.poseManipulationEnabled)
            verify(!robot.scanEnabled())
            compare(window().userInteractionMode, Global.normalUserInteractionMode)
            // Shown where it was put, then where the robot reports itself.
            fuzzyCompare(robot.x, 100, 1e-6)
            tryCompare(robot, "x", 0, 5000)
        }

        function test_cancelReturnsToReportedPose() {
            var robot = robotItem(1)
            verify(peers.publishPose(peerOf[1], 2, 0, 0))
            tryCompare(robot, "x", 200)
            window().centerOnRobot(robot)
            var button = startSettingPose()
            var area = findChild(findChild(robot, "poseManipulator"), "poseHandleArea")
            mousePress(area, 100, 100)
            mouseMove(area, 150, 100, -1, Qt.LeftButton)
            mouseRelease(area, 100, 100)
            fuzzyCompare(robot.x, 250, 1e-6)
            mouseClick(button)
            compare(robot.x, 200)
            verify(!robot.poseManipulationEnabled)
            verify(!robot.scanEnabled())
            compare(window().userInteractionMode, Global.normalUserInteractionMode)
        }
    }

    TestCase {
        name: "ManualDriving"
        when: true

        function pad() { return findChild(window().contentItem, "driveRobotVis") }

        function init() {
            standardFleet(this)
            resetWindow()
            window().currentRobotItem = robotItem(1)
            window().userInteractionMode = Global.driveRobotUserInteractionMode
            verify(pad().visible)
        }

        function cleanup() { resetWindow() }

        // Waits until the robot has received `ticks` more commands equal to the expected one, after it got it once.
        function expectVelocities(expected, ticks) {
            tryVerify(function() {
                var v = lastVelocity(1)
                return v !== null && Math.abs(v[0] - expected[0]) < 1e-4 && Math.abs(v[1] - expected[1]) < 1e-4
                       && Math.abs(v[2] - expected[2]) < 1e-4
            }, 5000, "robot receives " + expected)
            var seen = peers.velocities(peerOf[1]).length
            tryVerify(function() { return peers.velocities(peerOf[1]).length >= seen + ticks })
            var v = lastVelocity(1)
            fuzzyCompare(v[0], expected[0], 1e-4)
            fuzzyCompare(v[1], expected[1], 1e-4)
            fuzzyCompare(v[2], expected[2], 1e-4)
        }

        // The drive area is 1000 x 1000 pixels; its top 100 pixels are the side strip.
        function test_drags_data() {
            return [
                { tag: "dead zone up", area: "mainArea", dx: 0, dy: -50, v: [0, 0, 0] },
                { tag: "dead zone left", area: "mainArea", dx: -50, dy: 0, v: [0, 0, 0] },
                { tag: "dead zone edge right", area: "mainArea", dx: 60, dy: 0, v: [0, 0, 0] },
                { tag: "forward", area: "mainArea", dx: 0, dy: -160, v: [0.1, 0, 0] },
                { tag: "backward", area: "mainArea", dx: 0, dy: 160, v: [-0.1, 0, 0] },
                { tag: "turn clockwise", area: "mainArea", dx: 260, dy: 0, v: [0, 0, -0.4] },
                { tag: "turn counter-clockwise", area: "mainArea", dx: -260, dy: 0, v: [0, 0, 0.4] },
                { tag: "forward and turn", area: "mainArea", dx: -160, dy: -260, v: [0.2, 0, 0.2] },
                { tag: "long drag held at maxvel", area: "mainArea", dx: 0, dy: -900, v: [0.5, 0, 0] },
                { tag: "long drag held at maxrot", area: "mainArea", dx: 900, dy: 0, v: [0, 0, -1.0] },
                { tag: "strip left", area: "stripArea", dx: -260, dy: 0, v: [0, 0.2, 0] },
                { tag: "strip right", area: "stripArea", dx: 160, dy: 0, v: [0, -0.1, 0] },
                { tag: "strip dead zone", area: "stripArea", dx: 50, dy: 30, v: [0, 0, 0] },
                { tag: "strip held at maxvel", area: "stripArea", dx: -990, dy: 0, v: [0, 0.5, 0] }
            ]
        }

        function test_drags(data) {
            var area = findChild(pad(), data.area)
            var startX = data.area === "stripArea" ? (data.dx < 0 ? 995 : 5) : 500
            var startY = data.area === "stripArea" ? 50 : (data.dy > 0 ? 105 : (data.dy < 0 ? 899 : 500))
            if (data.area === "mainArea" && data.dx !== 0)
                startX = data.dx > 0 ? 5 : 995
            mousePress(area, startX, startY)
            mouseMove(area, startX + data.dx / 2, startY + data.dy / 2, -1, Qt.LeftButton)
            mouseMove(area, startX + data.dx, startY + data.dy, -1, Qt.LeftButton)
            expectVelocities(data.v, 3)
            mouseRelease(area, startX + data.dx, startY + data.dy)
            expectVelocities([0, 0, 0], 1)
            compare(pad().vx, 0)
            compare(pad().vy, 0)
            compare(pad().omega, 0)
        }

        function dragForward() {
            var area = findChild(pad(), "mainArea")
            mousePress(area, 500, 700)
            mouseMove(area, 500, 620, -1, Qt.LeftButton)
            mouseMove(area, 500, 540, -1, Qt.LeftButton)
            expectVelocities([0.1, 0, 0], 2)
            return area
        }

        // Every way of ending a drag leaves the robot with a zero velocity last.
        function test_leavingDriveModeStops() {
            var area = dragForward()
            window().cancelClicked()
            verify(!pad().visible)
            tryVerify(function() { var v = lastVelocity(1); return v[0] === 0 && v[1] === 0 && v[2] === 0 })
            compare(pad().vx, 0)
        }

        function test_modeChangeDuringDragStops() {
            var area = dragForward()
            window().userInteractionMode = Global.mappingUserInteractionMode
            // The pad stays for mapping, but the drag has ended; mapping makes the mapping robot (none) current.
            verify(pad().visible)
            compare(pad().vx, 0)
            tryVerify(function() { var v = lastVelocity(1); return v[0] === 0 && v[1] === 0 && v[2] === 0 })
            mouseMove(area, 500, 300, -1, Qt.LeftButton)
            compare(pad().vx, 0)
            mouseRelease(area, 500, 300)
        }

        function test_cancelledDragStops() {
            var area = dragForward()
            // The pointer's grab is taken from the pad: its drag is cancelled.
            area.visible = false
            area.visible = true
            expectVelocities([0, 0, 0], 2)
            compare(pad().vx, 0)
            mouseRelease(area, 500, 540)
        }

        function test_withoutCurrentRobotNothingIsSent() {
            window().currentRobotItem = null
            var area = findChild(pad(), "mainArea")
            var before = peers.velocities(peerOf[1]).length
            mousePress(area, 500, 800)
            mouseMove(area, 500, 600, -1, Qt.LeftButton)
            mouseMove(area, 500, 540, -1, Qt.LeftButton)
            verify(pad().vx > 0)
            mouseRelease(area, 500, 540)
            compare(pad().vx, 0)
            // Robot 2 gets a command once it is current: the pad ran all along without sending.
            window().currentRobotItem = robotItem(2)
            tryVerify(function() { return peers.velocities(peerOf[2]).length > 0 })
            // Robot 1 got nothing but the zeros that were under way when it stopped being current.
            var received = peers.velocities(peerOf[1])
            for (var i = before; i < received.length; ++i)
                compare(received[i], [0, 0, 0])
        }
    }

    TestCase {
        name: "PathStatus"
        when: true

        function layer() { return findChild(window().contentItem, "pathStatusVis") }

        function labelOf(id) {
            var labels = itemsNamed(layer(), "pathStatusLabel")
            for (var i = 0; i < labels.length; ++i) {
                if (labels[i].pointId === id)
                    return labels[i]
            }
            return null
        }

        function init() { window(); resetWindow() }

        function test_squaresTakeTheStatusColours() {
            verify(peers.publishDocument("PathLayout",
                "{\"DATA\": [{\"id\": 7, \"x\": 2.0, \"y\": -1.5}, {\"id\": 8, \"x\": 0, \"y\": 0}]}"))
            tryVerify(function() { return layer().shownPlaceOf(7) !== undefined })
            // The square is drawn centred on the point's place in the layer.
            compare(layer().shownPlaceOf(7).x, 200)
            compare(layer().shownPlaceOf(7).y, 150)
            compare(layer().shownPointCount(), 2)
            // Labels exist while the operator asks for the ids, from the square's centre.
            compare(labelOf(7), null)
            window().pathStatusNodeIdNumberVisible = true
            compare(labelOf(7).text, "7")
            compare(labelOf(7).x, 190)
            compare(labelOf(7).y, 140)
            window().pathStatusNodeIdNumberVisible = false
            compare(labelOf(7), null)
            compare(itemsNamed(layer(), "pathStatusLabel").length, 0)
            // A new point has status 0 until the fleet reports another.
            verify(sameColor(layer().shownColorOf(7), "lightgrey"))

            var statuses = [[2, "green"], [1, "red"], [0, "lightgrey"], [3, "yellow"], [9, "yellow"], [-1, "yellow"]]
            for (var i = 0; i < statuses.length; ++i) {
                verify(peers.publishDocument("PathStatus",
                    "{\"STATUS\": [{\"id\": 7, \"sts\": " + statuses[i][0] + ", \"rId\": 1}]}"))
                tryVerify(function() { return sameColor(layer().shownColorOf(7), statuses[i][1]) })
            }
            compare(layer().shownPlaceOf(7).x, 200)

            // A new layout without point 8 removes its square; point 7's square moves.
            verify(peers.publishDocument("PathLayout", "{\"DATA\": [{\"id\": 7, \"x\": 1, \"y\": 1}]}"))
            tryVerify(function() { return layer().shownPlaceOf(8) === undefined })
            compare(layer().shownPointCount(), 1)
            compare(layer().shownPlaceOf(7).x, 100)
            compare(layer().shownPlaceOf(7).y, -100)
        }
    }

    TestCase {
        name: "DebugDrawings"
        when: true

        function layer() { return findChild(window().contentItem, "debugVis") }

        // The view of the drawing with that key, of the robot 2 that sends them all.
        function drawing(name, key) {
            var found = itemsNamed(layer(), name)
            for (var i = 0; i < found.length; ++i) {
                var data = found[i].debugLineData || found[i].debugCircleData || found[i].debugTextData
                           || found[i].debugImageData
                if (data && data.key === key)
                    return found[i]
            }
            return null
        }

        function init() {
            standardFleet(this)
            resetWindow()
            AppSettings.showDebugVis = true
        }

        function test_geometryOfTheKinds() {
            verify(peers.publishJson(peerOf[2], 34,
                "{\"lines\": [{\"key\": \"l\", \"x0\": 0, \"y0\": 0, \"x1\": 1, \"y1\": 1, \"width\": 0.1, \"color\": \"red\"}],"
                + " \"circles\": [{\"key\": \"c\", \"x\": 1, \"y\": 1, \"radius\": 0.5, \"lineWidth\": 0.05,"
                + " \"color\": \"blue\", \"fillColor\": \"white\"}]}"))
            tryVerify(function() { return drawing("debugVisLine", "l") !== null && drawing("debugVisCircle", "c") !== null })
            var line = drawing("debugVisLine", "l")
            fuzzyCompare(line.width, 141.42, 0.01)
            fuzzyCompare(line.height, 10, 1e-6)
            fuzzyCompare(line.rotation, -45, 1e-6)
            fuzzyCompare(line.x + line.width / 2, 50, 1e-6)
            fuzzyCompare(line.y + line.height / 2, -50, 1e-6)
            verify(sameColor(line.color, "red"))

            var circle = drawing("debugVisCircle", "c")
            compare(circle.x, 50)
            compare(circle.y, -150)
            compare(circle.width, 100)
            compare(circle.height, 100)
            compare(circle.borderWidth, 5)
            compare(circle.radius, 50)
        }

        function test_textSetsOnlyItsProperties() {
            verify(peers.publishJson(peerOf[2], 34,
                "{\"texts\": [{\"key\": \"t\", \"text\": \"<b>A</b>\", \"x\": 1, \"y\": 2, \"font.pixelSize\": 20,"
                + " \"visible\": false, \"textFormat\": 1, \"width\": 999, \"nothing.here\": 3}]}"))
            tryVerify(function() { return drawing("debugVisText", "t") !== null })
            var text = drawing("debugVisText", "t")
            compare(text.text, "<b>A</b>")
            compare(text.textFormat, Text.PlainText)
            compare(text.x, 100)
            compare(text.y, -200)
            compare(text.font.pixelSize, 20)
            verify(sameColor(text.color, "blue"))
            verify(text.width !== 999)
            verify(text.visible)
        }

        function test_imageFromTheDrawingsProvider() {
            verify(peers.publishImageDrawing(peerOf[2], "i", 1.5, -0.5, 0.5, 30, 20))
            tryVerify(function() { return drawing("debugVisImage", "i") !== null })
            var image = drawing("debugVisImage", "i")
            tryCompare(image, "status", Image.Ready)
            compare(String(image.source).toLowerCase(), "image://debugobjectsimageprovider/2:i")
            compare(image.x, 150)
            compare(image.y, 50)
            compare(image.width, 30)
            compare(image.height, 20)
            compare(image.opacity, 0.5)
            compare(image.sourceSize.width, 30)
        }

        function test_hiddenWithTheSetting() {
            verify(peers.publishJson(peerOf[2], 34,
                "{\"circles\": [{\"key\": \"h\", \"x\": 0, \"y\": 0, \"radius\": 1, \"lineWidth\": 0}]}"))
            tryVerify(function() { return drawing("debugVisCircle", "h") !== null })
            var circle = drawing("debugVisCircle", "h")
            var shown = AppSettings.showDebugVis
            AppSettings.showDebugVis = false
            verify(!circle.visible)
            verify(peers.publishJson(peerOf[2], 34,
                "{\"circles\": [{\"key\": \"h\", \"x\": 2, \"y\": 0, \"radius\": 1, \"lineWidth\": 0}]}"))
            tryCompare(circle, "x", 100)
            AppSettings.showDebugVis = true
            verify(circle.visible)
            compare(drawing("debugVisCircle", "h"), circle)
            AppSettings.showDebugVis = shown
        }
    }
}
