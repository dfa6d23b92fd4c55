import QtQuick 2.15
import "Constants.js" as Global
import "PopoverPlacement.js" as PopoverPlacement

// The layer that holds the popovers, places them over their caller and closes them on a click beside them.
Item {
    id: area

    property int cx: 0
    property int cy: 0
    property int cw: 0
    property int ch: 0

    Connections {
        target: mainWindow
        function onPopoverCallerRectChanged() {
            var r = mainWindow.popoverCallerRect
            console.log("popoverCallerRect:", r)
            area.cx = r.x
            area.cy = r.y
            area.cw = r.width
            area.ch = r.height
        }
    }

    // Takes every click that no popover takes.
    MouseArea {
        objectName: "popoverBackground"
        anchors.fill: parent
        onClicked: mainWindow.popoverMode = Global.popoverInvisible
    }

    SettingsDialog {
        id: settingsDialog
        objectName: "settingsDialog"
        readonly property var placement: PopoverPlacement.place(true, area.cx, area.cy, area.cw, area.ch, width,
                                                                height)
        visible: mainWindow.popoverMode === Global.popoverSettingsVisible
        x: placement.x
        y: placement.y
        arrowy: placement.arrowy
    }

    ConnectDialog {
        id: connectDialog
        objectName: "connectDialog"
        readonly property var placement: PopoverPlacement.place(false, area.cx, area.cy, area.cw, area.ch, width,
                                                                height)
        visible: mainWindow.popoverMode === Global.popoverConnectVisible
        x: placement.x
        y: placement.y
        arrowy: placement.arrowy
    }

    RobotJobErrorDialog {
        id: robotJobErrorDialog
        objectName: "robotJobErrorDialog"
        readonly property var placement: PopoverPlacement.place(true, area.cx, area.cy, area.cw, area.ch, width,
                                                                height)
        visible: mainWindow.popoverMode === Global.popoverRobotJobErrorDialogVisible
        x: placement.x
        y: placement.y
        arrowy: placement.arrowy
    }
}
