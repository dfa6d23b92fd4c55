import QtQuick 2.15
import "Constants.js" as Global

// A robot of the fleet on the map. Not built yet beyond its place in the scene, the marking of its model object
// and its removal with it.
Item {
    id: robotItem
    objectName: "robot"

    property var robotData: null

    x: Global.m2px(robotData.pose.x)
    y: Global.m2py(robotData.pose.y)
    rotation: Global.rot2scene(robotData.pose.phi)

    function id() {
        return robotData.id
    }

    function isMaster() {
        return robotData.smartFleetType === 1
    }

    Connections {
        target: robotItem.robotData
        function onRemoved() { robotItem.destroy() }
    }

    Component.onCompleted: robotData.hasUIElement = true
}
