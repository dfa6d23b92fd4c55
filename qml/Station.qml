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
    property bool exploding: false
    readonly property alias dockingLine: dockingLine
    readonly property bool selected: mainWindow.currentStationItem === stationItem
    readonly property int stationType: station !== null ? station.stationType : Station.StationType_Unknown
    readonly property bool manual: stationType === Station.StationType_Manual
    // The document's count is kept by the model and sent back as it came; the map draws no more than a station
    // can have, and none for a count below one.
    readonly property int beltsShown: station !== null ? Math.max(0, Math.min(4, station.numBelts)) : 0
    readonly property real viewRotation: mainWindow.mapItem ? mainWindow.mapItem.rotation : 0

    width: 120
    height: 60

    function resize() {
        if (!station)
            return
        height = manual ? 120 : 60 * beltsShown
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
        if (mainWindow.mapItem)
            mainWindow.mapItem.viewCuller.place(stationItem)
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
        drawDockingLine()
    }

    // The bar from the station's pose point to the centre of its docking goal pose, in the layer below the items.
    function drawDockingLine() {
        if (station === null || goalPoseItem === null)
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
                stationItem.exploding = true
            } else {
                mainWindow.mapItem.itemQueue.dispose(stationItem)
            }
        }
    }

    // Shown with the goal poses' layer: a line to a hidden goal pose would end in empty space. Left out while the
    // window shows neither of its ends.
    PlanLine {
        id: dockingLine
        objectName: "dockingLine"
        parent: stationItem.parent
        z: -1
        visible: stationItem.station !== null && stationItem.goalPoseItem !== null
                 && stationItem.goalPoseItem.parent !== null && stationItem.goalPoseItem.parent.visible
                 && (stationItem.visible || stationItem.goalPoseItem.visible)
    }

    // The first belt's picture stands for the belt types only; the second to fourth belts show for every type.
    Column {
        objectName: "belts"
        Repeater {
            model: stationItem.beltsShown
            Image {
                objectName: "belt"
                width: 120
                height: 60
                source: index === 0 && stationItem.stationType !== Station.StationType_CS_BXS
                        ? "/station_bxs" : "/station_1belt"
                visible: index > 0 || (stationItem.stationType !== Station.StationType_Unknown && !stationItem.manual)
            }
        }
    }

    Loader {
        anchors.fill: parent
        active: stationItem.manual
        sourceComponent: Rectangle {
            objectName: "manualSquare"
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
    }

    Text {
        objectName: "idText"
        anchors.centerIn: parent
        rotation: -stationItem.rotation - stationItem.viewRotation
        visible: stationItem.station !== null && stationItem.station.id > 0
        text: stationItem.station ? stationItem.station.id : ""
        textFormat: Text.PlainText
    }

    Loader {
        anchors.centerIn: parent
        active: stationItem.selected
        sourceComponent: Image {
            objectName: "selectionMark"
            width: 100
            height: 100
            opacity: 0.5
            source: "/poseselector"
        }
    }

    MouseArea {
        anchors.fill: parent
        enabled: stationItem.station !== null && stationItem.answersClicks()
        onClicked: mainWindow.currentStationItem = stationItem
    }

    // On the pose point, about which the item turns, and turned back by that turn: the handle's ring is turned
    // once and its turn drags measure angles in the scene's frame. Made while it shows.
    Item {
        x: stationItem.manual ? stationItem.width / 2 : 0
        y: stationItem.height / 2
        rotation: -stationItem.rotation

        Loader {
            active: stationItem.poseManipulationEnabled
            sourceComponent: PoseManipulator {
                x: -width / 2
                y: -height / 2
                pose: stationItem.station ? stationItem.station.pose : null
                sceneItem: stationItem.parent
            }
        }
    }

    // Made when the station goes, in the background: an animated sprite holds a copy of its strip per item, and a
    // document may take thousands of shown stations away at once.
    Loader {
        anchors.centerIn: parent
        active: stationItem.exploding
        asynchronous: true
        sourceComponent: Explosion {
            width: Math.min(stationItem.width, stationItem.height)
            height: width
            running: true
            onRunningChanged: if (!running) stationItem.destroy()
        }
    }

    Component.onCompleted: {
        station.hasUIElement = true
        resize()
        linkDockingPose()
    }
}
