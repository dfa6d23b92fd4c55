import QtQuick 2.15

// What the selected goal pose or station shows over its marker: the selection mark on the marker's centre and,
// while the operator moves it, the handle on its pose point. One per layer, carried by whichever marker is
// selected, so that a hall of thousands of entries holds one.
Item {
    id: selection

    // The selected marker, or null.
    property Item target: null
    property var pose: null
    // The marker's pose point, in its own coordinates.
    property point posePoint: Qt.point(0, 0)
    // A goal pose can be moved as soon as it is selected; the one left behind no longer.
    property bool movableOnSelection: false
    property Item previousTarget: null

    parent: target
    visible: target !== null
    width: target ? target.width : 0
    height: target ? target.height : 0

    onTargetChanged: {
        if (movableOnSelection) {
            if (previousTarget)
                previousTarget.poseManipulationEnabled = false
            if (target)
                target.poseManipulationEnabled = true
        }
        previousTarget = target
    }

    Image {
        objectName: "selectionMark"
        anchors.centerIn: parent
        width: 100
        height: 100
        opacity: 0.5
        source: "/poseselector"
    }

    // On the pose point and turned back by the marker's turn: the handle's ring is turned once and its turn drags
    // measure angles in the scene's frame. Made while it shows.
    Item {
        x: selection.posePoint.x
        y: selection.posePoint.y
        rotation: selection.target ? -selection.target.rotation : 0

        Loader {
            active: selection.target !== null && selection.target.poseManipulationEnabled
            sourceComponent: PoseManipulator {
                x: -width / 2
                y: -height / 2
                pose: selection.pose
                sceneItem: selection.target ? selection.target.parent : null
            }
        }
    }
}
