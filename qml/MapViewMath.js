.pragma library
// The map view's arithmetic: where a map image lies in the scene, zoom steps and limits, and what a click in the
// path-network editor adds.
.import "Constants.js" as Global

var minimumScale = 0.1
var maximumScale = 5
var wheelStep = 0.05
var pinchGain = 0.003

// Scale and position of a map image of `height` pixels with the given resolution (metres per pixel) and origin
// (metres): its lower-left corner lands on the origin, one pixel covers one cell.
function imagePlacement(resolution, offsetx, offsety, height) {
    return { scale: Global.sceneScale * resolution,
             x: Global.sceneScale * offsetx,
             y: Global.sceneScale * -(height * resolution + offsety) }
}

// The zoom factor after one wheel step; the limits are tested before the step.
function wheelScale(scaleFactor, angleDeltaY) {
    if (angleDeltaY < 0 && scaleFactor > minimumScale)
        return scaleFactor - wheelStep * scaleFactor
    if (angleDeltaY >= 0 && scaleFactor < maximumScale)
        return scaleFactor + wheelStep * scaleFactor
    return scaleFactor
}

// The translation, in whole pixels, that keeps `scenePoint` under the view point `viewPoint` at the zoom factor
// `scaleFactor`.
function translationKeeping(scenePoint, viewPoint, scaleFactor) {
    return Qt.point(Math.round(viewPoint.x - scenePoint.x * scaleFactor),
                    Math.round(viewPoint.y - scenePoint.y * scaleFactor))
}

// The zoom factor of a pinch that started at factor `startScale` with the fingers `startDistance` apart, now
// `distance` apart; null when the result leaves the open range between the limits.
function pinchScale(startScale, startDistance, distance) {
    var scale = startScale + (distance - startDistance) * pinchGain
    return scale > minimumScale && scale < maximumScale ? scale : null
}

// Which model call a click in the path-network editor makes: "addNode", "addNewGoalPose", "addNewStation",
// "addPoint" (only while a new navigation area is being drawn) or "" for none.
function clickCall(mode, subMode, newAreaExists) {
    if (mode !== Global.editPathNetworkMode)
        return ""
    switch (subMode) {
    case Global.editPathNetworkAddPathMode: return "addNode"
    case Global.editPathNetworkAddGoalPoseMode: return "addNewGoalPose"
    case Global.editPathNetworkAddStationMode: return "addNewStation"
    case Global.editPathNetworkCreateNavAreaMode: return newAreaExists ? "addPoint" : ""
    }
    return ""
}

// Pencil and rubber strokes of the navigation-map editor must reach it instead of panning the map.
function mouseAreaEnabled(mode, subMode) {
    return mode !== Global.editNavMapMode || subMode === Global.editNavMapPointerMode
}

function layersShown(mode) {
    switch (mode) {
    case Global.selectRobotForMappingUserInteractionMode:
        return { goalPoses: false, pathStatus: false, pathNetwork: false, navAreas: false }
    case Global.mappingUserInteractionMode:
        return { goalPoses: true, pathStatus: false, pathNetwork: false, navAreas: false }
    case Global.editPathNetworkMode:
        return { goalPoses: true, pathStatus: false, pathNetwork: true, navAreas: true }
    }
    return { goalPoses: true, pathStatus: true, pathNetwork: true, navAreas: true }
}

function navigationMapShown(mode) {
    return mode === Global.normalUserInteractionMode || mode === Global.editPathNetworkMode
            || mode === Global.driveRobotUserInteractionMode
}

// The path network and the navigation areas come to the top while their editing sub-modes need their clicks.
function pathNetworkZ(mode, subMode) {
    return mode === Global.editPathNetworkMode && (subMode === Global.editPathNetworkPointerMode
                                                   || subMode === Global.editPathNetworkAddPathMode) ? 100 : 15
}

function navAreasZ(mode, subMode) {
    return mode === Global.editPathNetworkMode && (subMode === Global.editPathNetworkPointerMode
                                                   || subMode === Global.editPathNetworkCreateNavAreaMode) ? 90 : 15
}

// The label of the grid cell whose top-left corner lies at (cellX, cellY) in the grid's own pixels; the grid's
// centre is the map origin.
function gridLabel(cellX, cellY) {
    return "(" + (cellX - 5000) / 100 + " , " + -(cellY - 5000) / 100 + ")"
}
