import QtQuick 2.15
import QtTest 1.2
import tiv.mycom 1.0

// A test case around the console's real main window, made from the resources with the real singletons, and
// connected to the fleet-server test peer when a case asks for it.
TestCase {
    id: testCase
    when: windowShown

    property var window: null

    function initTestCase() {
        var component = Qt.createComponent("qrc:/qml/main.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        verify(window)
        tryCompare(window, "visible", true)
        waitForRendering(window.contentItem)
    }

    function cleanupTestCase() {
        window.destroy()
    }

    function item(name) {
        var found = findIn(window.contentItem, name)
        verify(found, "no item named " + name)
        return found
    }

    function findIn(parentItem, name) {
        if (parentItem.objectName === name)
            return parentItem
        for (var i = 0; i < parentItem.children.length; ++i) {
            var found = findIn(parentItem.children[i], name)
            if (found)
                return found
        }
        return null
    }

    function connectToFleetServer() {
        if (MyCom.connectionStatus === 2 && MyCom.serverAddress === fleetServer.address)
            return
        MyCom.serverAddress = fleetServer.address
        MyCom.establishConnection()
        tryCompare(MyCom, "connectionStatus", 2, 10000)
        tryVerify(function() { return fleetServer.clientCount() === 1 }, 10000)
    }

    function disconnectFromFleetServer() {
        if (MyCom.connectionStatus !== 0)
            MyCom.closeConnection()
        tryCompare(MyCom, "connectionStatus", 0, 10000)
        tryVerify(function() { return fleetServer.clientCount() === 0 }, 10000)
    }

    // Clicks on an item of the window at its own coordinates (its middle when none are given).
    function clickItem(target, x, y) {
        mouseClick(target, x === undefined ? target.width / 2 : x, y === undefined ? target.height / 2 : y)
    }
}
