import QtQuick 2.15
import QtTest 1.2
import tiv.myplant4 1.0
import tiv.robotcontainer 1.0
import tiv.jobcontainer 1.0
import tiv.goalposecontainer 1.0
import "qrc:/qml/Constants.js" as Global
import "Fixture.js" as Fixture

// The robot and job lists in the whole window, following the fleet-server peer's documents.
TestCase {
    id: testCase
    name: "Lists"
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

    function commandSince(first, prefix) {
        var commands = peers.commands()
        for (var i = commands.length - 1; i >= first; --i) {
            if (commands[i].indexOf(prefix + " ") === 0 || commands[i] === prefix)
                return commands[i]
        }
        return ""
    }

    function initTestCase() {
        window = Qt.createComponent("qrc:/qml/main.qml").createObject(null)
        verify(window)
        waitForRendering(window.contentItem)
    }

    function cleanupTestCase() {
        window.destroy()
    }

    function init() {
        deliver("RobotTable", '{"DATA": []}')
        deliver("JobList", '{"DATA": []}')
    }

    function test_robotListFollowsTheTable() {
        window.visibleListView = Global.visibleListViewKorvella
        var list = item("robotListView")
        tryCompare(list, "count", 0)
        tryCompare(Fixture.find(list, "emptyText"), "visible", true)
        deliver("RobotTable", '{"DATA": [{"id": 3, "ipaddress": "127.0.0.1:30003"}]}')
        tryCompare(list, "count", 1)
        tryCompare(Fixture.find(list, "emptyText"), "visible", false)
        tryVerify(function() { return list.itemAtIndex(0) !== null })
        var entry = list.itemAtIndex(0)
        compare(Fixture.find(entry, "title").text, "ID: 3")
        compare(entry.height, 35)
        mouseClick(Fixture.find(entry, "expandImage"))
        compare(entry.state, "Detail")
        compare(entry.height, 30 + 4 * 18 + 2 * 5 + 4 * 5)
        var lines = Fixture.findAll(entry, "detailLine")
        compare(lines.length, 4)
        compare(lines[0].text, "Address: 127.0.0.1:30003")
        verify(lines[3].visible)
        mouseClick(Fixture.find(entry, "expandImage"))
        compare(entry.height, 35)
        deliver("RobotTable", '{"DATA": []}')
        tryCompare(list, "count", 0)
    }

    // The window rectangle that an item covers on screen, turned as it is drawn.
    function drawnRect(target) {
        var corners = [[0, 0], [target.width, 0], [0, target.height], [target.width, target.height]]
        var xs = [], ys = []
        for (var i = 0; i < corners.length; ++i) {
            var point = target.mapToItem(window.contentItem, corners[i][0], corners[i][1])
            xs.push(point.x)
            ys.push(point.y)
        }
        return { left: Math.min.apply(null, xs), right: Math.max.apply(null, xs),
                 top: Math.min.apply(null, ys), bottom: Math.max.apply(null, ys) }
    }

    // The title shows the whole id, and ends before the lamp that lies turned beside it.
    function test_titleStandsClearOfTheLamp_data() {
        return [ { tag: "1", id: 1 }, { tag: "100", id: 100 }, { tag: "1000", id: 1000 } ]
    }

    function test_titleStandsClearOfTheLamp(data) {
        window.visibleListView = Global.visibleListViewKorvella
        var list = item("robotListView")
        deliver("RobotTable", '{"DATA": [{"id": ' + data.id + ', "ipaddress": "127.0.0.1:30003"}]}')
        tryCompare(list, "count", 1)
        tryVerify(function() { return list.itemAtIndex(0) !== null })
        var entry = list.itemAtIndex(0)
        var title = Fixture.find(entry, "title")
        compare(title.text, "ID: " + data.id)
        verify(!title.truncated)
        verify(title.contentWidth <= title.width, title.contentWidth + " > " + title.width)
        var lamp = Fixture.find(entry, "lamp").children[0]
        var text = title.mapToItem(window.contentItem, 0, 0)
        verify(text.x + title.contentWidth <= drawnRect(lamp).left,
               (text.x + title.contentWidth) + " > " + drawnRect(lamp).left)
        deliver("RobotTable", '{"DATA": []}')
        tryCompare(list, "count", 0)
    }

    // A job's long value wraps inside the panel, and the entry is as high as its lines.
    function test_longJobValueWrapsInsideThePanel() {
        window.visibleListView = Global.visibleListViewJob
        var list = item("jobListView")
        var value = "station_12_belt_3_to_station_47_belt_1_by_way_of_the_charging_corner"
        deliver("JobList", '{"DATA": [{"id": 9, "robotid": 2, "target": "' + value + '"}]}')
        tryCompare(list, "count", 1)
        tryVerify(function() { return list.itemAtIndex(0) !== null })
        var entry = list.itemAtIndex(0)
        mouseClick(Fixture.find(entry, "expandImage"))
        var detail = Fixture.find(entry, "detailText")
        verify(detail.lineCount > 3)
        var right = detail.mapToItem(list, detail.contentWidth, 0).x
        verify(right <= list.width, right + " > " + list.width)
        compare(entry.height, 30 + 18 * detail.lineCount)
        deliver("JobList", '{"DATA": []}')
        tryCompare(list, "count", 0)
    }

    function test_powerOffCancelSendsNothing() {
        window.visibleListView = Global.visibleListViewKorvella
        deliver("RobotTable", '{"DATA": [{"id": 3, "ipaddress": "127.0.0.1:30003"}]}')
        tryCompare(item("robotListView"), "count", 1)
        tryVerify(function() { return item("robotListView").itemAtIndex(0) !== null })
        mouseClick(Fixture.find(item("robotListView").itemAtIndex(0), "powerOffImage"))
        var message = item("message")
        compare(message.text, "Do you really want to <b>poweroff</b><br><b>robot 3 ?</b>")
        mouseClick(item("cancelImage"))
        tryVerify(function() { return Fixture.find(window.contentItem, "message") === null })
    }

    function test_jobListDetailsAndDelete() {
        window.visibleListView = Global.visibleListViewJob
        var list = item("jobListView")
        tryCompare(list, "count", 0)
        tryCompare(Fixture.find(list, "emptyText"), "visible", true)
        deliver("JobList", '{"DATA": [{"type": "goto", "id": 8, "state": "<i>started</i>", "robotid": 2}]}')
        tryCompare(list, "count", 1)
        tryVerify(function() { return list.itemAtIndex(0) !== null })
        var entry = list.itemAtIndex(0)
        compare(Fixture.find(entry, "title").text, "ID: 8")
        mouseClick(Fixture.find(entry, "expandImage"))
        var detail = Fixture.find(entry, "detailText")
        verify(detail.visible)
        compare(detail.text, "id: 8<br>robotid: 2<br>state: &lt;i&gt;started&lt;/i&gt;<br>type: goto")
        compare(entry.height, 30 + 4 * 18)

        var before = peers.commands().length
        mouseClick(Fixture.find(entry, "deleteImage"))
        tryVerify(function() { return peers.commands().length > before }, 10000)
        compare(peers.commands()[before], "DeleteJob 8")
        // The entry stays until the fleet server's next job list.
        compare(list.count, 1)
        deliver("JobList", '{"DATA": []}')
        tryCompare(list, "count", 0)
        tryCompare(Fixture.find(list, "emptyText"), "visible", true)
    }

    function test_jobErrorDialog_data() {
        return [
            { tag: "clear error", button: "clearErrorButton", text: "Clear error", command: "ClearError 4",
              editor: false },
            { tag: "abort job", button: "abortJobButton", text: "Abort job and clear error",
              command: "AbortJobAndClearError 4", editor: false },
            { tag: "clear error in the editor", button: "clearErrorButton", text: "Clear error",
              command: "ClearError 4", editor: true }
        ]
    }

    // The warning badge of a robot in error opens its job-error popover; each button sends its command for that
    // robot, closes the popover and returns to the normal mode, leaving an open editor's edits neither accepted
    // nor dropped.
    function test_jobErrorDialog(data) {
        deliver("GoalPoses", '{"DATA": [{"id": 1, "x": 5, "y": 5, "phi": 0, "type": "parking"}]}')
        deliver("RobotTable", '{"DATA": [{"id": 4, "ipaddress": "127.0.0.1:30004", "state": "error"}]}')
        tryVerify(function() { return window.robotFromId(4) !== null })
        var robot = window.robotFromId(4)
        window.centerOnRobot(robot)
        var goalPose = GoalPoseContainer.findGoalPose(1)
        if (data.editor) {
            window.userInteractionMode = Global.editPathNetworkMode
            goalPose.type = 0
        }
        var badge = Fixture.find(robot, "jobErrorBadge")
        tryCompare(badge, "visible", true)
        mouseClick(badge)
        var dialog = item("robotJobErrorDialog")
        tryCompare(dialog, "visible", true)
        compare(dialog.title, "Robot 4")
        var button = Fixture.find(dialog, data.button)
        compare(button.text, data.text)

        var before = peers.commands().length
        mouseClick(button)
        compare(window.popoverMode, Global.popoverInvisible)
        compare(window.userInteractionMode, Global.normalUserInteractionMode)
        // Commands leave in the order they were sent: once this one has arrived, so has anything sent before it.
        MyPlant4.deleteJob(999)
        tryVerify(function() { return commandSince(before, "DeleteJob 999") !== "" }, 10000)
        compare(commandSince(before, data.command.split(" ")[0]), data.command)
        compare(commandSince(before, "ReplacePositions"), "")
        compare(goalPose.type, data.editor ? 0 : 1)
        deliver("GoalPoses", '{"DATA": []}')
    }

    function test_centreOnAJobWithoutRobotItemDoesNothing() {
        window.visibleListView = Global.visibleListViewJob
        deliver("JobList", '{"DATA": [{"id": 9, "robotid": 7}]}')
        var list = item("jobListView")
        tryCompare(list, "count", 1)
        var xtrans = window.mapItem.xtrans
        tryVerify(function() { return list.itemAtIndex(0) !== null })
        mouseClick(Fixture.find(list.itemAtIndex(0), "centerImage"))
        compare(window.mapItem.xtrans, xtrans)
    }
}
