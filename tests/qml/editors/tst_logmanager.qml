import QtQuick 2.15
import QtTest 1.2
import tiv.myplant4 1.0
import tiv.robotcontainer 1.0
import "qrc:/qml/Constants.js" as Global
import "Fixture.js" as Fixture

// The log manager in the whole window against a robot peer that serves logs: list, download with progress, the
// saved file's folder, and a hostile log name that must not lead outside the download folder.
TestCase {
    id: testCase
    name: "LogManager"
    when: windowShown

    property var window: null
    readonly property string archive: "archive of the robot's log"
    readonly property string logAnswers: "tiv_korvella_rpc_json_message_with_data_topic_4"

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

    function logEntry(name) {
        var entries = Fixture.findAll(item("logList"), "logEntry")
        for (var i = 0; i < entries.length; ++i) {
            if (Fixture.find(entries[i], "logName").text.indexOf(name) >= 0)
                return entries[i]
        }
        return null
    }

    // Rows and columns place their children when the window polishes, before the frame that shows them; until
    // then the children lie where they were made, one over the other, and a click lands on the topmost.
    function laidOut(root) {
        if (isPolishScheduled(root))
            return false
        for (var i = 0; i < root.children.length; ++i) {
            if (!laidOut(root.children[i]))
                return false
        }
        return true
    }

    // The robot's entry in the shown robot list, once its row has placed the lamp and the buttons.
    function robotEntry() {
        window.visibleListView = Global.visibleListViewKorvella
        var list = item("robotListView")
        tryCompare(list, "count", 1)
        tryVerify(function() { return list.itemAtIndex(0) !== null && laidOut(list.itemAtIndex(0)) })
        return list.itemAtIndex(0)
    }

    function openLogManager() {
        mouseClick(Fixture.find(robotEntry(), "lamp"))
        var manager = item("logManager")
        compare(Fixture.find(manager, "title").text, "Logs of robot 2")
        tryVerify(function() { return logEntry("1700000000") !== null && logEntry("evil") !== null }, 10000)
        // The robot's list can arrive before the window first laid the manager out: its log list then still lies
        // over the "Done" button, whose click would download the first log instead of closing.
        tryVerify(function() { return laidOut(manager) })
        return manager
    }

    function initTestCase() {
        window = Qt.createComponent("qrc:/qml/main.qml").createObject(null)
        verify(window)
        waitForRendering(window.contentItem)
        peers.serveLogs([{ NAME: "1700000000", TYPE: "system", ISCURRENT: true, CRASHES: [] },
                         { NAME: "../../evil", TYPE: "<b>system</b>", ISCURRENT: false, CRASHES: [1, 2] },
                         { NAME: "<i>old</i>", TYPE: "system", ISCURRENT: false, CRASHES: [] }], archive)
        deliver("RobotTable", '{"DATA": [{"id": 2, "ipaddress": "' + peers.robotAddress() + '"}]}')
        // The robot's log answers arrive once its link listens to them.
        tryVerify(function() { return peers.robotSubscriptions(logAnswers) > 0 }, 10000)
    }

    function cleanupTestCase() {
        deliver("RobotTable", '{"DATA": []}')
        window.destroy()
    }

    function cleanup() {
        var done = Fixture.find(window.contentItem, "doneButton")
        if (done)
            mouseClick(done)
        tryVerify(function() { return Fixture.find(window.contentItem, "logManager") === null })
    }

    function test_listShowsEntriesAsPlainText() {
        openLogManager()
        compare(Fixture.find(logEntry("1700000000"), "logName").text, "*1700000000 system")
        compare(Fixture.find(logEntry("evil"), "logName").text, "../../evil <b>system</b>")
        compare(Fixture.find(logEntry("evil"), "logName").textFormat, Text.PlainText)
        verify(!item("progressPanel").visible)
    }

    function test_downloadShowsProgressAndTheFolderButton() {
        var manager = openLogManager()
        var before = peers.homeFiles()
        mouseClick(Fixture.find(logEntry("1700000000"), "downloadButton"))
        tryCompare(Fixture.find(manager, "progressText"), "text", "Log downloaded to", 10000)
        verify(item("progressPanel").visible)
        var show = item("showButton")
        verify(show.visible)
        verify(show.text.indexOf("1700000000") >= 0)
        compare(Fixture.find(manager, "progressBar").value, 1)
        var added = peers.homeFiles().filter(function(f) { return before.indexOf(f) < 0 })
        compare(added.length, 1)
        compare(peers.homePath() + "/" + added[0], show.text)

        var path = show.text
        var opened = peers.openedFolders().length
        mouseClick(show)
        compare(peers.openedFolders().length, opened + 1)
        compare(peers.openedFolders()[opened] + "/" + path.split("/").pop(), path)
        verify(!item("progressPanel").visible)
        verify(item("logList").enabled)
    }

    function test_closesWhenTheRobotLeavesTheFleet() {
        openLogManager()
        deliver("RobotTable", '{"DATA": []}')
        tryVerify(function() { return Fixture.find(window.contentItem, "logManager") === null })
        var subscriptions = peers.robotSubscriptions(logAnswers)
        deliver("RobotTable", '{"DATA": [{"id": 2, "ipaddress": "' + peers.robotAddress() + '"}]}')
        tryVerify(function() { return peers.robotSubscriptions(logAnswers) > subscriptions }, 10000)
    }

    // The robot's power-off goes out through its own link once the box is accepted.
    function test_powerOffAfterConfirmation() {
        var entry = robotEntry()
        var before = peers.robotPowerOffRequests()
        mouseClick(Fixture.find(entry, "powerOffImage"))
        compare(item("message").text, "Do you really want to <b>poweroff</b><br><b>robot 2 ?</b>")
        mouseClick(item("acceptImage"))
        tryVerify(function() { return peers.robotPowerOffRequests() === before + 1 }, 10000)
    }

    function test_hostileNameShowsTheErrorAndWritesNothing() {
        var manager = openLogManager()
        var before = peers.homeFiles()
        mouseClick(Fixture.find(logEntry("evil"), "downloadButton"))
        tryVerify(function() { return Fixture.find(manager, "progressText").text.indexOf("Error writing") === 0 })
        verify(item("progressPanel").visible)
        verify(!item("showButton").visible)
        verify(!item("logList").enabled)
        compare(peers.homeFiles(), before)
    }

    // "Log downloaded to" stands above the saved file's path, which wraps inside its button however long it is.
    function test_downloadedPathDoesNotCoverItsLabel() {
        var manager = openLogManager()
        mouseClick(Fixture.find(logEntry("1700000000"), "downloadButton"))
        var label = Fixture.find(manager, "progressText")
        tryCompare(label, "text", "Log downloaded to", 10000)
        var show = item("showButton")
        var panel = item("progressPanel")
        verify(show.textHeight > 0)
        verify(show.textHeight <= show.height)
        var labelBottom = label.mapToItem(panel, 0, 0).y + label.height
        var pathTop = show.mapToItem(panel, 0, 0).y + (show.height - show.textHeight) / 2
        verify(labelBottom <= pathTop, labelBottom + " > " + pathTop)
        verify(label.mapToItem(panel, 0, 0).y >= 0)
        verify(label.contentWidth <= label.width)
    }

    // A log's name is the robot's text: the download button's tool tip shows it as written.
    function test_downloadToolTipShowsTheNameAsPlainText() {
        openLogManager()
        // The pointer rests on the entry's button; the list may still move or remake the entry under it while
        // the robot's answers come in, so the pointer follows the button until its tool tip shows.
        var tip = null
        tryVerify(function() {
            var entry = logEntry("<i>old</i>")
            var button = entry ? Fixture.find(entry, "downloadButton") : null
            if (!button)
                return false
            mouseMove(button, button.width / 2, button.height / 2)
            // A tool tip is no item: it is among the button's data, not its children.
            tip = null
            for (var i = 0; i < button.data.length; ++i) {
                if (button.data[i].objectName === "downloadToolTip")
                    tip = button.data[i]
            }
            return tip !== null && tip.visible
        }, 10000)
        compare(tip.text, "Download <i>old</i>")
        compare(tip.contentItem.textFormat, Text.PlainText)
        mouseMove(window.contentItem, 1, 1)
    }
}
