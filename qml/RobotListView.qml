import QtQuick 2.15
import QtQuick.Controls 2.15
import tiv.robotcontainer 1.0
import "PlainText.js" as PlainText

// The robots of the fleet, one expandable entry each: centre the view on a robot, power it off, open its logs.
ListView {
    id: robotListView
    objectName: "robotListView"

    // Entries exist only while the list shows: hidden, a hundred entries would still follow every pose.
    model: visible ? RobotContainer : null
    clip: true

    Component {
        id: messageBoxComponent
        MessageBox {}
    }

    function confirmPowerOff(robotId) {
        messageBoxComponent.createObject(mainWindow.contentItem, {
            text: qsTr("Do you really want to <b>poweroff</b><br><b>") + "robot " + robotId + " ?</b>",
            acceptedCallback: function() {
                var robot = mainWindow.robotFromId(robotId)
                console.log(robot)
                if (robot)
                    robot.robotData.poweroff()
            },
            rejectedCallback: function() {}
        })
    }

    function openLogManager(robotId) {
        var component = Qt.createComponent("LogManager.qml")
        if (component.status !== Component.Ready) {
            console.log("Error:", component.errorString())
            return
        }
        component.createObject(mainWindow.contentItem, { robotData: RobotContainer.findRobot(robotId), z: 1000 })
    }

    Text {
        objectName: "emptyText"
        anchors.centerIn: parent
        visible: robotListView.count === 0
        text: qsTr("The list of robots is empty")
        color: "white"
        font.pixelSize: 18
    }

    delegate: Item {
        id: entry
        objectName: "robotEntry"
        width: robotListView.width
        height: 35
        state: "Normal"
        property real detailHeight: 0

        states: [
            State { name: "Normal"; PropertyChanges { target: entry; height: 35 } },
            State { name: "Detail"; PropertyChanges { target: entry; height: entry.detailHeight } }
        ]

        Column {
            id: content
            anchors.fill: parent
            anchors.margins: 5
            spacing: 5

            Row {
                id: header
                height: 30
                width: parent.width
                spacing: 10
                readonly property int slotMargin: 15

                Image {
                    objectName: "expandImage"
                    width: 30
                    height: 30
                    source: entry.state === "Normal" ? "/korvella_plus" : "/korvella_minus"
                    MouseArea {
                        anchors.fill: parent
                        onClicked: entry.state = entry.state === "Normal" ? "Detail" : "Normal"
                    }
                }
                Text {
                    objectName: "title"
                    width: header.width - 30 - 3 * (header.slotMargin + 25) - 4 * header.spacing
                    height: 30
                    verticalAlignment: Text.AlignVCenter
                    text: "ID: " + model.id
                    textFormat: Text.PlainText
                    color: "white"
                    // The row leaves the title 50 pixels: a longer id is drawn smaller, never over the lamp.
                    font.pixelSize: 18
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 8
                    elide: Text.ElideRight
                }
                // Lamp, power-off and centre each take 25 pixels of the row after a left margin of 15; the lamp is
                // the robot's signal tower turned to lie along the row.
                Item {
                    objectName: "lamp"
                    width: header.slotMargin + 25
                    height: 30
                    ToolTip.visible: lampArea.containsMouse
                    ToolTip.text: "State: " + model.state
                    RobotLamp {
                        x: header.slotMargin
                        anchors.verticalCenter: parent.verticalCenter
                        width: 25
                        height: 50
                        rotation: 90
                        robotData: RobotContainer.findRobot(model.id)
                        MouseArea {
                            id: lampArea
                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: robotListView.openLogManager(model.id)
                        }
                    }
                }
                Item {
                    width: header.slotMargin + 25
                    height: 25
                    Image {
                        objectName: "powerOffImage"
                        x: header.slotMargin
                        width: 25
                        height: 25
                        source: "/poweroff"
                        MouseArea {
                            anchors.fill: parent
                            onClicked: robotListView.confirmPowerOff(model.id)
                        }
                    }
                }
                Item {
                    width: header.slotMargin + 25
                    height: 25
                    Image {
                        objectName: "centerImage"
                        x: header.slotMargin
                        width: 25
                        height: 25
                        source: "/find"
                        MouseArea {
                            anchors.fill: parent
                            onClicked: {
                                var robot = mainWindow.robotFromId(model.id)
                                console.log("Center on " + model.id, robot)
                                mainWindow.centerOnRobot(robot)
                            }
                        }
                    }
                }
            }

            Repeater {
                id: details
                model: [["Address: ", "address"], ["Pose: ", "pose"], ["State: ", "state"],
                        ["JobState: ", "jobState"]]
                Text {
                    objectName: "detailLine"
                    x: 15
                    width: content.width - x
                    height: 18
                    elide: Text.ElideRight
                    visible: entry.state === "Detail"
                    text: modelData[0] + entry.roleValue(modelData[1])
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 16
                }
            }
        }

        function roleValue(role) {
            return String(model[role])
        }

        Component.onCompleted: detailHeight = 30 + 4 * 18 + 2 * content.anchors.margins + 4 * content.spacing
    }
}
