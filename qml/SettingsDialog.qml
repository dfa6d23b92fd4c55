import QtQuick 2.15
import QtQuick.Controls 2.15
import tiv.appsettings 1.0
import tiv.debugobjects 1.0
import "controls" as Controls

// The settings popover: display flags of the window and the stored view settings. Each check box takes its
// source's value once, when the window starts, and writes the source at every change.
PopoverBase {
    id: dialog
    title: qsTr("Settings")
    width: 270

    // As wide as the column; a label longer than that goes on in a second line.
    component SettingCheckBox: CheckBox {
        id: box
        width: parent.width
        padding: 2
        contentItem: Text {
            leftPadding: box.indicator.width + box.spacing
            text: box.text
            textFormat: Text.PlainText
            color: "white"
            font: box.font
            wrapMode: Text.Wrap
            verticalAlignment: Text.AlignVCenter
        }
    }

    Column {
        objectName: "content"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: dialog.contentMargin
        anchors.rightMargin: dialog.contentMargin
        anchors.topMargin: dialog.contentTopMargin
        spacing: 5

        SettingCheckBox {
            objectName: "showPathCorridor"
            text: qsTr("Show path corridor")
            Component.onCompleted: checked = mainWindow.showPathCorridor
            onCheckedChanged: mainWindow.showPathCorridor = checked
        }
        SettingCheckBox {
            objectName: "showPathNodeId"
            text: qsTr("Show path node id")
            Component.onCompleted: checked = mainWindow.pathNodeIdNumberVisible
            onCheckedChanged: mainWindow.pathNodeIdNumberVisible = checked
        }
        SettingCheckBox {
            objectName: "showPathStatusNodeId"
            text: qsTr("Show path status node id")
            Component.onCompleted: checked = mainWindow.pathStatusNodeIdNumberVisible
            onCheckedChanged: mainWindow.pathStatusNodeIdNumberVisible = checked
        }
        SettingCheckBox {
            objectName: "showGrid"
            text: qsTr("Show grid")
            Component.onCompleted: checked = AppSettings.gridVisible
            onCheckedChanged: AppSettings.gridVisible = checked
        }
        SettingCheckBox {
            objectName: "showGridLabels"
            text: qsTr("Show grid labels")
            Component.onCompleted: checked = AppSettings.gridLabelsVisible
            onCheckedChanged: AppSettings.gridLabelsVisible = checked
        }
        SettingCheckBox {
            objectName: "showJobList"
            text: qsTr("Show job list")
            Component.onCompleted: checked = AppSettings.showJobList
            onCheckedChanged: AppSettings.showJobList = checked
        }
        SettingCheckBox {
            objectName: "animationsEnabled"
            text: qsTr("Enable animations (high CPU load!!)")
            Component.onCompleted: checked = AppSettings.animationsEnabled
            onCheckedChanged: AppSettings.animationsEnabled = checked
        }

        Item {
            width: parent.width
            height: rotateMap.height

            SettingCheckBox {
                id: rotateMap
                objectName: "rotateMap"
                width: parent.width - rotateButtons.width
                text: qsTr("Rotate map")
                Component.onCompleted: checked = AppSettings.rotateMap
                onCheckedChanged: AppSettings.rotateMap = checked
            }

            Row {
                id: rotateButtons
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 1

                Repeater {
                    model: [10, 1, -1, -10]
                    Controls.Button {
                        objectName: "rotate" + text
                        width: 40
                        text: (modelData > 0 ? "+" : "") + modelData
                        onClicked: AppSettings.mapRotationDeg += modelData
                    }
                }
            }
        }

        Row {
            spacing: 5

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Language")
                color: "white"
            }

            Repeater {
                model: ["de", "en"]
                Controls.RadioButton {
                    objectName: "language_" + modelData
                    text: modelData
                    checked: AppSettings.language === modelData
                    onToggled: if (checked) AppSettings.language = modelData
                }
            }
        }

        Rectangle {
            width: parent.width
            height: 2
            color: "white"
        }

        SettingCheckBox {
            objectName: "showDebugVis"
            text: qsTr("Show debug objects")
            Component.onCompleted: checked = AppSettings.showDebugVis
            onCheckedChanged: AppSettings.showDebugVis = checked
        }

        Controls.Button {
            objectName: "resetDebugObjects"
            width: parent.width
            text: qsTr("Reset debug objects")
            onClicked: DebugObjects.reset()
        }
    }
}
