.pragma library
// Turns a drag on the driving pad into a velocity, and a drag on the pose handle into a pose change.

// A drag d (start minus current, pixels) shorter than the dead zone counts as none; a longer one counts from the
// zone's edge.
function beyondDeadZone(d, zone) {
    if (Math.abs(d) < zone)
        return 0
    return d > 0 ? d - zone : d + zone
}

function clamp(value, limit) {
    return Math.max(-limit, Math.min(limit, value))
}

// Half the extent plus the dead zone is full deflection; longer drags are held at the maximum, so that a
// drag far beyond the pad never commands more than the robot is allowed.
function velocity(d, zone, extent, maximum) {
    if (extent <= 0)
        return 0
    return clamp(2 * beyondDeadZone(d, zone) / extent * maximum, maximum)
}

// A press farther than a quarter of the handle's size from its centre lies on the ring and turns the pose.
function pressTurns(px, py, size) {
    return pressDistance(px, py, size) > size / 4
}

function pressDistance(px, py, size) {
    return Math.sqrt(Math.pow(px - size / 2, 2) + Math.pow(py - size / 2, 2))
}

// Angle of a point of the handle about its centre, in the scene's sense (y down).
function angleAbout(px, py, size) {
    return Math.atan2(py - size / 2, px - size / 2)
}

// Turning from press angle a0 to a turns the map heading the other way round the scene's y-down angle.
function turnedPhi(phiAtPress, a0, a) {
    return phiAtPress + (a0 - a) * 180 / Math.PI
}

// Moving by a scene travel (pixels, y down) moves the pose in map metres (y up).
function movedPosition(xAtPress, yAtPress, sceneDx, sceneDy) {
    return { x: xAtPress + sceneDx / 100, y: yAtPress - sceneDy / 100 }
}
