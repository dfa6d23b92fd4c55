import QtQuick 2.15
import "DriveMath.js" as DriveMath

// The ring-and-disc handle that moves (disc) and turns (ring) a Pose by dragging. Users centre it on the pose's
// position and keep it out of any rotating parent, so that turn angles are measured in a fixed frame.
Item {
    id: handle
    objectName: "poseManipulator"

    property var pose: null
    // The map scene that pointer travel is measured in (100 pixels per metre, y down).
    property Item sceneItem: null

    width: 200
    height: 200
    z: 10000

    onPoseChanged: {
        console.log("PoseMonaipulator onPoseChanged " + pose)
        ring.rotation = pose ? -pose.phi : 0
    }

    Connections {
        target: handle.pose
        function onPhiChanged() { ring.rotation = -handle.pose.phi }
    }

    Image {
        id: ring
        objectName: "ring"
        anchors.centerIn: parent
        width: 200
        height: 200
        opacity: 0.5
        source: "/poserot"
    }

    Image {
        anchors.centerIn: parent
        width: 100
        height: 100
        opacity: 0.5
        source: "/posetrans"
    }

    MouseArea {
        objectName: "poseHandleArea"
        anchors.fill: parent
        z: 10

        property bool turning: false
        property point pressScenePoint
        property real pressAngle: 0
        property real xAtPress: 0
        property real yAtPress: 0
        property real phiAtPress: 0

        function scenePoint(mouse) {
            var scene = handle.sceneItem ? handle.sceneItem : handle.parent
            return handle.mapToItem(scene, mouse.x, mouse.y)
        }

        onPressed: {
            if (!handle.pose) {
                mouse.accepted = false
                return
            }
            pressScenePoint = scenePoint(mouse)
            pressAngle = DriveMath.angleAbout(mouse.x, mouse.y, handle.width)
            turning = DriveMath.pressTurns(mouse.x, mouse.y, handle.width)
            console.log("dist:" + DriveMath.pressDistance(mouse.x, mouse.y, handle.width) + " isRotation:" + turning)
            xAtPress = handle.pose.x
            yAtPress = handle.pose.y
            phiAtPress = handle.pose.phi
            handle.pose.startMove()
        }
        onPositionChanged: {
            if (!pressed || !handle.pose)
                return
            if (turning) {
                var angle = DriveMath.angleAbout(mouse.x, mouse.y, handle.width)
                handle.pose.setPose(xAtPress, yAtPress, DriveMath.turnedPhi(phiAtPress, pressAngle, angle))
            } else {
                var p = scenePoint(mouse)
                var moved = DriveMath.movedPosition(xAtPress, yAtPress, p.x - pressScenePoint.x,
                                                    p.y - pressScenePoint.y)
                handle.pose.setPose(moved.x, moved.y, phiAtPress)
            }
        }
        onReleased: if (handle.pose) handle.pose.endMove()
        onCanceled: if (handle.pose) handle.pose.endMove()
    }
}
