import QtQuick 2.15
import tiv.appsettings 1.0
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
        console.log("goalPose stationItem", stationItem)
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
        console.log("clicked goalPose " + goalPose.id)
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
            goalPoseItem.destroy()
        }
    }

    AnimatedSprite {
        anchors.fill: parent
        source: "/goalpose"
        frameCount: 3
        frameWidth: 200
        frameHeight: 201
        frameDuration: 1000
        loops: AnimatedSprite.Infinite
        running: AppSettings.animationsEnabled
    }

    // The kind signs stand upright on the pose point, the item's centre.
    Item {
        x: goalPoseItem.width / 2
        y: goalPoseItem.height / 2
        rotation: -goalPoseItem.rotation - goalPoseItem.viewRotation

        Image {
            objectName: "parkingSign"
            y: -height
            height: 80
            fillMode: Image.PreserveAspectFit
            opacity: 0.8
            source: "/parking"
            visible: goalPoseItem.goalPose !== null && goalPoseItem.goalPose.type === GoalPose.GoalPoseType_Parking
        }
        AnimatedSprite {
            objectName: "chargingSign"
            y: -height
            width: 48
            height: 80
            source: "/charging"
            frameCount: 6
            frameWidth: 96
            frameHeight: 160
            frameDuration: 1000
            interpolate: false
            opacity: 0.8
            loops: AnimatedSprite.Infinite
            running: AppSettings.animationsEnabled && visible
            visible: goalPoseItem.goalPose !== null && goalPoseItem.goalPose.type === GoalPose.GoalPoseType_Charging
        }
    }

    Text {
        objectName: "idText"
        anchors.centerIn: parent
        rotation: -goalPoseItem.rotation - goalPoseItem.viewRotation
        visible: goalPoseItem.goalPose !== null && goalPoseItem.goalPose.id > 0
        text: goalPoseItem.goalPose ? goalPoseItem.goalPose.id : ""
        textFormat: Text.PlainText
    }

    Image {
        objectName: "selectionMark"
        anchors.centerIn: parent
        width: 100
        height: 100
        opacity: 0.5
        source: "/poseselector"
        visible: goalPoseItem.selected
    }

    MouseArea {
        anchors.fill: parent
        enabled: goalPoseItem.answersClicks()
        onClicked: goalPoseItem.clicked()
    }

    // Centred on the pose point and turned back by the item's own turn, so that the handle's ring is turned once
    // and its turn drags measure angles in the scene's frame.
    Item {
        x: goalPoseItem.width / 2
        y: goalPoseItem.height / 2
        rotation: -goalPoseItem.rotation

        PoseManipulator {
            x: -width / 2
            y: -height / 2
            pose: goalPoseItem.goalPose ? goalPoseItem.goalPose.pose : null
            sceneItem: goalPoseItem.parent
            visible: goalPoseItem.poseManipulationEnabled
            enabled: visible
        }
    }

    Component.onCompleted: {
        goalPose.qmlObj = goalPoseItem
        place()
    }
}
