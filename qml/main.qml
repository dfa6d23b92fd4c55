import QtQuick 2.15
import QtQuick.Window 2.15
import QtQuick.Controls 2.15
import tiv.myplant4 1.0
import tiv.mycom 1.0
import tiv.navmappainter 1.0
import tiv.pathnetwork 1.0
import tiv.goalposecontainer 1.0
import tiv.stationscontainer 1.0
import tiv.navareacontainer 1.0
import "Constants.js" as Global
import "ModeTable.js" as ModeTable
import "controls" as Controls

// The application's only window: it holds the interface's shared state (interaction mode, selections, open
// popover, shown list) that every component reads and writes through the id mainWindow.
Window {
    id: mainWindow
    width: 600
    height: 800
    visible: true
    color: "blue"
    title: qsTr("Korvella® Plant")

    property int userInteractionMode: Global.normalUserInteractionMode
    property int userInteractionSubMode: 0
    property string acceptButtonTooltip: ModeTable.acceptTooltip(userInteractionMode)
    property string cancelButtonTooltip: ModeTable.cancelTooltip(userInteractionMode)
    property Item currentRobotItem: null
    property Item currentGoalPoseItem: null
    property var currentPathNode: null
    property Item currentStationItem: null
    property Item currentStationGoalPose: null
    property var currentNavAreaPoint: null
    property string newMapName: "Unkown"
    property int popoverMode: Global.popoverInvisible
    property rect popoverCallerRect: Qt.rect(500, 500, 500, 500)
    property bool showPathCorridor: false
    property bool saveShowPathCorridor: false
    property bool pathNodeIdNumberVisible: false
    property bool pathStatusNodeIdNumberVisible: false
    property int visibleListView: Global.visibleListViewNone
    property Item mapItem: null
    property bool robotToolbarVisible: false

    readonly property var shown: ModeTable.shownIn(userInteractionMode)
    readonly property var editorToolbars: ModeTable.editorToolbars(userInteractionMode, currentGoalPoseItem !== null,
        currentStationItem !== null, currentPathNode !== null, currentNavAreaPoint !== null)

    function centerPointInMap() {
        return mapItem.centerPointInMap()
    }

    function robotFromId(robotId) {
        return mapItem ? mapItem.robotFromId(robotId) : null
    }

    function centerOnRobot(robot) {
        if (robot)
            mapItem.centerOnItem(robot)
    }

    function centerOnGoalPose(goalPose) {
        if (goalPose)
            mapItem.centerOnItem(goalPose)
    }

    function centerOnStation(station) {
        if (station)
            mapItem.centerOnItem(station)
    }

    // The four editor selections exclude each other; the robot selection is independent of them.
    function keepEditorSelection(kept) {
        if (kept !== "goalPose")
            currentGoalPoseItem = null
        if (kept !== "pathNode")
            currentPathNode = null
        if (kept !== "station")
            currentStationItem = null
        if (kept !== "navAreaPoint")
            currentNavAreaPoint = null
    }

    onCurrentGoalPoseItemChanged: if (currentGoalPoseItem) keepEditorSelection("goalPose")
    onCurrentPathNodeChanged: if (currentPathNode) keepEditorSelection("pathNode")
    onCurrentStationItemChanged: if (currentStationItem) keepEditorSelection("station")
    onCurrentNavAreaPointChanged: if (currentNavAreaPoint) keepEditorSelection("navAreaPoint")
    onCurrentRobotItemChanged: console.log("currentRobotItem=" + currentRobotItem)
    onMapItemChanged: console.log("mainWindow.paItem = " + mapItem)

    // What each mode shows is bound to ModeTable; this leaves the state the old mode must not hand on and does
    // what entering the new mode does.
    onUserInteractionModeChanged: {
        console.log("onUserInteractionModeChanged " + userInteractionMode)
        userInteractionSubMode = 0
        popoverMode = Global.popoverInvisible
        if (currentGoalPoseItem) {
            currentGoalPoseItem.poseManipulationEnabled = false
            currentGoalPoseItem = null
        }
        if (currentStationItem) {
            currentStationItem.poseManipulationEnabled = false
            currentStationItem = null
        }
        currentNavAreaPoint = null

        switch (userInteractionMode) {
        case Global.mappingUserInteractionMode:
            console.log("MyPlant4.slamRobotId = " + MyPlant4.slamRobotId)
            currentRobotItem = robotFromId(MyPlant4.slamRobotId)
            console.log("mainWindow.currentRobotItem = " + currentRobotItem)
            if (currentRobotItem)
                currentRobotItem.robotData.centerViewOnRobot = true
            break
        case Global.editNavMapMode:
            robotToolbarVisible = false
            break
        case Global.editPathNetworkMode:
            robotToolbarVisible = false
            saveShowPathCorridor = showPathCorridor
            showPathCorridor = true
            break
        }
    }

    onUserInteractionSubModeChanged: {
        if (userInteractionSubMode === Global.editPathNetworkSelectStationGoalPoseMode)
            currentGoalPoseItem = null
    }

    function acceptClicked() {
        var robot = currentRobotItem
        switch (userInteractionMode) {
        case Global.goalPoseSelectionUserInteractionMode:
            if (currentGoalPoseItem && robot)
                MyPlant4.gotoPosition(robot.id(), currentGoalPoseItem.goalPose.id)
            userInteractionMode = Global.normalUserInteractionMode
            break
        case Global.mappingUserInteractionMode:
            if (robot) {
                MyPlant4.stopMapping(robot.id())
                robot.robotData.centerViewOnRobot = false
            }
            break
        case Global.editNavMapMode:
            NavMapPainter.acceptChanges()
            userInteractionMode = Global.normalUserInteractionMode
            break
        case Global.editPathNetworkMode:
            PathNetwork.acceptChanges()
            GoalPoseContainer.acceptChanges()
            StationsContainer.acceptChanges()
            userInteractionMode = Global.normalUserInteractionMode
            showPathCorridor = saveShowPathCorridor
            break
        case Global.selectRobotForMappingUserInteractionMode:
            if (robot) {
                MyPlant4.startMapping(robot.id(), newMapName)
                centerOnRobot(robot)
            }
            break
        case Global.setInitalPoseUserInteractionMode:
            if (robot) {
                robot.poseManipulationAccepted()
                robot.setScanEnabled(false)
            }
            userInteractionMode = Global.normalUserInteractionMode
            break
        default:
            userInteractionMode = Global.normalUserInteractionMode
            currentRobotItem = null
            break
        }
        currentGoalPoseItem = null
    }

    function cancelClicked() {
        var robot = currentRobotItem
        switch (userInteractionMode) {
        case Global.mappingUserInteractionMode:
            MyPlant4.abortMapping()
            if (robot)
                robot.robotData.centerViewOnRobot = false
            break
        case Global.editNavMapMode:
            NavMapPainter.rejectChanges()
            userInteractionMode = Global.normalUserInteractionMode
            break
        case Global.editPathNetworkMode:
            PathNetwork.rejectChanges()
            GoalPoseContainer.rejectChanges()
            StationsContainer.rejectChanges()
            NavAreaContainer.rejectChanges()
            userInteractionMode = Global.normalUserInteractionMode
            showPathCorridor = saveShowPathCorridor
            break
        default:
            userInteractionMode = Global.normalUserInteractionMode
            break
        }
        currentRobotItem = null
        currentGoalPoseItem = null
    }

    Connections {
        target: MyPlant4
        function onLocalizationModeChanged(mode) {
            userInteractionMode = mode === MyPlant4.LocalizationMode_Slam ? Global.mappingUserInteractionMode
                                                                          : Global.normalUserInteractionMode
        }
    }

    Connections {
        target: MyCom
        function onConnectionStatusChanged(connectionStatus) {
            if (connectionStatus === 0)
                userInteractionMode = Global.normalUserInteractionMode
        }
    }

    Item {
        id: mainItem
        anchors.fill: parent
        z: 0
        // The toolbars at the top left begin below the information strip while it shows.
        readonly property real toolbarTop: topInfoBox.visible ? topInfoBox.height : 0

        Rectangle {
            anchors.fill: parent
            z: 1
            gradient: Gradient {
                GradientStop { position: 0; color: "#00A0E3" }
                GradientStop { position: 1; color: "#A2D9F7" }
            }
        }

        Map {
            anchors.fill: parent
            z: 2
        }

        Rectangle {
            id: listPanel
            objectName: "listPanel"
            anchors.right: parent.right
            anchors.top: parent.top
            width: 250
            height: mainWindow.height - Global.toolbarHeight
            z: 3
            color: "black"
            visible: mainWindow.visibleListView !== Global.visibleListViewNone

            RobotListView {
                anchors.fill: parent
                visible: mainWindow.visibleListView === Global.visibleListViewKorvella
            }
            JobListView {
                anchors.fill: parent
                visible: mainWindow.visibleListView === Global.visibleListViewJob
            }
        }

        MainToolbar {
            objectName: "mainToolbar"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            z: 4
            visible: mainWindow.shown.mainToolbar
        }

        EditNavMapToolbar {
            objectName: "editNavMapToolbar"
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.topMargin: mainItem.toolbarTop
            z: 5
            visible: mainWindow.shown.navMapToolbar
        }

        EditPathToolbar {
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.topMargin: mainItem.toolbarTop
            z: 6
            visible: mainWindow.editorToolbars.pathNetwork
        }
        GoalPoseToolBar {
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.topMargin: mainItem.toolbarTop
            z: 6
            visible: mainWindow.editorToolbars.goalPose
        }
        StationToolBar {
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.topMargin: mainItem.toolbarTop
            z: 6
            visible: mainWindow.editorToolbars.station
        }
        PathToolBar {
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.topMargin: mainItem.toolbarTop
            z: 6
            visible: mainWindow.editorToolbars.path
        }
        NavAreaToolBar {
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.topMargin: mainItem.toolbarTop
            z: 6
            visible: mainWindow.editorToolbars.navArea
        }

        RobotToolBar {
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.topMargin: mainItem.toolbarTop
            z: 7
            visible: mainWindow.robotToolbarVisible && mainWindow.currentRobotItem !== null
        }

        PopoverArea {
            objectName: "popoverArea"
            anchors.fill: parent
            z: 200
            visible: mainWindow.popoverMode !== Global.popoverInvisible
        }
    }

    MapManagement {
        anchors.fill: parent
        z: 3
        visible: mainWindow.shown.mapManagement
    }

    DriveRobotVis {
        anchors.fill: parent
        z: 10
        visible: mainWindow.shown.driveOverlay
    }

    Rectangle {
        id: topInfoBox
        objectName: "topInfoBox"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 50
        z: 10
        color: "yellow"
        opacity: 0.7
        visible: infoText.text !== ""

        Text {
            id: infoText
            objectName: "infoText"
            anchors.centerIn: parent
            width: parent.width - 20
            // Two lines fit the strip; a longer map name is cut at the end of the second.
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.pixelSize: 16
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.StyledText
            // A selected station that is being removed has given up its model object already.
            readonly property var selectedStation: mainWindow.currentStationItem
                                                   ? mainWindow.currentStationItem.station : null
            text: ModeTable.infoText(mainWindow.userInteractionMode, mainWindow.userInteractionSubMode,
                mainWindow.newMapName, selectedStation ? selectedStation.id : "")
        }
    }

    Controls.ToolButton {
        id: cancelButton
        objectName: "cancelButton"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        width: 120
        height: 120
        z: 100
        source: "/cancelbutton"
        visible: mainWindow.shown.cancelButton
        clickedCallback: mainWindow.cancelClicked
        ToolTip.text: mainWindow.cancelButtonTooltip
    }

    Controls.ToolButton {
        id: acceptButton
        objectName: "acceptButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        width: 120
        height: 120
        z: 100
        source: "/acceptbutton"
        visible: mainWindow.shown.acceptButton
        clickedCallback: mainWindow.acceptClicked
        ToolTip.text: mainWindow.acceptButtonTooltip
    }

    Component.onCompleted: console.log("main window created")
}
