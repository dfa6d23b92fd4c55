import QtQuick 2.15
import QtTest 1.2
import tiv.mycom 1.0
import tiv.goalposecontainer 1.0
import tiv.stationscontainer 1.0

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

    // The layout models outlive the window; their items go with it, so no goal pose or station is left behind
    // for the next test file's window.
    function cleanupTestCase() {
        if (GoalPoseContainer.count > 0 || StationsContainer.count > 0) {
            connectToFleetServer()
            emptyLayoutFromFleet()
        }
        window.destroy()
    }

    // Goal poses and stations as the fleet server last sent them: none. Cancel in the editor goes back to this.
    function emptyLayoutFromFleet() {
        var documents = ["GoalPoses", "Stations"]
        var containers = [GoalPoseContainer, StationsContainer]
        for (var i = 0; i < documents.length; ++i) {
            // One entry first, so that the empty document that follows is seen to arrive.
            verify(fleetServer.publishDocument(documents[i], "{\"DATA\": [{\"id\": 99}]}"))
            tryCompare(containers[i], "count", 1, 10000)
            verify(fleetServer.publishDocument(documents[i], "{\"DATA\": []}"))
            tryCompare(containers[i], "count", 0, 10000)
        }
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
