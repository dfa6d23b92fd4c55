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

    function backgrounds() {
        return Fixture.findAll(window.contentItem, "navAreaBackground")
    }

    function areasDocument(areas) {
        var xml = "<root><paths/><areas>"
        for (var i = 0; i < areas.length; ++i) {
            xml += "<area>"
            for (var j = 0; j < areas[i].length; ++j)
                xml += '<point x="' + areas[i][j][0] + '" y="' + areas[i][j][1] + '"/>'
            xml += "</area>"
        }
        return xml + "</areas></root>"
    }

    // The document's areas in the map, once the map's queue has made all their items.
    function deliverAreas(areas) {
        deliver("PathNetwork", areasDocument(areas))
        tryVerify(function() { return !window.mapItem.itemQueue.busy }, 10000)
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

    function test_hugeAreaShowsOnABoundedCanvas() {
        // Two kilometres by one: at the map's scale, a picture of 200 000 by 100 000 pixels.
        deliverAreas([[[-1000, 500], [1000, 500], [1000, -500], [-1000, -500]]])
        compare(backgrounds().length, 1)
        var background = backgrounds()[0]
        compare([background.width, background.height], [200000, 100000])
        var canvas = Fixture.find(background, "navAreaCanvas")
        compare([canvas.width, canvas.height], [2048, 1024])
        fuzzyCompare(canvas.width * canvas.scale, 200000, 1)
        fuzzyCompare(canvas.height * canvas.scale, 100000, 1)
        // Filled: the middle of the picture is opaque black.
        tryVerify(function() {
            var middle = canvas.getContext("2d").getImageData(1024, 512, 1, 1).data
            return middle[0] === 0 && middle[3] === 255
        })
    }

    function test_areaBeyondTheRealsPaintsNothing() {
        deliverAreas([[[0, 0], [1e308, 0], [1e308, -1e308]]])
        compare(backgrounds().length, 1)
        var background = backgrounds()[0]
        compare([background.width, background.height], [0, 0])
        compare(handles().length, 3)
    }

    function test_resendKeepsTheItemsOfRepeatedAreas() {
        var square = [[0, 0], [2, 0], [2, -2], [0, -2]]
        deliverAreas([square, [[5, 0], [6, 0], [6, -1]]])
        compare(handles().length, 7)
        compare(backgrounds().length, 2)
        var squareHandle = handles().filter(function(h) { return h.pointData.area === NavAreaContainer.areas[0] })[0]
        var squareBackground = backgrounds().filter(function(b) { return b.areaData === NavAreaContainer.areas[0] })[0]

        deliverAreas([[[-1, 1], [3, 1], [3, -3], [-1, -3]], square])
        compare(handles().length, 8)
        compare(backgrounds().length, 2)
        verify(handles().indexOf(squareHandle) >= 0)
        verify(backgrounds().indexOf(squareBackground) >= 0)
        compare(squareBackground.areaData, NavAreaContainer.areas[1])
    }

    function test_resendWhileItemsComeLeavesNoStrayItem() {
        var ring = []
        for (var i = 0; i < 4000; ++i)
            ring.push([Math.cos(i * 2 * Math.PI / 4000) * 50, Math.sin(i * 2 * Math.PI / 4000) * 50])
        deliver("PathNetwork", areasDocument([ring]))
        deliverAreas([[[0, 0], [2, 0], [2, -2]]])
        compare(handles().length, 3)
        compare(backgrounds().length, 1)
        deliverAreas([])
        compare(handles().length, 0)
        compare(backgrounds().length, 0)
    }
}
