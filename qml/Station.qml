import QtQuick 2.15
import tiv.station 1.0
import tiv.goalposecontainer 1.0
import "Constants.js" as Global

// A station on the map: its belts or manual square, id and selection mark, linked to the item of its docking
// goal pose by a docking line.
Item {
    id: stationItem
    objectName: "station"

    property var station: null
    property bool poseManipulationEnabled: false
    property Item goalPoseItem: null
    readonly property alias dockingLine: dockingLine
    readonly property bool selected: mainWindow.currentStationItem === stationItem
    readonly property bool manual: station !== null && station.stationType === Station.StationType_Manual
    readonly property real viewRotation: mainWindow.mapItem ? mainWindow.mapItem.rotation : 0

    width: 120
    height: 60

    function resize() {
        if (!station)
            return
        height = manual ? 120 : 60 * station.numBelts
        place()
    }

    // The pose point is the middle of the left edge for belt stations and the centre of a manual station.
    function place() {
        if (!station)
            return
        transformOrigin = manual ? Item.Center : Item.Left
        x = Global.m2px(station.pose.x) - (manual ? width / 2 : 0)
        y = Global.m2py(station.pose.y) - height / 2
        rotation = Global.rot2scene(station.pose.phi)
        drawDockingLine()
    }

    function unlinkDockingPose() {
        if (goalPoseItem)
            goalPoseItem.stationItem = null
        goalPoseItem = null
        drawDockingLine()
    }

    function linkDockingPose() {
        unlinkDockingPose()
        var goalPose = GoalPoseContainer.findGoalPose(station.dockingPoseId)
        if (!goalPose || !goalPose.qmlObj)
            return
        goalPoseItem = goalPose.qmlObj
        goalPoseItem.stationItem = stationItem
        console.log("station " + station.id + "  dockingPose " + station.dockingPoseId)
        drawDockingLine()
    }

    // The bar from the station's pose point to the centre of its docking goal pose, in the layer below the items.
    function drawDockingLine() {
        dockingLine.visible = station !== null && goalPoseItem !== null
        if (!dockingLine.visible)
            return
        dockingLine.setLine(Global.m2px(station.pose.x), Global.m2py(station.pose.y),
                            Global.m2px(goalPoseItem.goalPose.pose.x), Global.m2py(goalPoseItem.goalPose.pose.y), 0)
    }

    function answersClicks() {
        var mode = mainWindow.userInteractionMode
        return mode === Global.goalPoseSelectionUserInteractionMode
               || (mode === Global.editPathNetworkMode
                   && mainWindow.userInteractionSubMode === Global.editPathNetworkPointerMode)
    }

    Connections {
        target: stationItem.station
        function onPoseChanged() { stationItem.place() }
        function onNumBeltsChanged() { stationItem.resize() }
        function onStationTypeChanged() { stationItem.resize() }
        function onDockingPoseIdChanged() { stationItem.linkDockingPose() }
        function onRemoved() {
            stationItem.station.hasUIElement = false
            stationItem.station = null
            stationItem.poseManipulationEnabled = false
            stationItem.unlinkDockingPose()
            if (stationItem.visible) {
                explosion.visible = true
                explosion.running = true
            } else {
                stationItem.destroy()
            }
        }
    }

    PlanLine {
        id: dockingLine
        objectName: "dockingLine"
        parent: stationItem.parent
        z: -1
    }

    Column {
        objectName: "belts"
        visible: !stationItem.manual
        Repeater {
            model: stationItem.station ? stationItem.station.numBelts : 0
            Image {
                width: 120
                height: 60
                source: index === 0 && stationItem.station.stationType !== Station.StationType_CS_BXS
                        ? "/station_bxs" : "/station_1belt"
                visible: index === 0 ? stationItem.station.stationType !== Station.StationType_Unknown : true
            }
        }
    }

    Rectangle {
        objectName: "manualSquare"
        anchors.fill: parent
        visible: stationItem.manual
        color: "transparent"
        border.color: "blue"
        border.width: 5
        radius: 5
        Image {
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 10
            width: 50
            height: 50
            rotation: -stationItem.rotation - stationItem.viewRotation
            source: "/handicon"
        }
    }

    Text {
        objectName: "idText"
        anchors.centerIn: parent
        rotation: -stationItem.rotation - stationItem.viewRotation
        visible: stationItem.station !== null && stationItem.station.id > 0
        text: stationItem.station ? stationItem.station.id : ""
        textFormat: Text.PlainText
    }

    Image {
        objectName: "selectionMark"
        anchors.centerIn: parent
        width: 100
        height: 100
        opacity: 0.5
        source: "/poseselector"
        visible: stationItem.selected
    }

    MouseArea {
        anchors.fill: parent
        enabled: stationItem.station !== null && stationItem.answersClicks()
        onClicked: mainWindow.currentStationItem = stationItem
    }

    // On the pose point, about which the item turns, and turned back by that turn: the handle's ring is turned
    // once and its turn drags measure angles in the scene's frame.
    Item {
        x: stationItem.manual ? stationItem.width / 2 : 0
        y: stationItem.height / 2
        rotation: -stationItem.rotation

        PoseManipulator {
            x: -width / 2
            y: -height / 2
            pose: stationItem.station ? stationItem.station.pose : null
            sceneItem: stationItem.parent
            visible: stationItem.poseManipulationEnabled
            enabled: visible
        }
    }

    AnimatedSprite {
        id: explosion
        objectName: "explosion"
        anchors.centerIn: parent
        width: Math.min(stationItem.width, stationItem.height)
        height: width
        source: "/explosion"
        frameCount: 4
        frameWidth: 72
        frameHeight: 72
        frameDuration: 300
        loops: 1
        running: false
        visible: false
        onRunningChanged: if (!running && visible) stationItem.destroy()
    }

    Component.onCompleted: {
        station.hasUIElement = true
        resize()
        linkDockingPose()
    }
}
