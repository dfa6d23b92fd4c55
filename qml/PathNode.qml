import QtQuick 2.15
import QtGraphicalEffects 1.15
import "Constants.js" as Global
import "EditorRules.js" as EditorRules

// The handle of one path node in the path-network editor: selects the node and drags it.
Item {
    id: nodeItem
    objectName: "node"

    property var pathNode: null
    readonly property bool selected: pathNode !== null && mainWindow.currentPathNode === pathNode
    readonly property bool onSelectedPath: pathNode !== null && mainWindow.currentPathNode !== null
                                           && mainWindow.currentPathNode.path === pathNode.path

    width: 60
    height: 60
    z: onSelectedPath ? 1 : 0
    visible: mainWindow.userInteractionMode === Global.editPathNetworkMode

    function place() {
        x = Global.m2px(pathNode.position.x) - width / 2
        y = Global.m2py(pathNode.position.y) - height / 2
    }

    onVisibleChanged: if (!visible) console.log("PathNode is hidden")
    onPathNodeChanged: {
        console.log("PathNode onPathNodeDataChanged:", pathNode)
        if (!pathNode)
            return
        pathNode.hasUIElement = true
        place()
    }

    Connections {
        target: nodeItem.pathNode
        function onPositionChanged() { nodeItem.place() }
        function onRemoved() { nodeItem.destroy() }
    }

    Rectangle {
        id: disc
        anchors.fill: parent
        radius: 30
        opacity: 0.6
        color: nodeItem.selected ? "green" : "orange"
        visible: false
    }

    Glow {
        anchors.fill: disc
        source: disc
        visible: nodeItem.selected
        color: "yellow"
        radius: 12
        spread: 0.5
        samples: 16
    }

    DropShadow {
        anchors.fill: disc
        source: disc
        visible: !nodeItem.selected
        color: "black"
        radius: 8
        horizontalOffset: 3
        verticalOffset: 3
        samples: 16
    }

    Text {
        objectName: "idText"
        anchors.centerIn: parent
        rotation: mainWindow.mapItem ? -mainWindow.mapItem.rotation : 0
        visible: mainWindow.pathNodeIdNumberVisible
        text: nodeItem.pathNode ? nodeItem.pathNode.id : ""
        textFormat: Text.PlainText
    }

    MouseArea {
        id: dragArea
        anchors.fill: parent
        enabled: mainWindow.userInteractionSubMode === Global.editPathNetworkPointerMode

        property point pressPoint
        property point startPosition

        function scenePoint(mouse) {
            return mapToItem(nodeItem.parent, mouse.x, mouse.y)
        }

        onPressed: {
            mainWindow.currentPathNode = nodeItem.pathNode
            pressPoint = scenePoint(mouse)
            startPosition = nodeItem.pathNode.position
        }
        onPositionChanged: {
            var p = scenePoint(mouse)
            var position = EditorRules.draggedPosition(startPosition, Global.p2mx(p.x - pressPoint.x),
                                                       Global.p2my(p.y - pressPoint.y))
            if (position)
                nodeItem.pathNode.position = position
        }
        onReleased: nodeItem.pathNode.snap()
    }
}
