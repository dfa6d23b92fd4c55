import QtQuick 2.15
import tiv.myplant4 1.0
import "Constants.js" as Global
import "controls" as Controls

// The job-error popover of the selected robot: clear the error, or abort the job and clear the error.
PopoverBase {
    id: dialog
    width: 250

    function finish() {
        mainWindow.popoverMode = Global.popoverInvisible
        mainWindow.userInteractionMode = Global.normalUserInteractionMode
    }

    // Point the arrow at the robot, wherever the badge that opened the popover lies.
    onVisibleChanged: {
        var robot = mainWindow.currentRobotItem
        if (!visible || !robot)
            return
        title = qsTr("Robot ") + robot.id()
        var corner = robot.mapToItem(mainItem, robot.tx, robot.ty)
        mainWindow.popoverCallerRect = Qt.rect(corner.x, corner.y, robot.width, robot.height)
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

        Controls.Button {
            objectName: "clearErrorButton"
            width: parent.width
            text: qsTr("Clear error")
            onClicked: {
                if (mainWindow.currentRobotItem)
                    MyPlant4.clearError(mainWindow.currentRobotItem.id())
                dialog.finish()
            }
        }

        Controls.Button {
            objectName: "abortJobButton"
            width: parent.width
            text: qsTr("Abort job and clear error")
            onClicked: {
                if (mainWindow.currentRobotItem)
                    MyPlant4.abortJobAndClearError(mainWindow.currentRobotItem.id())
                dialog.finish()
            }
        }
    }
}
