import QtQuick 2.15
import QtTest 1.2
import tiv.myplant4 1.0
import tiv.mapprovidernotifier 1.0
import "qrc:/qml/Constants.js" as Global
import "Fixture.js" as Fixture

// The navigation-map editor in the whole window: painting, rubbing, filtering and what accept sends.
TestCase {
    id: testCase
    name: "NavMapEditor"
    when: windowShown

    property var window: null

    SignalSpy {
        id: navigationMapSpy
        target: MapProviderNotifier
        signalName: "navigationMapChanged"
    }

    function item(name) {
        var found = Fixture.find(window.contentItem, name)
        verify(found, name)
        return found
    }

    function initTestCase() {
        window = Qt.createComponent("qrc:/qml/main.qml").createObject(null)
        verify(window)
        waitForRendering(window.contentItem)
        navigationMapSpy.clear()
        verify(peers.publishMaps(200, 100, 0.05, -2, -3))
        navigationMapSpy.wait(10000)
    }

    function cleanupTestCase() {
        window.destroy()
    }

    function init() {
        window.userInteractionMode = Global.normalUserInteractionMode
        window.mapItem.xtrans = 300
        window.mapItem.ytrans = 300
    }

    function test_placedOverTheNavigationMap() {
        window.userInteractionMode = Global.editNavMapMode
        var editor = item("navMapEditor")
        tryCompare(editor, "scalex", 5)
        compare([editor.x, editor.y, editor.scaley], [-200, -200, 5])
        window.cancelClicked()
    }

    function test_pencilRubberFilterAccept() {
        window.userInteractionMode = Global.editNavMapMode
        var editor = item("navMapEditor")
        tryCompare(editor, "scalex", 5)
        mouseClick(item("pencilButton"))
        mousePress(editor, 40, 40)
        mouseMove(editor, 50, 40)
        mouseMove(editor, 60, 40)
        mouseRelease(editor, 60, 40)
        mouseClick(item("rubberButton"))
        mousePress(editor, 0, 60)
        mouseRelease(editor, 0, 60)
        mouseClick(item("filterButton"))

        var before = peers.navigationMapCount()
        mouseClick(item("acceptButton"))
        tryVerify(function() { return peers.navigationMapCount() === before + 1 }, 10000)
        // The pencil's stroke from (40, 40) to (60, 40), forbidden; the rubbed wall cell, free; the lone wall cell
        // filtered out; the unknown quarter as unknown.
        compare(peers.navigationMapPixel(before, 40, 40), "#FFFF0000")
        compare(peers.navigationMapPixel(before, 50, 40), "#FFFF0000")
        compare(peers.navigationMapPixel(before, 60, 42), "#FFFF0000")
        compare(peers.navigationMapPixel(before, 0, 60), "#FFFFFFFF")
        compare(peers.navigationMapPixel(before, 0, 90), "#FF000000")
        compare(peers.navigationMapPixel(before, 100, 50), "#FFFFFFFF")
        compare(peers.navigationMapPixel(before, 180, 50), "#FFCDCDCD")
        compare(peers.navigationMapPixel(before, 20, 70), "#FFFFFFFF")
    }

    function test_pointerSubModePansAndPaintsNothing() {
        window.userInteractionMode = Global.editNavMapMode
        var editor = item("navMapEditor")
        tryCompare(editor, "scalex", 5)
        var xtrans = window.mapItem.xtrans
        mousePress(editor, 20, 70)
        mouseMove(editor, 30, 70)
        mouseRelease(editor, 30, 70)
        verify(window.mapItem.xtrans !== xtrans)
        var before = peers.navigationMapCount()
        mouseClick(item("acceptButton"))
        tryVerify(function() { return peers.navigationMapCount() === before + 1 }, 10000)
        compare(peers.navigationMapPixel(before, 20, 70), "#FFFFFFFF")
        compare(peers.navigationMapPixel(before, 25, 70), "#FFFFFFFF")
    }
}
