.pragma library
// What the main window shows in each interaction mode: one table instead of show and hide steps spread over the
// mode changes.
.import "Constants.js" as Global
.import "PlainText.js" as PlainText

// Items shown besides the map view; every other mode shows none of them.
function shownIn(mode) {
    var shown = { mainToolbar: false, acceptButton: false, cancelButton: false, driveOverlay: false,
                  navMapToolbar: false, mapManagement: false }
    switch (mode) {
    case Global.normalUserInteractionMode:
        shown.mainToolbar = true
        break
    case Global.goalPoseSelectionUserInteractionMode:
    case Global.setInitalPoseUserInteractionMode:
        shown.acceptButton = true
        break
    case Global.mappingUserInteractionMode:
        shown.acceptButton = shown.cancelButton = shown.driveOverlay = true
        break
    case Global.driveRobotUserInteractionMode:
        shown.driveOverlay = true
        break
    case Global.editNavMapMode:
        shown.acceptButton = shown.cancelButton = shown.navMapToolbar = true
        break
    case Global.editPathNetworkMode:
    case Global.selectRobotForMappingUserInteractionMode:
        shown.acceptButton = shown.cancelButton = true
        break
    case Global.mapManagementUserInteractionMode:
        shown.acceptButton = shown.mapManagement = true
        break
    }
    return shown
}

function acceptTooltip(mode) {
    switch (mode) {
    case Global.goalPoseSelectionUserInteractionMode: return qsTr("Drive robot to selected pose.")
    case Global.mappingUserInteractionMode:
        return qsTr("Stop mapping, save the newly created map and use the new map as default map.")
    case Global.editNavMapMode:
    case Global.editPathNetworkMode: return qsTr("Save changes.")
    case Global.selectRobotForMappingUserInteractionMode: return qsTr("Use selected robot for mapping.")
    case Global.setInitalPoseUserInteractionMode: return qsTr("Use the current pose as inital pose.")
    case Global.mapManagementUserInteractionMode: return qsTr("Exit.")
    }
    return "na"
}

function cancelTooltip(mode) {
    switch (mode) {
    case Global.mappingUserInteractionMode: return qsTr("Stop mapping and discard the newly created map.")
    case Global.editNavMapMode:
    case Global.editPathNetworkMode: return qsTr("Discard changes.")
    case Global.selectRobotForMappingUserInteractionMode: return qsTr("Cancel creating new map.")
    }
    return "na"
}

// The information strip's rich text, empty while the strip is hidden. The map name is the operator's input and
// is escaped; the station id is a number.
function infoText(mode, subMode, newMapName, stationId) {
    switch (mode) {
    case Global.mappingUserInteractionMode: return "Creating new map<br>" + PlainText.escaped(newMapName)
    case Global.selectRobotForMappingUserInteractionMode: return "Select robot for mapping."
    case Global.setInitalPoseUserInteractionMode: return "Move robot to its real world position"
    case Global.editPathNetworkMode:
        if (subMode === Global.editPathNetworkSelectStationGoalPoseMode)
            return "Select pose from which to approach station " + PlainText.escaped(stationId)
        break
    }
    return ""
}

// The path-network editor's toolbars: in that mode exactly one of them, chosen by the editor selection.
function editorToolbars(mode, goalPoseSelected, stationSelected, pathNodeSelected, navAreaPointSelected) {
    var editing = mode === Global.editPathNetworkMode
    var bars = {
        station: editing && stationSelected,
        path: editing && pathNodeSelected,
        navArea: editing && navAreaPointSelected
    }
    bars.goalPose = editing && goalPoseSelected && !bars.station
    bars.pathNetwork = editing && !bars.goalPose && !bars.station && !bars.path && !bars.navArea
    return bars
}
