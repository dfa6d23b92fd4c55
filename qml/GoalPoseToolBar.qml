import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import tiv.goalpose 1.0
import tiv.goalposecontainer 1.0
import "Constants.js" as Global
import "controls" as Controls

// Edits the selected goal pose: centre the view on it, move it, remove it, set its kind.
Item {
    id: goalPoseToolBar
    objectName: "goalPoseToolBar"

    width: 150
    height: grid.height

    readonly property Item item: mainWindow.currentGoalPoseItem
    readonly property var goalPose: item ? item.goalPose : null
    property int type: -1

    onGoalPoseChanged: type = goalPose ? goalPose.type : -1
    Connections {
        target: goalPoseToolBar.goalPose
        function onTypeChanged() { goalPoseToolBar.type = goalPoseToolBar.goalPose.type }
    }

    function setType(type, name) {
        console.log(name)
        if (goalPose && goalPose.type !== type)
            goalPose.type = type
    }

    GridLayout {
        id: grid
        columns: 2
        rowSpacing: 0
        columnSpacing: 0
        width: 150

        Controls.ToolButton {
            objectName: "closeButton"
            Layout.columnSpan: 2
            Layout.preferredWidth: 150
            Layout.preferredHeight: 49.5
            source: "/closeverticaltoolbar"
            ToolTip.text: qsTr("Hide pose toolbar.")
            clickedCallback: function() {
                mainWindow.currentGoalPoseItem = null
                mainWindow.userInteractionSubMode = Global.editPathNetworkPointerMode
            }
        }
        Controls.ToolButton {
            objectName: "centerButton"
            Layout.columnSpan: 2
            Layout.preferredWidth: 150
            Layout.preferredHeight: 49.5
            source: "/findrobotfromtoolbar"
            ToolTip.text: qsTr("Center view on pose.")
            clickedCallback: function() { mainWindow.centerOnGoalPose(goalPoseToolBar.item) }
            Text {
                objectName: "title"
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                color: "white"
                textFormat: Text.PlainText
                text: qsTr("Pose ") + (goalPoseToolBar.goalPose ? goalPoseToolBar.goalPose.id : "na")
            }
        }
        ModeButton {
            objectName: "moveButton"
            selected: goalPoseToolBar.item !== null && goalPoseToolBar.item.poseManipulationEnabled
            source: "/movegoalpose"
            ToolTip.text: qsTr("<b>Activate <i>move pose</i> mode.<b><br><br>" + "In <i>move pose</i> you can:<br>"
                               + " - move a pose to a new position<br>" + " - rotate a pose")
            clickedCallback: function() {
                if (goalPoseToolBar.item)
                    goalPoseToolBar.item.poseManipulationEnabled = !goalPoseToolBar.item.poseManipulationEnabled
            }
        }
        Controls.ToolButton {
            objectName: "removeButton"
            Layout.preferredWidth: 75
            Layout.preferredHeight: 75
            source: "/removeitem"
            ToolTip.text: qsTr("Remove pose.")
            clickedCallback: function() {
                if (goalPoseToolBar.goalPose)
                    GoalPoseContainer.removeGoalPose(goalPoseToolBar.goalPose.id)
            }
        }
        Rectangle {
            Layout.columnSpan: 2
            Layout.preferredWidth: 150
            Layout.preferredHeight: 150
            color: "black"
            Controls.GroupBox {
                anchors.centerIn: parent
                title: qsTr("Type")
                Column {
                    Repeater {
                        model: [
                            { name: "Normal", label: qsTr("Normal"), type: GoalPose.GoalPoseType_Normal },
                            { name: "Parking", label: qsTr("Parking"), type: GoalPose.GoalPoseType_Parking },
                            { name: "Charging", label: qsTr("Charging"), type: GoalPose.GoalPoseType_Charging }
                        ]
                        Controls.RadioButton {
                            height: 26
                            padding: 0
                            objectName: "typeRadio" + modelData.name
                            text: modelData.label
                            checked: goalPoseToolBar.type === modelData.type
                            onToggled: goalPoseToolBar.setType(modelData.type, modelData.name)
                        }
                    }
                }
            }
        }
    }
}
