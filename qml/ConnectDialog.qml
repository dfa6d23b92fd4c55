import QtQuick 2.15
import tiv.mycom 1.0
import "Constants.js" as Global
import "controls" as Controls

// The connection popover: the fleet server's address, connect and disconnect.
PopoverBase {
    id: dialog
    title: qsTr("Connection")
    width: 200

    function connect() {
        MyCom.establishConnection()
        mainWindow.popoverMode = Global.popoverInvisible
    }

    Column {
        objectName: "content"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: dialog.contentMargin
        anchors.rightMargin: dialog.contentMargin
        anchors.topMargin: dialog.contentTopMargin
        spacing: 10

        Row {
            width: parent.width
            spacing: 5

            Text {
                id: addressLabel
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Address:")
                color: "white"
                font.pointSize: 10
            }

            MyTextField {
                id: addressField
                objectName: "addressField"
                width: parent.width - addressLabel.width - parent.spacing
                text: MyCom.serverAddress
                enabled: MyCom.connectionStatus === 0
                onEditingFinished: MyCom.serverAddress = text
                onAccepted: {
                    MyCom.serverAddress = text
                    dialog.connect()
                }
            }
        }

        Controls.Button {
            objectName: "connectionButton"
            width: parent.width
            text: MyCom.connectionStatus === 2 ? qsTr("Disconnect") : qsTr("Connect")
            onClicked: {
                if (MyCom.connectionStatus === 0) {
                    dialog.connect()
                } else {
                    MyCom.closeConnection()
                    mainWindow.popoverMode = Global.popoverInvisible
                }
            }
        }
    }
}
