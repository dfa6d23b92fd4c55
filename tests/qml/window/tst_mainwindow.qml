import QtQuick 2.15
import QtTest 1.2
import tiv.mycom 1.0
import tiv.myplant4 1.0
import tiv.goalposecontainer 1.0
import tiv.pathnetwork 1.0
import tiv.robotcontainer 1.0
import "qrc:/qml/Constants.js" as Global

// The main window with the real singletons against the fleet-server test peer: what each mode shows, what the
// two large buttons do in each mode, how the window follows the fleet, and the popovers over their callers.
WindowTestCase {
    id: testCase
    name: "MainWindow"

    function init() {
        connectToFleetServer()
        window.userInteractionMode = Global.normalUserInteractionMode
        window.popoverMode = Global.popoverInvisible
        window.currentRobotItem = null
        window.newMapName = "Unkown"
    }

    function commandsStartingWith(prefix) {
        return fleetServer.commands().filter(function(command) { return command.indexOf(prefix) === 0 }).length
    }

    function test_modeShowsItsItems_data() {
        return [
            { tag: "normal", mode: Global.normalUserInteractionMode, toolbar: true, accept: false, cancel: false,
              navMapToolbar: false, acceptTip: "na", cancelTip: "na" },
            { tag: "goal-pose selection", mode: Global.goalPoseSelectionUserInteractionMode, toolbar: false,
              accept: true, cancel: false, navMapToolbar: false, acceptTip: "Drive robot to selected pose.",
              cancelTip: "na" },
            { tag: "mapping", mode: Global.mappingUserInteractionMode, toolbar: false, accept: true, cancel: true,
              navMapToolbar: false,
              acceptTip: "Stop mapping, save the newly created map and use the new map as default map.",
              cancelTip: "Stop mapping and discard the newly created map." },
            { tag: "driving", mode: Global.driveRobotUserInteractionMode, toolbar: false, accept: false,
              cancel: false, navMapToolbar: false, acceptTip: "na", cancelTip: "na" },
            { tag: "navigation-map editor", mode: Global.editNavMapMode, toolbar: false, accept: true, cancel: true,
              navMapToolbar: true, acceptTip: "Save changes.", cancelTip: "Discard changes." },
            { tag: "path-network editor", mode: Global.editPathNetworkMode, toolbar: false, accept: true,
              cancel: true, navMapToolbar: false, acceptTip: "Save changes.", cancelTip: "Discard changes." },
            { tag: "select robot for mapping", mode: Global.selectRobotForMappingUserInteractionMode,
              toolbar: false, accept: true, cancel: true, navMapToolbar: false,
              acceptTip: "Use selected robot for mapping.", cancelTip: "Cancel creating new map." },
            { tag: "initial pose", mode: Global.setInitalPoseUserInteractionMode, toolbar: false, accept: true,
              cancel: false, navMapToolbar: false, acceptTip: "Use the current pose as inital pose.",
              cancelTip: "na" },
            { tag: "map management", mode: Global.mapManagementUserInteractionMode, toolbar: false, accept: true,
              cancel: false, navMapToolbar: false, acceptTip: "Exit.", cancelTip: "na" }
        ]
    }

    function test_modeShowsItsItems(data) {
        window.userInteractionMode = data.mode
        compare(item("mainToolbar").visible, data.toolbar)
        compare(item("acceptButton").visible, data.accept)
        compare(item("cancelButton").visible, data.cancel)
        compare(item("editNavMapToolbar").visible, data.navMapToolbar)
        compare(window.acceptButtonTooltip, data.acceptTip)
        compare(window.cancelButtonTooltip, data.cancelTip)
    }

    // Without a selected robot: where each button leaves the window, and what the fleet server is told.
    function test_acceptAndCancel_data() {
        return [
            { tag: "goal-pose selection, accept", mode: Global.goalPoseSelectionUserInteractionMode,
              accept: true, after: Global.normalUserInteractionMode, command: "" },
            { tag: "goal-pose selection, cancel", mode: Global.goalPoseSelectionUserInteractionMode,
              accept: false, after: Global.normalUserInteractionMode, command: "" },
            { tag: "mapping, accept without the mapping robot", mode: Global.mappingUserInteractionMode,
              accept: true, after: Global.mappingUserInteractionMode, command: "" },
            { tag: "mapping, cancel", mode: Global.mappingUserInteractionMode, accept: false,
              after: Global.mappingUserInteractionMode, command: "AbortMapping" },
            { tag: "navigation-map editor, accept", mode: Global.editNavMapMode, accept: true,
              after: Global.normalUserInteractionMode, command: "" },
            { tag: "navigation-map editor, cancel", mode: Global.editNavMapMode, accept: false,
              after: Global.normalUserInteractionMode, command: "" },
            { tag: "path-network editor, accept", mode: Global.editPathNetworkMode, accept: true,
              after: Global.normalUserInteractionMode, command: "ReplacePositions" },
            { tag: "path-network editor, cancel", mode: Global.editPathNetworkMode, accept: false,
              after: Global.normalUserInteractionMode, command: "" },
            { tag: "select robot for mapping, accept without a robot",
              mode: Global.selectRobotForMappingUserInteractionMode, accept: true,
              after: Global.selectRobotForMappingUserInteractionMode, command: "" },
            { tag: "select robot for mapping, cancel", mode: Global.selectRobotForMappingUserInteractionMode,
              accept: false, after: Global.normalUserInteractionMode, command: "" },
            { tag: "initial pose, accept", mode: Global.setInitalPoseUserInteractionMode, accept: true,
              after: Global.normalUserInteractionMode, command: "" },
            { tag: "map management, accept", mode: Global.mapManagementUserInteractionMode, accept: true,
              after: Global.normalUserInteractionMode, command: "" },
            { tag: "driving, accept", mode: Global.driveRobotUserInteractionMode, accept: true,
              after: Global.normalUserInteractionMode, command: "" },
            { tag: "driving, cancel", mode: Global.driveRobotUserInteractionMode, accept: false,
              after: Global.normalUserInteractionMode, command: "" }
        ]
    }

    function test_acceptAndCancel(data) {
        var before = data.command === "" ? 0 : commandsStartingWith(data.command)
        window.userInteractionMode = data.mode
        var button = item(data.accept ? "acceptButton" : "cancelButton")
        if (button.visible)
            clickItem(button)
        else if (data.accept)
            window.acceptClicked()
        else
            window.cancelClicked()
        compare(window.userInteractionMode, data.after)
        compare(window.currentGoalPoseItem, null)
        if (data.command !== "")
            tryVerify(function() { return commandsStartingWith(data.command) === before + 1 }, 10000)
    }

    // The path editor's buttons act on the real models: cancel drops a goal pose added with a click on the map,
    // accept sends the network to the fleet server; the corridor setting comes back either way.
    function test_pathEditorButtonsActOnTheModels() {
        verify(fleetServer.publishDocument("GoalPoses", "{\"DATA\": [{\"id\": 1, \"x\": 1, \"y\": 1}]}"))
        tryCompare(GoalPoseContainer, "count", 1, 10000)
        window.showPathCorridor = false
        window.userInteractionMode = Global.editPathNetworkMode
        compare(window.showPathCorridor, true)
        window.userInteractionSubMode = Global.editPathNetworkAddGoalPoseMode
        var count = GoalPoseContainer.count
        clickItem(window.mapItem, 200, 300)
        compare(GoalPoseContainer.count, count + 1)
        clickItem(item("cancelButton"))
        compare(GoalPoseContainer.count, count)
        compare(window.showPathCorridor, false)

        var networks = fleetServer.editedPathNetworkCount()
        window.userInteractionMode = Global.editPathNetworkMode
        clickItem(item("acceptButton"))
        compare(window.userInteractionMode, Global.normalUserInteractionMode)
        compare(window.showPathCorridor, false)
        tryVerify(function() { return fleetServer.editedPathNetworkCount() === networks + 1 }, 10000)
    }

    // The fleet maps with robot 4: the window follows into the mapping mode with that robot selected, and back.
    function test_fleetInSlamModeShowsMapping() {
        verify(fleetServer.publishDocument("RobotTable", "{\"DATA\": [{\"id\": 4, \"ipaddress\": \""
                                           + fleetServer.refusingAddress + "\"}]}"))
        verify(fleetServer.publishDocument("LocalizationMode", "{\"localization\": \"SLAM\", \"korvellaID\": 4}"))
        tryCompare(window, "userInteractionMode", Global.mappingUserInteractionMode, 10000)
        compare(MyPlant4.slamRobotId, 4)
        // The robot's map item may come a frame after the mode; the window selects it when it comes.
        tryVerify(function() { return window.currentRobotItem && window.currentRobotItem.id() === 4 }, 10000)
        verify(fleetServer.publishDocument("LocalizationMode", "{\"localization\": \"amcl\"}"))
        tryCompare(window, "userInteractionMode", Global.normalUserInteractionMode, 10000)
        verify(fleetServer.publishDocument("RobotTable", "{\"DATA\": []}"))
        tryCompare(RobotContainer, "count", 0, 10000)
    }

    function robotItems() {
        var scene = item("mapScene")
        var found = []
        for (var i = 0; i < scene.children.length; ++i) {
            if (scene.children[i].objectName === "robot")
                found.push(scene.children[i])
        }
        return found
    }

    // A large robot table gets its items over several frames, not in the turn that announces it; in the end
    // every robot has exactly one.
    function test_largeRobotTableIsShownOverSeveralFrames() {
        var entries = []
        for (var id = 1; id <= 300; ++id)
            entries.push({ id: id, ipaddress: fleetServer.refusingAddress })
        // The map takes the table in the same signal, before this case does.
        var atAnnouncement = -1
        var seen = function() {
            if (RobotContainer.count === 300)
                atAnnouncement = robotItems().length
        }
        RobotContainer.countChanged.connect(seen)
        verify(fleetServer.publishDocument("RobotTable", JSON.stringify({ DATA: entries })))
        // The count is announced a turn after it is taken.
        tryVerify(function() { return atAnnouncement !== -1 }, 10000)
        RobotContainer.countChanged.disconnect(seen)
        verify(atAnnouncement > 0 && atAnnouncement < 300, "items at the announcement: " + atAnnouncement)

        tryVerify(function() { return robotItems().length === 300 }, 60000)
        var ids = {}
        var items = robotItems()
        for (var i = 0; i < items.length; ++i)
            ids[items[i].id()] = true
        compare(Object.keys(ids).length, 300)

        verify(fleetServer.publishDocument("RobotTable", "{\"DATA\": []}"))
        tryCompare(RobotContainer, "count", 0, 10000)
        tryVerify(function() { return robotItems().length === 0 }, 10000)
    }

    function test_lostConnectionReturnsToNormalMode() {
        window.userInteractionMode = Global.editNavMapMode
        fleetServer.dropClients()
        tryCompare(MyCom, "connectionStatus", 0, 10000)
        compare(window.userInteractionMode, Global.normalUserInteractionMode)
    }

    function test_settingsPopoverOpensAboveItsButton() {
        var button = item("settingsButton")
        clickItem(button)
        compare(window.popoverMode, Global.popoverSettingsVisible)
        var dialog = item("settingsDialog")
        verify(dialog.visible)
        var corner = button.mapToItem(window.contentItem, 0, 0)
        compare(dialog.x, corner.x)
        compare(dialog.y + dialog.height, corner.y)
        // The arrow's position is a whole pixel.
        compare(dialog.arrowy, Math.floor(button.width / 2))
        verify(button.selected)
    }

    function test_connectPopoverEndsAtItsButtonsRightEdge() {
        var button = item("connectButton")
        clickItem(button)
        compare(window.popoverMode, Global.popoverConnectVisible)
        var dialog = item("connectDialog")
        var corner = button.mapToItem(window.contentItem, 0, 0)
        compare(dialog.x + dialog.width, corner.x + button.width)
        compare(dialog.y + dialog.height, corner.y)
        compare(dialog.arrowy, Math.floor(dialog.width - button.width / 2))
    }

    // An empty spot of the panel keeps the popover; a press-drag-release on the map closes it and neither pans
    // the map nor reaches it.
    function test_clickBesidePopoverOnlyClosesIt() {
        clickItem(item("settingsButton"))
        var dialog = item("settingsDialog")
        mouseClick(dialog, dialog.width / 2, 15)
        compare(window.popoverMode, Global.popoverSettingsVisible)

        var map = window.mapItem
        var xtrans = map.xtrans
        var ytrans = map.ytrans
        mousePress(map, 100, 100)
        mouseMove(map, 160, 190)
        mouseRelease(map, 160, 190)
        compare(window.popoverMode, Global.popoverInvisible)
        compare(map.xtrans, xtrans)
        compare(map.ytrans, ytrans)
    }

    // Peer strings join the rich-text information strip as text, never as markup.
    function test_mapNameInStripIsPlainText() {
        window.newMapName = "<b>Hall</b> & <img src=x>"
        window.userInteractionMode = Global.selectRobotForMappingUserInteractionMode
        window.userInteractionMode = Global.mappingUserInteractionMode
        var strip = item("infoText")
        compare(strip.text, "Creating new map<br>&lt;b&gt;Hall&lt;/b&gt; &amp; &lt;img src=x&gt;")
        verify(item("topInfoBox").visible)
    }

    // A map name longer than the window is cut at the strip's edge, never drawn past it.
    function test_longMapNameStaysInsideTheStrip() {
        window.newMapName = "Hall" + new Array(40).join("_and_more")
        window.userInteractionMode = Global.selectRobotForMappingUserInteractionMode
        window.userInteractionMode = Global.mappingUserInteractionMode
        var strip = item("topInfoBox")
        var text = item("infoText")
        verify(strip.visible)
        verify(text.truncated)
        verify(text.contentWidth <= text.width, text.contentWidth + " > " + text.width)
        verify(text.contentHeight <= strip.height, text.contentHeight + " > " + strip.height)
        compare(text.lineCount, 2)
    }

    function test_versionStandsOverTheToolbar() {
        var label = item("versionLabel")
        compare(label.text, "2.3.8")
        compare(label.textFormat, Text.PlainText)
        verify(label.visible)
    }

    // With a list shown the version stands beside it, not over the list's last entry.
    function test_versionStandsBesideTheList_data() {
        return [
            { tag: "no list", list: Global.visibleListViewNone },
            { tag: "robot list", list: Global.visibleListViewKorvella },
            { tag: "job list", list: Global.visibleListViewJob }
        ]
    }

    function test_versionStandsBesideTheList(data) {
        window.visibleListView = data.list
        var label = item("versionLabel")
        var panel = item("listPanel")
        var right = label.mapToItem(window.contentItem, label.width, 0).x
        if (panel.visible)
            verify(right <= panel.mapToItem(window.contentItem, 0, 0).x, right)
        else
            compare(right, window.width - 5)
        window.visibleListView = Global.visibleListViewNone
    }

    // The toolbars at the top left begin below the information strip while it shows, so that their close buttons
    // and labels are not covered; without the strip they start at the window's top.
    function test_toolbarsBeginBelowTheInformationStrip_data() {
        var toolbars = ["robotToolBar", "stationToolBar", "goalPoseToolBar", "pathToolBar", "navAreaToolBar",
                        "editPathToolbar", "editNavMapToolbar"]
        var rows = []
        for (var i = 0; i < toolbars.length; ++i) {
            rows.push({ tag: toolbars[i] + " under the strip", toolbar: toolbars[i],
                        mode: Global.setInitalPoseUserInteractionMode, strip: true })
            rows.push({ tag: toolbars[i] + " without the strip", toolbar: toolbars[i],
                        mode: Global.normalUserInteractionMode, strip: false })
        }
        return rows
    }

    function test_toolbarsBeginBelowTheInformationStrip(data) {
        window.userInteractionMode = data.mode
        var strip = item("topInfoBox")
        compare(strip.visible, data.strip)
        var top = item(data.toolbar).mapToItem(window.contentItem, 0, 0).y
        compare(top, data.strip ? strip.height : 0)
    }
}
