import QtQuick 2.15
import QtTest 1.2
import tiv.myplant4 1.0
import tiv.navareacontainer 1.0
import "qrc:/qml/Constants.js" as Global
import "Fixture.js" as Fixture

// The navigation-area editor in the whole window: drawing, removing a vertex, accept and cancel.
TestCase {
    id: testCase
    name: "NavAreaEditor"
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
        var layer = Fixture.find(window.contentItem, "navAreaNodes")
        var p = layer.mapToItem(window.contentItem, Global.m2px(x), Global.m2py(y))
        mouseClick(window.contentItem, p.x, p.y)
    }

    function handles() {
        return Fixture.findAll(window.contentItem, "navAreaNode")
    }

    function drawArea(points) {
        mouseClick(item("createAreaButton"))
        verify(NavAreaContainer.newArea)
        for (var i = 0; i < points.length; ++i)
            clickMap(points[i][0], points[i][1])
    }

    function clickFinish() {
        var finish = item("finishButton")
        tryCompare(finish, "y", 4 * Global.toolbarHeight)
        mouseClick(finish)
    }

    function initTestCase() {
        window = Qt.createComponent("qrc:/qml/main.qml").createObject(null)
        verify(window)
        waitForRendering(window.contentItem)
        deliver("GoalPoses", '{"DATA": []}')
    }

    function cleanupTestCase() {
        window.destroy()
    }

    function init() {
        window.userInteractionMode = Global.normalUserInteractionMode
        window.mapItem.xtrans = 300
        window.mapItem.ytrans = 300
        deliver("PathNetwork", "<root><paths/><areas/></root>")
        NavAreaContainer.rejectChanges()
    }

    function cleanup() {
        if (window.userInteractionMode === Global.editPathNetworkMode)
            window.cancelClicked()
    }

    function test_drawRemoveVertexAccept() {
        window.userInteractionMode = Global.editPathNetworkMode
        drawArea([[0, 0], [2, 0]])
        compare(item("finishButton").source, "/cancelbutton")
        compare(Fixture.findAll(window.contentItem, "navAreaBackground")[0].width, 0)
        clickMap(2, -2)
        compare(item("finishButton").source, "/acceptbutton")
        clickMap(0, -2)
        compare(handles().length, 4)
        compare(Fixture.findAll(window.contentItem, "navAreaBackground").length, 1)
        var background = Fixture.findAll(window.contentItem, "navAreaBackground")[0]
        compare([background.x, background.y, background.width, background.height], [0, 0, 200, 200])
        clickFinish()
        compare(NavAreaContainer.newArea, null)

        // After the finish, presses add nothing until the create-area button is pressed again.
        clickMap(1, -1)
        compare(handles().length, 4)

        mouseClick(item("pointerButton"))
        var handle = handles()[1]
        mouseClick(handle)
        compare(window.currentNavAreaPoint, handle.pointData)
        tryCompare(item("navAreaToolBar"), "visible", true)
        verify(item("removeVertexButton").enabled)
        mouseClick(item("removeVertexButton"))
        tryVerify(function() { return handles().length === 3 })
        compare(window.currentNavAreaPoint.position, Qt.point(0, 0))
        verify(!item("removeVertexButton").enabled)

        var before = peers.pathNetworkCount()
        mouseClick(item("acceptButton"))
        tryVerify(function() { return peers.pathNetworkCount() === before + 1 }, 10000)
        compare(peers.pathNetworkTree(before), peers.xmlTree(
            '<root><paths/><areas><area id="0">' +
            '<point x="0" y="0"/><point x="2" y="-2"/><point x="0" y="-2"/>' +
            '</area></areas></root>'))
    }

    function test_cancelDropsTheDrawnArea() {
        window.userInteractionMode = Global.editPathNetworkMode
        drawArea([[0, 0], [2, 0], [2, -2], [0, -2]])
        clickFinish()
        compare(NavAreaContainer.areas.length, 1)
        mouseClick(item("cancelButton"))
        compare(NavAreaContainer.areas.length, 0)
        tryVerify(function() { return handles().length === 0 })
    }

    function test_dragReshapesThePolygon() {
        window.userInteractionMode = Global.editPathNetworkMode
        drawArea([[0, 0], [2, 0], [2, -2]])
        clickFinish()
        mouseClick(item("pointerButton"))
        var handle = handles()[1]
        var background = Fixture.findAll(window.contentItem, "navAreaBackground")[0]
        // Pointer positions in the window: the handle moves under the pointer.
        var start = handle.mapToItem(window.contentItem, 20, 20)
        mousePress(window.contentItem, start.x, start.y)
        mouseMove(window.contentItem, start.x + 4, start.y)
        compare(handle.pointData.position, Qt.point(2, 0))
        mouseMove(window.contentItem, start.x + 50, start.y)
        compare(handle.pointData.position, Qt.point(2.5, 0))
        compare(background.width, 250)
        mouseRelease(window.contentItem, start.x + 50, start.y)
    }

    function test_handlesIgnoreThePointerInNormalMode() {
        window.userInteractionMode = Global.editPathNetworkMode
        drawArea([[0, 0], [2, 0], [2, -2]])
        clickFinish()
        window.acceptClicked()
        compare(window.userInteractionMode, Global.normalUserInteractionMode)
        var handle = handles()[0]
        verify(handle.visible)
        mouseClick(handle)
        compare(window.currentNavAreaPoint, null)
    }
}
