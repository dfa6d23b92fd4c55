.pragma library
// Geometry and colours of the robots' and the fleet's drawings on the map scene (100 pixels per metre, y down).

// A bar from p0 to p1 (scene pixels) of the given thickness: a rectangle turned about its centre.
function bar(x0, y0, x1, y1, thickness) {
    var dx = x1 - x0
    var dy = y1 - y0
    var length = Math.sqrt(dx * dx + dy * dy)
    return {
        x: (x0 + x1) / 2 - length / 2,
        y: (y0 + y1) / 2 - thickness / 2,
        width: length,
        height: thickness,
        rotation: 180 * Math.atan2(dy, dx) / Math.PI
    }
}

// The scale at which a map item's curves are tessellated: the map's zoom rounded down to a power of two, at most 1,
// so that a curve's segments follow its size on the screen and change only when the zoom crosses a power of two.
function curveDetail(zoom) {
    if (!(zoom > 0))
        return 1
    return Math.min(1, Math.max(1 / 64, Math.pow(2, Math.floor(Math.log(zoom) / Math.LN2))))
}

// Plan segments run from green (cost 0) to red (cost 1).
function costColor(cost) {
    return Qt.rgba(cost, 1 - cost, 0, 1)
}

// The image of the timeliness badge; empty hides it.
function timelinessImage(timeliness) {
    switch (timeliness) {
    case 1: return "/watch_intime"
    case 2: return "/watch_delayed"
    default: return ""
    }
}

var stateIdle = 1
var stateError = 32
var fleetTypeMaster = 1

function endTaskShown(smartRobotState, localizationMode, amclMode) {
    return (smartRobotState & stateIdle) === 0 && localizationMode === amclMode
}

function jobErrorShown(smartRobotState) {
    return (smartRobotState & stateError) !== 0
}

// How many entries of a list a pool of `cap` items shows.
function shownCount(count, cap) {
    return Math.max(0, Math.min(count, cap))
}
