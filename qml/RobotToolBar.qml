import QtQuick 2.15
import QtQuick.Controls 2.15
import tiv.myplant4 1.0
import tiv.robotcontainer 1.0
import "Constants.js" as Global
import "controls" as Controls

// The toolbar of the current robot: its displays, following it, and the modes that act on it. Toggles show the
// current robot's state, also after another robot becomes current.
Column {
    id: toolbar
    objectName: "robotToolBar"

    readonly property Item robot: mainWindow.currentRobotItem
    readonly property var robotData: robot ? robot.robotData : null
    readonly property string robotIdText: robot ? String(robot.id()) : "na"
    readonly property int mode: mainWindow.userInteractionMode

    function showOrHide(shown) { return shown ? qsTr("Hide") : qsTr("Show") }

    width: 2 * Global.toolbarHeight
    spacing: 0

    Controls.ToolButton {
        objectName: "hideRobotToolbarButton"
        width: 2 * Global.toolbarHeight
        height: 49.5
        source: "/closeverticaltoolbar"
        backgroudColor: Global.colorOfRobot(toolbar.robot ? toolbar.robot.id() : 0)
        enabled: toolbar.mode === Global.normalUserInteractionMode
        ToolTip.text: qsTr("Hide robot toolbar.")
        clickedCallback: function() {
            mainWindow.robotToolbarVisible = false
            mainWindow.currentRobotItem = null
        }
    }

    Controls.ToolButton {
        objectName: "centerOnRobotButton"
        width: 2 * Global.toolbarHeight
        height: 49.5
        source: "/findrobotfromtoolbar"
        ToolTip.text: qsTr("Center view on robot.")
        clickedCallback: function() { mainWindow.centerOnRobot(toolbar.robot) }
        Text {
            objectName: "robotName"
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            color: "white"
            textFormat: Text.PlainText
            text: qsTr("Robot ") + toolbar.robotIdText
        }
    }

    // Buttons 3 to 12, two to a row.
    Grid {
        columns: 2
        rowSpacing: 0
        columnSpacing: 0

        ModeButton {
            objectName: "scanButton"
            source: "/showlaserscan"
            selected: toolbar.robotData !== null && toolbar.robotData.scanEnabled
            ToolTip.text: toolbar.showOrHide(selected) + qsTr(" data from rangefinder.")
            clickedCallback: function() { if (toolbar.robot) toolbar.robot.setScanEnabled(!toolbar.robot.scanEnabled()) }
        }
        ModeButton {
            objectName: "cameraButton"
            source: "/showcamera"
            selected: toolbar.robotData !== null && toolbar.robotData.showImage0
            ToolTip.text: toolbar.showOrHide(selected) + qsTr(" camera image.")
            clickedCallback: function() { if (toolbar.robot) toolbar.robot.setShowImage0(!toolbar.robot.showImage0()) }
        }
        ModeButton {
            objectName: "lampButton"
            source: "/showlamp"
            selected: toolbar.robot !== null && toolbar.robot.showLamp
            ToolTip.text: toolbar.showOrHide(selected) + qsTr(" robot signal lamp.")
            clickedCallback: function() { if (toolbar.robot) toolbar.robot.showLamp = !toolbar.robot.showLamp }
        }
        ModeButton {
            objectName: "costMapButton"
            source: "/showcostmap"
            selected: toolbar.robotData !== null && toolbar.robotData.costMapEnabled
            ToolTip.text: toolbar.showOrHide(selected) + qsTr(" costmap.")
            clickedCallback: function() {
                if (toolbar.robot)
                    RobotContainer.setCostMapEnabled(toolbar.robot.id(), !toolbar.robot.isCostMapEnabled())
            }
        }
        ModeButton {
            objectName: "followButton"
            source: "/centerviewonrobot"
            selected: toolbar.robotData !== null && toolbar.robotData.centerViewOnRobot
            ToolTip.text: (selected ? qsTr("Disable") : qsTr("Enable")) + " " + qsTr("center view on robot-")
            clickedCallback: function() {
                if (toolbar.robotData)
                    toolbar.robotData.centerViewOnRobot = !toolbar.robotData.centerViewOnRobot
            }
        }
        ModeButton {
            objectName: "planButton"
            source: "/shownavigationplan"
            selected: toolbar.robot !== null && toolbar.robot.showNavigationPlan
            ToolTip.text: toolbar.showOrHide(selected) + " " + qsTr("navigation plan.")
            clickedCallback: function() {
                if (toolbar.robot)
                    toolbar.robot.showNavigationPlan = !toolbar.robot.showNavigationPlan
            }
        }
        ModeButton {
            id: initialPoseButton
            objectName: "initialPoseButton"
            // The robot whose pose is being set, and whether its scan was shown before.
            property Item poseRobot: null
            property bool scanEnabledHistory: false
            source: "/setinitialpose"
            selected: toolbar.robot !== null && toolbar.robot.poseManipulationEnabled
            enabled: toolbar.mode === Global.normalUserInteractionMode
                     || toolbar.mode === Global.setInitalPoseUserInteractionMode
            ToolTip.text: (selected ? qsTr("Cancel setting the inital pose of robot")
                                    : qsTr("Set the initial pose of robot")) + " " + toolbar.robotIdText + "."
            clickedCallback: function() {
                var robot = toolbar.robot
                if (!robot)
                    return
                if (!robot.poseManipulationEnabled) {
                    poseRobot = robot
                    robot.poseManipulationEnabled = true
                    mainWindow.popoverMode = Global.popoverInvisible
                    mainWindow.userInteractionMode = Global.setInitalPoseUserInteractionMode
                    scanEnabledHistory = robot.scanEnabled()
                    robot.setScanEnabled(true)
                } else {
                    robot.poseManipulationRejected()
                    robot.setScanEnabled(false)
                    mainWindow.userInteractionMode = Global.normalUserInteractionMode
                }
            }
            Connections {
                target: initialPoseButton.poseRobot
                function onPoseManipulationEnabledChanged() {
                    if (initialPoseButton.poseRobot.poseManipulationEnabled)
                        return
                    initialPoseButton.poseRobot.setScanEnabled(initialPoseButton.scanEnabledHistory)
                    initialPoseButton.poseRobot = null
                }
            }
        }
        ModeButton {
            objectName: "driveButton"
            source: "/driverobot"
            selected: toolbar.robot !== null && toolbar.mode === Global.driveRobotUserInteractionMode
            enabled: toolbar.mode === Global.normalUserInteractionMode
                     || toolbar.mode === Global.driveRobotUserInteractionMode
            ToolTip.text: (selected ? qsTr("Cancel driving robot") : qsTr("Start manual driving of robot")) + " "
                          + toolbar.robotIdText + "."
            clickedCallback: function() {
                if (toolbar.mode === Global.driveRobotUserInteractionMode) {
                    mainWindow.userInteractionMode = Global.normalUserInteractionMode
                } else {
                    mainWindow.popoverMode = Global.popoverInvisible
                    mainWindow.userInteractionMode = Global.driveRobotUserInteractionMode
                }
            }
        }
        ModeButton {
            objectName: "goToPoseButton"
            source: "/gotopose"
            selected: toolbar.robot !== null && toolbar.mode === Global.goalPoseSelectionUserInteractionMode
            enabled: toolbar.mode === Global.normalUserInteractionMode
                     || toolbar.mode === Global.goalPoseSelectionUserInteractionMode
            ToolTip.text: (selected ? qsTr("Cancel setting target pose for robot")
                                    : qsTr("Start setting target pose for robot")) + " " + toolbar.robotIdText + "."
            clickedCallback: function() {
                if (toolbar.mode === Global.goalPoseSelectionUserInteractionMode) {
                    mainWindow.userInteractionMode = Global.normalUserInteractionMode
                } else {
                    mainWindow.popoverMode = Global.popoverInvisible
                    mainWindow.userInteractionMode = Global.goalPoseSelectionUserInteractionMode
                }
            }
        }
        Controls.ToolButton {
            objectName: "removeFromPathNetworkButton"
            width: Global.toolbarHeight
            height: Global.toolbarHeight
            source: "/removefrompathnetwork"
            ToolTip.text: qsTr("Remove robot") + " " + toolbar.robotIdText + " from path network."
            clickedCallback: function() { if (toolbar.robot) MyPlant4.clearAllPathNetworkNodes(toolbar.robot.id()) }
        }
        // Person following is not offered from here; the button exists hidden.
        ModeButton {
            objectName: "followPersonButton"
            source: "/followperson"
            visible: false
        }
    }
}
