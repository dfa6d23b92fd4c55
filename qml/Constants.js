.pragma library
// Numbers of the window's shared state, the scene scale, the robot colours and the conversions between map
// metres and scene pixels. Imported by every component as Global; one shared instance.

var toolTipTimeout = 10000
var toolTipDelay = 1000
var sceneScale = 100
var toolbarHeight = 75

// Interaction modes (mainWindow.userInteractionMode).
var normalUserInteractionMode = 0
var goalPoseSelectionUserInteractionMode = 1
var mappingUserInteractionMode = 2
var driveRobotUserInteractionMode = 3
var editNavMapMode = 4
var editPathNetworkMode = 5
var selectRobotForMappingUserInteractionMode = 7
var setInitalPoseUserInteractionMode = 8
var mapManagementUserInteractionMode = 10

// Sub-modes of the navigation-map editor (mainWindow.userInteractionSubMode).
var editNavMapPointerMode = 0
var editNavMapPencilMode = 1
var editNavMapRubberMode = 2

// Sub-modes of the path-network editor.
var editPathNetworkPointerMode = 0
var editPathNetworkAddPathMode = 2
var editPathNetworkAddGoalPoseMode = 3
var editPathNetworkAddStationMode = 4
var editPathNetworkSelectStationGoalPoseMode = 5
var editPathNetworkCreateNavAreaMode = 6

// Popovers (mainWindow.popoverMode).
var popoverInvisible = 0
var popoverSettingsVisible = 1
var popoverConnectVisible = 2
var popoverRobotJobErrorDialogVisible = 8

// Right-hand lists (mainWindow.visibleListView).
var visibleListViewNone = 0
var visibleListViewKorvella = 1
var visibleListViewJob = 2

// Indexed by robot id.
var robotColor = ["lightgrey", "lightgrey", "lightblue", "lightgreen", "cornflowerblue", "aquamarine",
                  "mediumslateblue", "red", "greenyellow", "gold", "goldenrod", "deeppink", "darksalmon"]

// The colour of a robot: its entry of robotColor, entry 0 for ids beyond the table.
function colorOfRobot(robotId) {
    return robotId >= 0 && robotId < robotColor.length ? robotColor[robotId] : robotColor[0]
}

// The scene's y axis points down and its rotations turn clockwise; the map's y axis points up and its headings
// turn counter-clockwise.
function m2px(meter) { return sceneScale * meter }
function p2mx(pixel) { return pixel / sceneScale }
function m2py(meter) { return -sceneScale * meter }
function p2my(pixel) { return -pixel / sceneScale }
function rot2scene(deg) { return -deg }
function scene2rot(deg) { return -deg }
