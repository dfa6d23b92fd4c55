import QtQuick 2.15
import tiv.appsettings 1.0
import tiv.mapprovidernotifier 1.0
import tiv.robotcontainer 1.0
import tiv.goalposecontainer 1.0
import tiv.stationscontainer 1.0
import tiv.pathnetwork 1.0
import tiv.navareacontainer 1.0
import tiv.myplant4 1.0
import tiv.mapviewculler 1.0
import tiv.tiledmapimage 1.0
import tiv.layoutmarkers 1.0
import tiv.station 1.0
import "Constants.js" as Global
import "MapViewMath.js" as MapViewMath
import "CreateMapObjects.js" as CreateMapObjects

// The zoomable, pannable and optionally rotated scene with the map layers and the model items, 100 scene pixels
// per metre, y pointing down.
Item {
    id: map

    property real scaleFactor: 1
    property int xtrans: 0
    property int ytrans: 0
    property int stationGoalPoseLinez: 84
    readonly property bool mouseAreaEnabled: MapViewMath.mouseAreaEnabled(mainWindow.userInteractionMode,
                                                                           mainWindow.userInteractionSubMode)
    readonly property var layersShown: MapViewMath.layersShown(mainWindow.userInteractionMode)

    rotation: AppSettings.rotateMap ? AppSettings.mapRotationDeg : 0

    function centerPointInMap() {
        return map.mapToItem(content, width / 2, height / 2)
    }

    function centerOnItem(item) {
        console.log("centerOnItem(", item, ")")
        if (!item)
            return
        var p = item.mapToItem(content, 0, 0)
        xtrans = width / 2 - scaleFactor * p.x
        ytrans = height / 2 - scaleFactor * p.y
    }

    function robotFromId(robotId) {
        console.log("Map.robotFromId(", robotId, ")")
        var children = content.children
        for (var i = 0; i < children.length; ++i) {
            console.log(children[i].objectName)
            if (children[i].objectName === "robot" && children[i].id() === robotId)
                return children[i]
        }
        return null
    }

    function masterRobot() {
        console.log("masterRobot")
        var children = content.children
        for (var i = 0; i < children.length; ++i) {
            if (children[i].objectName === "robot" && children[i].isMaster())
                return children[i]
        }
        return null
    }

    // While the fleet maps, the mapping robot becomes the current one as soon as its item is made, which for a
    // large table may be some frames after the table came.
    function followSlamRobot(item) {
        if (item && MyPlant4.localizationMode === MyPlant4.LocalizationMode_Slam
                && mainWindow.currentRobotItem === null && item.id() === MyPlant4.slamRobotId) {
            mainWindow.currentRobotItem = item
            centerOnItem(item)
        }
    }

    // The click rule of the path-network editor, at a point of the map view.
    function checkForPathNode(x, y) {
        if (mainWindow.userInteractionMode !== Global.editPathNetworkMode)
            return
        var p = map.mapToItem(pathNetworkVis, x, y)
        var mx = Global.p2mx(p.x)
        var my = Global.p2my(p.y)
        switch (MapViewMath.clickCall(mainWindow.userInteractionMode, mainWindow.userInteractionSubMode,
                                      !!NavAreaContainer.newArea)) {
        case "addNode": PathNetwork.addNode(mx, my); break
        case "addNewGoalPose": GoalPoseContainer.addNewGoalPose(mx, my); break
        case "addNewStation": StationsContainer.addNewStation(mx, my); break
        case "addPoint": NavAreaContainer.newArea.addPoint(Qt.point(mx, my)); break
        }
    }

    function placeImage(image, scale, mapType) {
        var placement = MapViewMath.imagePlacement(MapProviderNotifier.resolution(mapType),
                                                   MapProviderNotifier.offsetx(mapType),
                                                   MapProviderNotifier.offsety(mapType),
                                                   MapProviderNotifier.height(mapType))
        scale.xScale = placement.scale
        scale.yScale = placement.scale
        image.x = placement.x
        image.y = placement.y
    }

    // Each setting of the source takes the provider's newest picture.
    function reload(image, source) {
        image.source = source
    }

    // One queue for all layers, so that their items share each turn's slice.
    MapItemQueue {
        id: itemQueue
    }
    readonly property alias itemQueue: itemQueue

    // The layers' items outside the window are left out of the picture: a hall of thousands of entries is drawn
    // as the few the window shows.
    readonly property MapViewCuller viewCuller: MapViewCuller {
        layers: [pathNetworkVis.restingLayers.lines, pathNetworkVis.restingLayers.nodes, pathStatusVis, stationsVis,
                 posesVis, debugVis]
        itemNames: ["line", "node", "pathStatusLabel", "station", "goalPose", "debugVisLine", "debugVisCircle",
                    "debugVisImage", "debugVisText"]
    }
    onXtransChanged: viewCuller.viewChanged()
    onYtransChanged: viewCuller.viewChanged()
    onScaleFactorChanged: viewCuller.viewChanged()
    onRotationChanged: viewCuller.viewChanged()
    onWidthChanged: viewCuller.viewChanged()
    onHeightChanged: viewCuller.viewChanged()

    // The frame that the map's looping pictures show, one a second while animations are on: one clock for all
    // items, whose pictures are then cut from one shared image each.
    property int animationStep: 0
    Timer {
        interval: 1000
        repeat: true
        running: AppSettings.animationsEnabled
        onTriggered: ++map.animationStep
    }

    Connections {
        target: MapProviderNotifier
        function onLocalisationMapChanged() {
            placeImage(mapImage, mapImageScale, MapProviderNotifier.LocalisationMap)
            reload(mapImage, "image://MapProvider/localisationMap")
            // The navigation map shares this geometry; one that arrived first is placed now.
            placeImage(navMapImage, navMapImageScale, MapProviderNotifier.NavigationMap)
        }
        function onNavigationMapChanged() {
            placeImage(navMapImage, navMapImageScale, MapProviderNotifier.NavigationMap)
            reload(navMapImage, "image://MapProvider/navigationMap")
        }
    }

    Connections {
        target: RobotContainer
        function onCountChanged() { CreateMapObjects.createRobots(content, 200, itemQueue, followSlamRobot) }
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        z: 0
        enabled: map.mouseAreaEnabled
        acceptedButtons: Qt.LeftButton | Qt.MiddleButton | Qt.RightButton
        propagateComposedEvents: true
        hoverEnabled: false

        property point pressPoint
        property int pressXtrans: 0
        property int pressYtrans: 0
        property bool leftHeld: false

        onPressed: {
            if (mouse.button !== Qt.LeftButton)
                return
            console.log("onPressed " + mouse.x + " " + mouse.y)
            pressPoint = Qt.point(mouse.x, mouse.y)
            pressXtrans = map.xtrans
            pressYtrans = map.ytrans
            leftHeld = true
            map.checkForPathNode(mouse.x, mouse.y)
        }
        onPositionChanged: {
            if (!leftHeld)
                return
            map.xtrans = pressXtrans + (mouse.x - pressPoint.x)
            map.ytrans = pressYtrans + (mouse.y - pressPoint.y)
            console.log("translation " + map.xtrans + " " + map.ytrans)
        }
        onReleased: if (mouse.button === Qt.LeftButton) leftHeld = false
        onCanceled: leftHeld = false
        onWheel: {
            var viewPoint = Qt.point(wheel.x, wheel.y)
            var scenePoint = mouseArea.mapToItem(content, wheel.x, wheel.y)
            map.scaleFactor = MapViewMath.wheelScale(map.scaleFactor, wheel.angleDelta.y)
            var translation = MapViewMath.translationKeeping(scenePoint, viewPoint, map.scaleFactor)
            map.xtrans = translation.x
            map.ytrans = translation.y
        }
    }

    MultiPointTouchArea {
        id: touchArea
        objectName: "touchArea"
        anchors.fill: parent
        z: 1
        enabled: map.mouseAreaEnabled
        mouseEnabled: false
        maximumTouchPoints: 2
        touchPoints: [ TouchPoint { id: touch1 }, TouchPoint { id: touch2 } ]

        property bool pinching: false
        property real pinchStartDistance: 0
        property real pinchStartScale: 1
        property int startXtrans: 0
        property int startYtrans: 0

        function distance() {
            return Math.sqrt(Math.pow(touch2.x - touch1.x, 2) + Math.pow(touch2.y - touch1.y, 2))
        }
        function onlyPressedPoint() {
            if (touch1.pressed !== touch2.pressed)
                return touch1.pressed ? touch1 : touch2
            return null
        }

        onPressed: {
            pinching = false
            startXtrans = map.xtrans
            startYtrans = map.ytrans
            var point = onlyPressedPoint()
            if (point)
                map.checkForPathNode(point.x, point.y)
        }
        onUpdated: {
            if (touch1.pressed && touch2.pressed) {
                if (!pinching) {
                    pinching = true
                    pinchStartDistance = distance()
                    pinchStartScale = map.scaleFactor
                    startXtrans = map.xtrans
                    startYtrans = map.ytrans
                }
                var scale = MapViewMath.pinchScale(pinchStartScale, pinchStartDistance, distance())
                if (scale !== null)
                    map.scaleFactor = scale
                return
            }
            var point = onlyPressedPoint()
            if (point && !pinching) {
                map.xtrans = startXtrans + (point.x - point.startX)
                map.ytrans = startYtrans + (point.y - point.startY)
            }
        }
    }

    Item {
        id: content
        objectName: "mapScene"
        z: 10
        width: 0
        height: 0
        transform: [
            Scale { xScale: map.scaleFactor; yScale: map.scaleFactor },
            Translate { x: map.xtrans; y: map.ytrans }
        ]

        TiledMapImage {
            id: mapImage
            objectName: "mapImage"
            z: 1
            smooth: false
            transform: Scale { id: mapImageScale; xScale: 0; yScale: 0 }
        }

        TiledMapImage {
            id: navMapImage
            objectName: "navMapImage"
            z: 2
            opacity: 0.7
            smooth: false
            visible: MapViewMath.navigationMapShown(mainWindow.userInteractionMode)
            transform: Scale { id: navMapImageScale; xScale: 0; yScale: 0 }
        }

        NavMapEditor {
            z: 5
            visible: mainWindow.userInteractionMode === Global.editNavMapMode
        }

        GridLines {
            z: 10
        }

        PathNetworkVis {
            id: pathNetworkVis
            anchors.fill: parent
            z: MapViewMath.pathNetworkZ(mainWindow.userInteractionMode, mainWindow.userInteractionSubMode)
            visible: map.layersShown.pathNetwork
        }

        NavAreaVis {
            anchors.fill: parent
            z: MapViewMath.navAreasZ(mainWindow.userInteractionMode, mainWindow.userInteractionSubMode)
            visible: map.layersShown.navAreas
        }

        PathStatusVis {
            id: pathStatusVis
            anchors.fill: parent
            z: 20
            visible: map.layersShown.pathStatus
        }

        StationLayer {
            id: stationsVis
            objectName: "stations"
            anchors.fill: parent
            z: 85
            viewCuller: map.viewCuller
            viewRotation: map.rotation
            goalPoseLayer: posesVis
            clickable: mainWindow.userInteractionMode === Global.goalPoseSelectionUserInteractionMode
                       || (mainWindow.userInteractionMode === Global.editPathNetworkMode
                           && mainWindow.userInteractionSubMode === Global.editPathNetworkPointerMode)
            onClicked: mainWindow.currentStationItem = marker
        }

        PoseSelection {
            target: mainWindow.currentStationItem
            pose: target && target.station ? target.station.pose : null
            // The middle of the left edge for belt stations, the centre of a manual station.
            posePoint: target && target.station
                       ? Qt.point(target.station.stationType === Station.StationType_Manual ? target.width / 2 : 0,
                                  target.height / 2)
                       : Qt.point(0, 0)
        }

        GoalPoseLayer {
            id: posesVis
            objectName: "goalPoses"
            anchors.fill: parent
            z: 90
            visible: map.layersShown.goalPoses
            viewCuller: map.viewCuller
            viewRotation: map.rotation
            animationStep: map.animationStep
            clickable: mainWindow.userInteractionMode === Global.goalPoseSelectionUserInteractionMode
                       || (mainWindow.userInteractionMode === Global.editPathNetworkMode
                           && (mainWindow.userInteractionSubMode === Global.editPathNetworkPointerMode
                               || mainWindow.userInteractionSubMode
                                  === Global.editPathNetworkSelectStationGoalPoseMode))
            // Selects the goal pose, or makes it the docking pose of the selected station.
            onClicked: {
                if (mainWindow.userInteractionMode === Global.editPathNetworkMode
                        && mainWindow.userInteractionSubMode === Global.editPathNetworkSelectStationGoalPoseMode) {
                    mainWindow.currentStationGoalPose = marker
                    if (mainWindow.currentStationItem) {
                        mainWindow.currentStationItem.station.dockingPoseId = marker.goalPose.id
                        mainWindow.userInteractionSubMode = Global.editPathNetworkPointerMode
                    }
                    return
                }
                mainWindow.currentGoalPoseItem = marker
            }
        }

        PoseSelection {
            target: mainWindow.currentGoalPoseItem
            pose: target && target.goalPose ? target.goalPose.pose : null
            posePoint: target ? Qt.point(target.width / 2, target.height / 2) : Qt.point(0, 0)
            movableOnSelection: true
        }

        DebugVis {
            id: debugVis
            itemQueue: itemQueue
            viewCuller: map.viewCuller
            anchors.fill: parent
            z: 300
            visible: AppSettings.showDebugVis
        }

        Component.onCompleted: {
            CreateMapObjects.createRobots(content, 200, itemQueue, followSlamRobot)
        }
    }

    Component.onCompleted: mainWindow.mapItem = map
}
