import QtQuick 2.15
import QtQuick.Controls 2.15
import QtGraphicalEffects 1.15
import tiv.pose 1.0
import tiv.myplant4 1.0
import tiv.robotcontainer 1.0
import "Constants.js" as Global
import "MapDrawingMath.js" as MapDrawingMath

// A robot of the fleet on the map: its origin is the robot's position. Parts that must stay upright turn back by
// the map's rotation; parts that live in map coordinates (carrot point, cost map, persons, plan) are made in the
// map layer beside it and go with it. A fleet of robots draws every frame: each part is made only when it first
// shows, so that a robot that only moves keeps a handful of items in the scene.
Rectangle {
    id: robotItem
    objectName: "robot"

    property real tx: -width / 2
    property real ty: -height / 2
    property real rot: Global.rot2scene(initialPose.phi)
    property var robotData: null
    property var laserScanVis: null
    property var image0Vis: null
    property var navigationPlanVis: null
    property bool showLamp: false
    property bool showNavigationPlan: false
    property bool poseManipulationEnabled: false
    readonly property real uprightRotation: mainWindow.mapItem ? -mainWindow.mapItem.rotation : 0
    readonly property Item mapLayer: parent
    property var carrotPoint: null
    property var costMap: null
    property var personTrackerVis: null
    // The geometry of the newest cost map, kept until the cost map is first shown.
    property var costMapGeometry: null
    // The timeliness badge's picture: none until the first timeliness change, nor for a value that has none.
    property string timelinessImage: ""

    // Off screen a robot costs the renderer nothing: it is not drawn while it and the parts around it (up to 150
    // scene pixels away) lie outside the circle that holds the map view at any rotation. Scan and camera picture
    // reach further; a robot that shows them stays. Transparent rather than hidden, so that the item and its parts
    // still count as shown to whoever asks.
    readonly property bool inView: {
        var map = mainWindow.mapItem
        if (!map || laserScanVis || image0Vis)
            return true
        var dx = x * map.scaleFactor + map.xtrans - map.width / 2
        var dy = y * map.scaleFactor + map.ytrans - map.height / 2
        var radius = Math.sqrt(map.width * map.width + map.height * map.height) / 2 + 150 * map.scaleFactor
        return dx * dx + dy * dy <= radius * radius
    }

    // Runs from 0 to 1 when the item is made: the robot fades in.
    property real fadeIn: 0

    width: 45
    height: 45
    color: "transparent"
    opacity: inView ? fadeIn : 0
    // The item follows the pose that the handle edits; that pose mirrors the robot's unless it is being set.
    x: Global.m2px(initialPose.x)
    y: Global.m2py(initialPose.y)

    NumberAnimation on fadeIn { from: 0; to: 1; duration: 100 }

    Pose { id: initialPose }
    property alias initialPose: initialPose

    function id() { return robotData ? robotData.id : -1 }
    function isMaster() { return robotData !== null && robotData.smartFleetType === MapDrawingMath.fleetTypeMaster }
    function stop() { if (robotData) robotData.stop() }
    function setVelocity(vx, vy, omega) { if (robotData) robotData.setVelocity(vx, vy, omega) }
    function setShowImage0(show) { if (robotData) robotData.showImage0 = show }
    function showImage0() { return robotData ? robotData.showImage0 : false }
    function setScanEnabled(show) { if (robotData) robotData.scanEnabled = show }
    function scanEnabled() { return robotData ? robotData.scanEnabled : false }
    function setCostMapEnabled(enable) { if (robotData) robotData.costMapEnabled = enable }
    function isCostMapEnabled() { return robotData ? robotData.costMapEnabled : false }

    function updatePosition() {
        if (!robotData)
            return
        var pose = robotData.pose
        initialPose.setPose(pose.x, pose.y, pose.phi)
        if (robotData.centerViewOnRobot && mainWindow.mapItem)
            mainWindow.mapItem.centerOnItem(robotItem)
    }

    function poseManipulationAccepted() {
        MyPlant4.setRobotPose(id(), initialPose.x, initialPose.y, initialPose.phi)
        poseManipulationEnabled = false
    }

    function poseManipulationRejected() {
        updatePosition()
        poseManipulationEnabled = false
    }

    function costMapShown() {
        return robotData !== null && robotData.costMapEnabled
               && mainWindow.userInteractionMode === Global.normalUserInteractionMode
    }

    function createOptional(component, parentItem, properties) {
        var item = component.createObject(parentItem, properties)
        if (!item)
            console.log("Error:", component.errorString())
        return item
    }

    // Made when the cost map is first switched on, with the newest cost map that arrived before.
    function createCostMap() {
        costMap = createOptional(costMapComponent, mapLayer, { z: 250, robotId: id() })
        if (!costMap)
            return
        costMap.visible = Qt.binding(function() { return robotItem.costMapShown() })
        if (costMapGeometry)
            costMap.placeAndReload(costMapGeometry.offsetx, costMapGeometry.offsety, costMapGeometry.resolution)
    }

    onRobotDataChanged: {
        if (!robotData) {
            robotItem.destroy()
            return
        }
        robotData.hasUIElement = true
        number.text = robotData.id
        updatePosition()
    }

    onPoseManipulationEnabledChanged: if (!poseManipulationEnabled) settleTimer.restart()

    onShowNavigationPlanChanged: {
        if (showNavigationPlan && !navigationPlanVis) {
            navigationPlanVis = createOptional(navigationPlanComponent, mapLayer, { robotData: robotData, z: 31 })
            // Hidden until the robot next reports where its carrot is.
            if (!carrotPoint)
                carrotPoint = createOptional(carrotComponent, mapLayer, { z: 300 })
        } else if (!showNavigationPlan) {
            if (navigationPlanVis)
                navigationPlanVis.destroy()
            navigationPlanVis = null
            if (carrotPoint)
                carrotPoint.visible = false
        }
    }

    // An accepted pose is first shown where the operator left it, then where the robot reports itself.
    Timer {
        id: settleTimer
        interval: 1000
        onTriggered: robotItem.updatePosition()
    }

    Connections {
        target: robotItem.robotData
        function onPoseChanged() {
            if (!robotItem.poseManipulationEnabled)
                robotItem.updatePosition()
        }
        function onRemoved() {
            robotItem.robotData.hasUIElement = false
            robotItem.robotData = null
        }
        function onScanEnabledChanged(enabled) {
            if (enabled && !robotItem.laserScanVis) {
                robotItem.laserScanVis = robotItem.createOptional(laserScanComponent, robotItem,
                                                                  { robotData: robotItem.robotData, z: 30 })
                // The scan is in the robot's frame: it turns with the body.
                if (robotItem.laserScanVis)
                    robotItem.laserScanVis.rotation = Qt.binding(function() { return robotItem.rot })
            } else if (!enabled && robotItem.laserScanVis) {
                robotItem.laserScanVis.destroy()
                robotItem.laserScanVis = null
            }
        }
        function onShowImage0Changed(showImage0) {
            if (showImage0 && !robotItem.image0Vis) {
                robotItem.image0Vis = robotItem.createOptional(cameraComponent, robotItem,
                                                               { robotData: robotItem.robotData })
                if (robotItem.image0Vis)
                    robotItem.image0Vis.rotation = Qt.binding(function() { return robotItem.uprightRotation })
            } else if (!showImage0 && robotItem.image0Vis) {
                robotItem.image0Vis.destroy()
                robotItem.image0Vis = null
            }
        }
        function onCarrotPointChanged() {
            if (!robotItem.carrotPoint)
                return
            var point = robotItem.robotData.carrotPoint
            robotItem.carrotPoint.x = Global.m2px(point.x)
            robotItem.carrotPoint.y = Global.m2py(point.y)
            robotItem.carrotPoint.visible = robotItem.showNavigationPlan
        }
        function onCostMapChanged(offsetx, offsety, resolution) {
            console.log("onCostMapChanged: " + offsetx + " " + offsety + " " + resolution)
            robotItem.costMapGeometry = { offsetx: offsetx, offsety: offsety, resolution: resolution }
            if (robotItem.costMap)
                robotItem.costMap.placeAndReload(offsetx, offsety, resolution)
        }
        function onCostMapEnabledChanged() {
            if (robotItem.robotData.costMapEnabled && !robotItem.costMap)
                robotItem.createCostMap()
        }
        function onSmartPersonTrackerDataChanged() {
            // The pool of person views comes with the first person; it follows every report from then on.
            if (!robotItem.personTrackerVis && robotItem.robotData.smartPersonTrackerData().length > 0)
                robotItem.personTrackerVis = robotItem.createOptional(personTrackerComponent, robotItem.mapLayer,
                                                                      { robotData: robotItem.robotData, z: 100 })
        }
        function onSmartRobotTimelinessChanged(smartRobotTimeliness) {
            robotItem.timelinessImage = MapDrawingMath.timelinessImage(smartRobotTimeliness)
        }
        function onCenterViewOnRobotChanged() {
            if (robotItem.robotData.centerViewOnRobot && mainWindow.mapItem)
                mainWindow.mapItem.centerOnItem(robotItem)
        }
    }

    Component { id: laserScanComponent; LaserScanVisualization {} }
    Component { id: cameraComponent; CameraVis {} }
    Component { id: navigationPlanComponent; NavigationPlanVis {} }
    Component { id: personTrackerComponent; PersonTrackerVis {} }

    Component {
        id: carrotComponent
        Rectangle {
            objectName: "carrotPoint"
            width: 20
            height: 20
            radius: 10
            transform: Translate { x: -10; y: -10 }
            color: "orange"
            opacity: 0.8
            visible: false
            Rectangle { width: 3; height: 3; color: "black" }
        }
    }

    Component {
        id: costMapComponent
        Image {
            id: costMapImage
            objectName: "costMap"
            property int robotId: -1
            function placeAndReload(offsetx, offsety, resolution) {
                costMapScale.xScale = 100 * resolution
                costMapScale.yScale = 100 * resolution
                x = 100 * offsetx
                y = 100 * offsety
                source = ""
                source = "image://MapProvider/costMap" + robotId
            }
            smooth: false
            opacity: 0.6
            cache: false
            transform: Scale { id: costMapScale; xScale: 1; yScale: 1 }
        }
    }

    Component.onDestruction: {
        var mapParts = [carrotPoint, costMap, personTrackerVis, navigationPlanVis]
        for (var i = 0; i < mapParts.length; ++i) {
            if (mapParts[i])
                mapParts[i].destroy()
        }
    }

    // Parts that are hidden most of the time exist only while shown: a fleet of robots then keeps few items.
    OnDemandPart {
        parentItem: robotItem
        shown: robotItem.robotData !== null && robotItem.robotData.centerViewOnRobot
        component: Rectangle {
            objectName: "spotlight"
            x: -50
            y: -50
            width: 100
            height: 100
            radius: 50
            color: "yellow"
            opacity: 0.5
        }
    }

    // The current robot glows in a shader effect of its own, in place of the shadow of the body's picture.
    OnDemandPart {
        parentItem: robotItem
        shown: mainWindow.currentRobotItem === robotItem
        component: DropShadow {
            objectName: "glow"
            z: 9
            anchors.fill: body
            rotation: body.rotation
            source: body
            radius: 12
            spread: 0.5
            color: "orange"
            samples: 16
            // The body's picture only turns and moves: its blurred glow is made once, not every frame.
            cached: true
        }
    }

    // Disc, top view and shadow are one picture per robot colour, shared by the robots of that colour and turned
    // with the robot; it leaves room around the body for the shadow.
    Image {
        id: body
        objectName: "body"
        readonly property real margin: 13
        readonly property string colorName: Global.colorOfRobot(robotItem.id())
        readonly property color color: colorName
        readonly property bool shadowed: mainWindow.currentRobotItem !== robotItem
        z: 10
        x: robotItem.tx - margin
        y: robotItem.ty - margin
        width: robotItem.width + 2 * margin
        height: robotItem.height + 2 * margin
        rotation: robotItem.rot
        mipmap: true
        source: "image://RobotBody/" + colorName + (shadowed ? "/shadow" : "")
    }

    Text {
        id: number
        objectName: "number"
        z: 20
        x: -width / 2
        y: -height / 2
        rotation: robotItem.uprightRotation
        textFormat: Text.PlainText
    }

    OnDemandPart {
        parentItem: robotItem
        shown: robotItem.showLamp
        component: RobotLamp {
            z: 21
            x: -40
            y: -70
            robotData: robotItem.robotData
            rotation: robotItem.uprightRotation
            transformOrigin: Item.TopLeft
        }
    }

    OnDemandPart {
        parentItem: robotItem
        shown: robotItem.poseManipulationEnabled
        component: PoseManipulator {
            z: 30
            x: -width / 2
            y: -height / 2
            pose: initialPose
            sceneItem: robotItem.mapLayer
        }
    }

    OnDemandPart {
        parentItem: robotItem
        shown: robotItem.robotData !== null
               && MapDrawingMath.endTaskShown(robotItem.robotData.smartRobotState, MyPlant4.localizationMode,
                                              MyPlant4.LocalizationMode_Amcl)
        component: Image {
            objectName: "endTaskButton"
            z: 22
            x: -60 - 25
            y: -25
            width: 50
            height: 50
            rotation: robotItem.uprightRotation
            source: "/reject"
            MouseArea {
                anchors.fill: parent
                onClicked: MyPlant4.endTask(robotItem.id())
            }
        }
    }

    OnDemandPart {
        parentItem: robotItem
        shown: robotItem.robotData !== null && MapDrawingMath.jobErrorShown(robotItem.robotData.smartRobotState)
        component: Image {
            objectName: "jobErrorBadge"
            z: 22
            x: -10 - 25
            y: -75 - 25
            width: 50
            height: 50
            rotation: robotItem.uprightRotation
            source: "/warning"
            // The robot's own words, shown as written and never as markup.
            ToolTip {
                id: jobErrorTip
                objectName: "jobErrorTip"
                delay: Global.toolTipDelay
                timeout: Global.toolTipTimeout
                visible: jobErrorPointer.containsMouse
                text: robotItem.robotData ? robotItem.robotData.jobErrorMessage : ""
                contentItem: Text {
                    text: jobErrorTip.text
                    textFormat: Text.PlainText
                }
            }
            MouseArea {
                id: jobErrorPointer
                anchors.fill: parent
                hoverEnabled: true
                onClicked: {
                    mainWindow.currentRobotItem = robotItem
                    mainWindow.popoverMode = Global.popoverRobotJobErrorDialogVisible
                }
            }
        }
    }

    // Shows nothing until the first timeliness change after the item is made.
    OnDemandPart {
        parentItem: robotItem
        shown: robotItem.timelinessImage !== ""
        component: Image {
            objectName: "timelinessBadge"
            z: 22
            x: 10 - 25
            y: -75 - 25
            width: 50
            height: 50
            rotation: robotItem.uprightRotation
            source: robotItem.timelinessImage
            ToolTip.delay: Global.toolTipDelay
            ToolTip.timeout: Global.toolTipTimeout
            ToolTip.visible: timelinessPointer.containsMouse
            ToolTip.text: qsTr("Indicates robot timeliness.")
            MouseArea {
                id: timelinessPointer
                anchors.fill: parent
                hoverEnabled: true
            }
        }
    }

    OnDemandPart {
        parentItem: robotItem
        shown: mainWindow.userInteractionMode === Global.selectRobotForMappingUserInteractionMode
               && mainWindow.currentRobotItem === robotItem
        component: Image {
            objectName: "mappingSelection"
            x: -50
            y: -50
            width: 100
            height: 100
            opacity: 0.5
            source: "/poseselector"
        }
    }

    MouseArea {
        objectName: "robotPointer"
        z: 100
        x: robotItem.tx
        y: robotItem.ty
        width: robotItem.width
        height: robotItem.height
        enabled: mainWindow.userInteractionMode === Global.normalUserInteractionMode
                 || mainWindow.userInteractionMode === Global.selectRobotForMappingUserInteractionMode
        onClicked: {
            console.log("clicked robot " + robotItem.id() + " " + mainWindow.userInteractionMode)
            mainWindow.currentRobotItem = robotItem
            if (mainWindow.userInteractionMode === Global.normalUserInteractionMode) {
                console.log("Show robot toolbar")
                mainWindow.robotToolbarVisible = true
            }
        }
    }
}
