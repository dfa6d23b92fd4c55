import QtQuick 2.15
import QtTest 1.2
import tiv.myplant4 1.0
import "qrc:/qml/Constants.js" as Global
import "Fixture.js" as Fixture

// Map management in the whole window: the map directory from the fleet-server peer, the requests that the
// buttons send after confirmation, and the new-map flow up to the mapping command.
TestCase {
    id: testCase
    name: "MapManagement"
    when: windowShown

    property var window: null
    readonly property string markupName: "<b>Yard</b>"

    SignalSpy {
        id: mapListSpy
        target: MyPlant4
        signalName: "mapListChanged"
    }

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

    function entry(index) {
        return Fixture.findAll(item("mapList"), "mapEntry").filter(function(e) { return e.isDefault !== undefined
            && Fixture.find(e, "mapName").text === MyPlant4.mapName(index) })[0]
    }

    function publishDirectory(defaultName) {
        var maps = ["Hall", markupName, "Dock"].map(function(name) {
            return { name: name, isdefault: name === defaultName ? 1 : 0 }
        })
        mapListSpy.clear()
        verify(peers.publishMapDirectory(JSON.stringify({ DATA: maps })))
        mapListSpy.wait(10000)
    }

    function lastRequest(before) {
        tryVerify(function() { return peers.mapDirectoryRequests().length > before }, 10000)
        return JSON.parse(peers.mapDirectoryRequests()[before])
    }

    function initTestCase() {
        window = Qt.createComponent("qrc:/qml/main.qml").createObject(null)
        verify(window)
        waitForRendering(window.contentItem)
        publishDirectory("Hall")
    }

    function cleanupTestCase() {
        window.destroy()
    }

    function init() {
        window.userInteractionMode = Global.mapManagementUserInteractionMode
        tryCompare(item("mapManagement"), "visible", true)
    }

    function cleanup() {
        var box
        while ((box = Fixture.find(window.contentItem, "cancelImage")) !== null && box.visible) {
            mouseClick(box)
            wait(0)
        }
        window.userInteractionMode = Global.normalUserInteractionMode
    }

    function test_defaultMapCurrentDisablesItsButtons() {
        compare(item("mapList").currentIndex, 0)
        verify(!item("setDefaultButton").enabled)
        verify(!item("deleteButton").enabled)
        var name = Fixture.find(entry(0), "mapName")
        verify(name.font.bold)
        compare(name.color, "#ff0000")
        mouseClick(entry(1))
        compare(item("mapList").currentIndex, 1)
        verify(item("setDefaultButton").enabled)
        verify(item("deleteButton").enabled)
    }

    function test_markupNameShownAsPlainText() {
        var name = Fixture.find(entry(1), "mapName")
        compare(name.text, markupName)
        compare(name.textFormat, Text.PlainText)
    }

    function test_setDefaultAfterConfirmation() {
        mouseClick(entry(1))
        mouseClick(item("setDefaultButton"))
        compare(item("message").text,
                "Do you really want to use map<br><b>&lt;b&gt;Yard&lt;/b&gt;</b><br>as default map?")
        var before = peers.mapDirectoryRequests().length
        mouseClick(item("acceptImage"))
        compare(lastRequest(before), { command: "SetDefaultMap", mapname: markupName })
    }

    function test_deleteAfterConfirmationAndCancelSendsNothing() {
        mouseClick(entry(2))
        var before = peers.mapDirectoryRequests().length
        mouseClick(item("deleteButton"))
        compare(item("message").text, "Do you really want to delete map <br><b>Dock</b> ?")
        mouseClick(item("cancelImage"))
        mouseClick(item("deleteButton"))
        mouseClick(item("acceptImage"))
        compare(lastRequest(before), { command: "DeleteMap", mapname: "Dock" })
        compare(peers.mapDirectoryRequests().length, before + 1)
    }

    function test_directoryUpdateSelectsTheNewDefault() {
        publishDirectory("Dock")
        compare(item("mapList").currentIndex, 2)
        verify(Fixture.find(entry(2), "mapName").font.bold)
        publishDirectory("Hall")
    }

    function test_existingNameStaysInMapManagement() {
        mouseClick(item("createButton"))
        var field = item("inputField")
        field.text = "Hall"
        mouseClick(item("acceptImage"))
        // The name box goes with the next turn of the event loop.
        tryVerify(function() { return Fixture.findAll(window.contentItem, "message").length === 1 })
        compare(item("message").text, "Map with name<br><b>Hall</b><br>already exists!")
        verify(!Fixture.find(window.contentItem, "acceptImage").visible)
        compare(window.userInteractionMode, Global.mapManagementUserInteractionMode)
    }

    function test_nameFilterRefusesDotsAndBlanks() {
        mouseClick(item("createButton"))
        var field = item("inputField")
        compare(field.text, "NewMap")
        field.text = "New Map"
        compare(field.text, "NewMap")
        field.text = "New.Map"
        compare(field.text, "NewMap")
    }

    function test_newMapFlowSendsStartMapping() {
        deliver("RobotTable", '{"DATA": [{"id": 2, "ipaddress": "127.0.0.1:30002"}]}')
        tryVerify(function() { return window.robotFromId(2) !== null })
        mouseClick(item("createButton"))
        mouseClick(item("acceptImage"))
        compare(window.userInteractionMode, Global.selectRobotForMappingUserInteractionMode)
        compare(window.newMapName, "NewMap")
        compare(item("topInfoBox").visible, true)
        window.currentRobotItem = window.robotFromId(2)
        var before = peers.commands().length
        mouseClick(item("acceptButton"))
        tryVerify(function() { return peers.commands().length > before }, 10000)
        compare(peers.commands()[before], 'StartMapping 2 "NewMap"')
        deliver("RobotTable", '{"DATA": []}')
    }

    // The one message box in the window, or null.
    function openBox() {
        var boxes = Fixture.findAll(window.contentItem, "panel")
        return boxes.length === 1 ? boxes[0].parent : null
    }

    // The box lies over the whole window, above the large buttons: the exit button beneath it takes no click, nor
    // does the map list, until the box is answered.
    function test_boxBlocksEverythingBeneathIt() {
        mouseClick(entry(1))
        mouseClick(item("setDefaultButton"))
        var box = openBox()
        verify(box)
        compare(box.parent, window.contentItem)
        var exit = item("acceptButton")
        verify(exit.visible)
        verify(box.z > exit.z)
        mouseClick(exit)
        compare(window.userInteractionMode, Global.mapManagementUserInteractionMode)
        mouseClick(entry(2))
        compare(item("mapList").currentIndex, 1)
        keyClick(Qt.Key_Down)
        compare(item("mapList").currentIndex, 1)
        verify(openBox() === box)
        mouseClick(item("cancelImage"))
        verify(!box.visible)
        mouseClick(exit)
        compare(window.userInteractionMode, Global.normalUserInteractionMode)
        item("mapList").currentIndex = MyPlant4.defaultMapIndex()
    }

    // The map directory changes while the box is open: the answer acts on the map that the box names, wherever
    // that map now stands, and on no map once it is gone.
    function test_answerActsOnTheNamedMap_data() {
        return [
            { tag: "set default, map moved", button: "setDefaultButton", command: "SetDefaultMap",
              after: ["Dock", "Yard", "Hall"], sent: true },
            { tag: "delete, map moved", button: "deleteButton", command: "DeleteMap",
              after: ["Dock", "Yard", "Hall"], sent: true },
            { tag: "delete, map gone", button: "deleteButton", command: "DeleteMap", after: ["Yard", "Hall"],
              sent: false }
        ]
    }

    function test_answerActsOnTheNamedMap(data) {
        mouseClick(entry(2))
        compare(MyPlant4.mapName(2), "Dock")
        mouseClick(item(data.button))
        var maps = data.after.map(function(name) { return { name: name, isdefault: name === "Hall" ? 1 : 0 } })
        mapListSpy.clear()
        verify(peers.publishMapDirectory(JSON.stringify({ DATA: maps })))
        mapListSpy.wait(10000)
        compare(MyPlant4.mapName(data.after.length - 1), data.after[data.after.length - 1])
        var before = peers.mapDirectoryRequests().length
        mouseClick(item("acceptImage"))
        if (data.sent) {
            compare(lastRequest(before), { command: data.command, mapname: "Dock" })
            ++before
        }
        // A request sent after the answer: once it arrives, the answer's own request would have arrived too.
        MyPlant4.setDefaultMap(0)
        compare(lastRequest(before), { command: "SetDefaultMap", mapname: data.after[0] })
        compare(peers.mapDirectoryRequests().length, before + 1)
        publishDirectory("Hall")
    }
}
