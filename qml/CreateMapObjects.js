// Creates the map's items for the model objects that have none yet. Runs in the map's context, so the items see
// the ids map and content.
.import QtQml 2.15 as QtQml
.import tiv.robotcontainer 1.0 as Robots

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
