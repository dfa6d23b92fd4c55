import QtQuick 2.15
import tiv.goalpose 1.0
import "Constants.js" as Global

// A goal pose on the map: its animated marker, kind sign, id and selection mark; clicked to select it or to pick
// it as a station's docking pose.
Item {
    id: goalPoseItem
    objectName: "goalPose"

    property var goalPose: null
    property bool poseManipulationEnabled: false
    property Item stationItem: null
    readonly property bool selected: mainWindow.currentGoalPoseItem === goalPoseItem
    readonly property real viewRotation: mainWindow.mapItem ? mainWindow.mapItem.rotation : 0

    width: 80
    height: 80

    function place() {
        if (!goalPose)
            return
        x = Global.m2px(goalPose.pose.x) - width / 2
        y = Global.m2py(goalPose.pose.y) - height / 2
        rotation = Global.rot2scene(goalPose.pose.phi)
        if (mainWindow.mapItem)
            mainWindow.mapItem.viewCuller.place(goalPoseItem)
        if (stationItem)
            stationItem.drawDockingLine()
    }

    function answersClicks() {
        var mode = mainWindow.userInteractionMode
        var subMode = mainWindow.userInteractionSubMode
        return mode === Global.goalPoseSelectionUserInteractionMode
               || (mode === Global.editPathNetworkMode && (subMode === Global.editPathNetworkPointerMode
                   || subMode === Global.editPathNetworkSelectStationGoalPoseMode))
    }

    function clicked() {
        if (mainWindow.userInteractionMode === Global.editPathNetworkMode
                && mainWindow.userInteractionSubMode === Global.editPathNetworkSelectStationGoalPoseMode) {
            mainWindow.currentStationGoalPose = goalPoseItem
            if (mainWindow.currentStationItem) {
                mainWindow.currentStationItem.station.dockingPoseId = goalPose.id
                mainWindow.userInteractionSubMode = Global.editPathNetworkPointerMode
            }
            return
        }
        mainWindow.currentGoalPoseItem = goalPoseItem
    }

    Connections {
        target: mainWindow
        function onCurrentGoalPoseItemChanged() { goalPoseItem.poseManipulationEnabled = goalPoseItem.selected }
    }

    Connections {
        target: goalPoseItem.goalPose
        function onPoseChanged() { goalPoseItem.place() }
        function onRemoved() {
            goalPoseItem.goalPose.qmlObj = null
            goalPoseItem.goalPose = null
            mainWindow.mapItem.itemQueue.dispose(goalPoseItem)
        }
    }

    readonly property int animationStep: mainWindow.mapItem ? mainWindow.mapItem.animationStep : 0

    // A frame of the strip, cut from the image that all goal poses share; an animated sprite would hold a copy
    // of the strip per item.
    Image {
        objectName: "marker"
        anchors.fill: parent
        source: "/goalpose"
        sourceClipRect: Qt.rect(200 * (goalPoseItem.animationStep % 3), 0, 200, 201)
    }

    // The kind signs and the id stand upright on the pose point, the item's centre. Only the sign of the goal
    // pose's kind is made: a hall has thousands of goal poses.
    Item {
        x: goalPoseItem.width / 2
        y: goalPoseItem.height / 2
        rotation: -goalPoseItem.rotation - goalPoseItem.viewRotation

        Loader {
            active: goalPoseItem.goalPose !== null && goalPoseItem.goalPose.type === GoalPose.GoalPoseType_Parking
            y: -height
            sourceComponent: Image {
                objectName: "parkingSign"
                height: 80
                fillMode: Image.PreserveAspectFit
                opacity: 0.8
                source: "/parking"
            }
        }
        Loader {
            active: goalPoseItem.goalPose !== null && goalPoseItem.goalPose.type === GoalPose.GoalPoseType_Charging
            y: -height
            sourceComponent: Image {
                objectName: "chargingSign"
                width: 48
                height: 80
                opacity: 0.8
                source: "/charging"
                sourceClipRect: Qt.rect(96 * (goalPoseItem.animationStep % 6), 0, 96, 160)
            }
        }

        // Under the marker, clear of a path-status square and its id that may stand on the same point, whichever
        // way the map is turned.
        Text {
            objectName: "idText"
            x: -width / 2
            y: goalPoseItem.height / 2 + 2
            visible: goalPoseItem.goalPose !== null && goalPoseItem.goalPose.id > 0
            text: goalPoseItem.goalPose ? goalPoseItem.goalPose.id : ""
            textFormat: Text.PlainText
        }
    }

    Loader {
        anchors.centerIn: parent
        active: goalPoseItem.selected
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
        enabled: goalPoseItem.answersClicks()
        onClicked: goalPoseItem.clicked()
    }

    // Centred on the pose point and turned back by the item's own turn, so that the handle's ring is turned once
    // and its turn drags measure angles in the scene's frame. Made while it shows.
    Item {
        x: goalPoseItem.width / 2
        y: goalPoseItem.height / 2
        rotation: -goalPoseItem.rotation

        Loader {
            active: goalPoseItem.poseManipulationEnabled
            sourceComponent: PoseManipulator {
                x: -width / 2
                y: -height / 2
                pose: goalPoseItem.goalPose ? goalPoseItem.goalPose.pose : null
                sceneItem: goalPoseItem.parent
            }
        }
    }

    Component.onCompleted: {
        goalPose.qmlObj = goalPoseItem
        place()
    }
}
