import QtQuick 2.15
import "DriveMath.js" as DriveMath

// The manual-driving pad over the whole window: a drag in the drive area turns into velocities for the current
// robot, sent every 50 ms while the pad is shown. The top strip moves sideways, the rest drives and turns.
Item {
    id: pad
    objectName: "driveRobotVis"

    property real maxvel: 0.5
    property real maxrot: 1.0
    property real minxdiff: 60
    property real minydiff: 60
    property real vx: 0
    property real vy: 0
    property real omega: 0
    // A drag is in progress; it ends with its release, its cancel, the pad's hiding or a mode change.
    property bool dragging: false
    // A stop is owed to the robot since the pad was shown or a drag began; every way of ending pays it once.
    property bool stopOwed: false
    // The robot a drag drives: it gets the stop even when ending the drag changes the current robot.
    property Item drivenRobot: null

    function stop() {
        vx = 0
        vy = 0
        omega = 0
        dragging = false
        fingerMarker.visible = false
        var robot = drivenRobot ? drivenRobot : mainWindow.currentRobotItem
        if (stopOwed && robot)
            robot.stop()
        stopOwed = false
        drivenRobot = null
    }

    function press(mouse, area) {
        infoBox.visible = false
        var p = area.mapToItem(pad, mouse.x, mouse.y)
        fingerMarker.x = p.x
        fingerMarker.y = p.y
        fingerMarker.visible = true
        dragging = true
        stopOwed = true
        drivenRobot = mainWindow.currentRobotItem
    }

    function follow(mouse, area) {
        var p = area.mapToItem(pad, mouse.x, mouse.y)
        fingerMarker.x = p.x
        fingerMarker.y = p.y
    }

    onVisibleChanged: {
        if (visible)
            stopOwed = true
        else
            stop()
    }

    Connections {
        target: mainWindow
        function onUserInteractionModeChanged() {
            if (pad.dragging)
                pad.stop()
        }
    }

    Timer {
        objectName: "driveTimer"
        interval: 50
        repeat: true
        running: pad.visible
        onTriggered: {
            if (mainWindow.currentRobotItem)
                mainWindow.currentRobotItem.setVelocity(pad.vx, pad.vy, pad.omega)
        }
    }

    Rectangle {
        id: infoBox
        objectName: "infoBox"
        width: 300
        height: 200
        anchors.centerIn: parent
        color: "black"
        opacity: 0.5
        Text {
            anchors.fill: parent
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: "white"
            font.pixelSize: 20
            text: qsTr("Tap and drag<br>to move Korvella")
        }
    }

    Rectangle {
        id: fingerMarker
        objectName: "fingerMarker"
        width: 60
        height: 60
        radius: 20
        x: infoBox.x + infoBox.width
        y: pad.height / 2
        transform: Translate { x: -30; y: -30 }
        color: "transparent"
        border.width: 10
        border.color: "green"
    }

    Rectangle {
        id: driveArea
        objectName: "driveArea"
        anchors.fill: parent
        anchors.margins: 150
        z: 10
        color: "transparent"
        border.width: 3
        border.color: "yellow"

        MouseArea {
            objectName: "mainArea"
            anchors.fill: parent
            property point start
            onPressed: {
                start = Qt.point(mouse.x, mouse.y)
                pad.press(mouse, this)
            }
            onPositionChanged: {
                if (!pad.dragging)
                    return
                pad.follow(mouse, this)
                pad.omega = DriveMath.velocity(start.x - mouse.x, pad.minxdiff, driveArea.width, pad.maxrot)
                pad.vx = DriveMath.velocity(start.y - mouse.y, pad.minydiff, driveArea.height, pad.maxvel)
            }
            onReleased: pad.stop()
            onCanceled: pad.stop()
        }

        Rectangle {
            id: strip
            objectName: "sideStrip"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 100
            color: "transparent"
            border.width: 3
            border.color: "yellow"

            MouseArea {
                objectName: "stripArea"
                anchors.fill: parent
                property real startX: 0
                onPressed: {
                    startX = mouse.x
                    pad.press(mouse, this)
                }
                onPositionChanged: {
                    if (!pad.dragging)
                        return
                    pad.follow(mouse, this)
                    pad.vy = DriveMath.velocity(startX - mouse.x, pad.minxdiff, strip.width, pad.maxvel)
                }
                onReleased: pad.stop()
                onCanceled: pad.stop()
            }
        }
    }
}
