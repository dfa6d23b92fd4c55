import QtQuick 2.15

// A goal pose on the map. Not built yet beyond the marking of its model object and its removal with it.
Item {
    id: goalPoseItem

    property var goalPose: null
    property bool poseManipulationEnabled: false

    Connections {
        target: goalPoseItem.goalPose
        function onRemoved() { goalPoseItem.destroy() }
    }

    Component.onCompleted: goalPose.qmlObj = goalPoseItem
}
