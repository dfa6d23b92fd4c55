// Creates the map's items for the model objects that have none yet. Runs in the map's context, so the items see
// the ids map and content.
.import QtQml 2.15 as QtQml
.import tiv.robotcontainer 1.0 as Robots
.import tiv.goalposecontainer 1.0 as GoalPoses
.import tiv.stationscontainer 1.0 as Stations

// The component of `file`, or null (with its error written) when it cannot be used.
function readyComponent(file) {
    var component = Qt.createComponent(file)
    if (component.status === QtQml.Component.Ready)
        return component
    if (component.status === QtQml.Component.Error)
        console.log("Error:", component.errorString())
    return null
}

// A large robot table gets its items a slice at a time from `queue`; `made` is told of each item made.
function createRobots(parent, zvalue, queue, made) {
    var component = readyComponent("Robot.qml")
    if (!component)
        return
    queue.addList("robots", Robots.RobotContainer.robots(), function(robot) {
        if (!robot.hasUIElement) {
            console.log("creating robot " + robot.id)
            made(component.createObject(parent, { robotData: robot, z: zvalue }))
        }
    })
}

// Goal poses and stations of a large document get their items a slice at a time from `queue`.
function createPoses(parent, queue) {
    var component = readyComponent("GoalPose.qml")
    if (!component)
        return
    queue.addList("goalPoses", GoalPoses.GoalPoseContainer.goalPoses(), function(pose) {
        if (!pose.qmlObj)
            component.createObject(parent, { goalPose: pose })
    })
}

function createStations(parent, queue) {
    var component = readyComponent("Station.qml")
    if (!component)
        return
    queue.addList("stations", Stations.StationsContainer.stations(), function(station) {
        if (!station.hasUIElement)
            component.createObject(parent, { station: station })
    })
}
