import QtQuick 2.15
import QtQuick.Controls 2.15
import tiv.mycom 1.0
import "Constants.js" as Global

// Opens the connection popover and shows the state of the fleet connection: a broadcast sign that animates
// while connecting and turns green once connected.
ModeButton {
    id: connectButton

    selected: mainWindow.popoverMode === Global.popoverConnectVisible
    ToolTip.text: (selected ? qsTr("Hide") : qsTr("Show")) + qsTr(" the Connect dialog.")
    clickedCallback: function() {
        var corner = connectButton.mapToItem(mainItem, 0, 0)
        mainWindow.popoverCallerRect = Qt.rect(corner.x, corner.y, connectButton.width, connectButton.height)
        mainWindow.popoverMode = Global.popoverConnectVisible
    }

    AnimatedSprite {
        objectName: "connectingAnimation"
        anchors.fill: parent
        source: "/connecting"
        frameCount: 6
        frameWidth: 150
        frameHeight: 150
        frameDuration: 500
        running: MyCom.connectionStatus === 1
        visible: MyCom.connectionStatus !== 2
    }

    Image {
        objectName: "connectedImage"
        anchors.fill: parent
        source: "/connected"
        fillMode: Image.PreserveAspectFit
        mipmap: true
        visible: MyCom.connectionStatus === 2
    }
}
