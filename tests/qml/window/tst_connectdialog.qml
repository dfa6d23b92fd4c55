import QtQuick 2.15
import QtTest 1.2
import tiv.mycom 1.0
import "qrc:/qml/Constants.js" as Global

// The connection popover against the fleet-server test peer, a server that never answers (the connection stays
// in the making) and a port nobody listens on (the connection fails).
WindowTestCase {
    id: testCase
    name: "ConnectDialog"

    function init() {
        disconnectFromFleetServer()
        window.popoverMode = Global.popoverInvisible
    }

    function openDialog() {
        clickItem(item("connectButton"))
        compare(window.popoverMode, Global.popoverConnectVisible)
        return item("connectDialog")
    }

    function typeAddress(address) {
        var field = item("addressField")
        field.forceActiveFocus()
        field.selectAll()
        keyClick(Qt.Key_Delete)
        for (var i = 0; i < address.length; ++i)
            keyClick(address.charAt(i))
        compare(field.text, address)
    }

    function test_returnInAddressFieldConnects() {
        openDialog()
        verify(item("addressField").enabled)
        compare(item("connectionButton").text, "Connect")
        typeAddress(fleetServer.address)
        keyClick(Qt.Key_Return)
        compare(MyCom.serverAddress, fleetServer.address)
        compare(window.popoverMode, Global.popoverInvisible)
        tryCompare(MyCom, "connectionStatus", 2, 10000)
        tryVerify(function() { return fleetServer.clientCount() === 1 }, 10000)
        verify(item("connectedImage").visible)
        verify(!item("connectingAnimation").visible)

        openDialog()
        verify(!item("addressField").enabled)
        compare(item("connectionButton").text, "Disconnect")
        clickItem(item("connectionButton"))
        compare(window.popoverMode, Global.popoverInvisible)
        tryCompare(MyCom, "connectionStatus", 0, 10000)
        tryVerify(function() { return fleetServer.clientCount() === 0 }, 10000)
        verify(!item("connectedImage").visible)
    }

    // While the connection is being made the field is locked, the button still reads "Connect", and a click on it
    // gives up.
    function test_connectingStateAndGivingUp() {
        MyCom.serverAddress = fleetServer.silentAddress
        openDialog()
        clickItem(item("connectionButton"))
        compare(window.popoverMode, Global.popoverInvisible)
        compare(MyCom.connectionStatus, 1)
        verify(item("connectingAnimation").running)
        verify(!item("connectedImage").visible)

        openDialog()
        verify(!item("addressField").enabled)
        compare(item("connectionButton").text, "Connect")
        clickItem(item("connectionButton"))
        compare(window.popoverMode, Global.popoverInvisible)
        tryCompare(MyCom, "connectionStatus", 0, 10000)
        verify(!item("connectingAnimation").running)
    }

    function test_refusedConnectionFails() {
        MyCom.serverAddress = fleetServer.refusingAddress
        openDialog()
        clickItem(item("connectionButton"))
        compare(MyCom.connectionStatus, 1)
        tryCompare(MyCom, "connectionStatus", 0, 10000)
        verify(!item("connectedImage").visible)
        compare(fleetServer.clientCount(), 0)
        openDialog()
        verify(item("addressField").enabled)
        compare(item("addressField").text, fleetServer.refusingAddress)
    }

    // Leaving the field writes the address without connecting.
    function test_editedAddressIsStoredWhenEditingFinishes() {
        openDialog()
        typeAddress("127.0.0.1:1")
        item("connectionButton").forceActiveFocus()
        compare(MyCom.serverAddress, "127.0.0.1:1")
        compare(MyCom.connectionStatus, 0)
    }
}
