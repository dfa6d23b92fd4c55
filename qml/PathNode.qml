import QtQuick 2.15
import "Constants.js" as Global
import "EditorRules.js" as EditorRules

// The handle of one path node in the path-network editor: selects the node and drags it.
Item {
    id: nodeItem
    objectName: "node"

    property var pathNode: null
    // The path-network layer; its live layers take the node while it or a neighbour is dragged.
    property Item network: null
    readonly property bool live: network !== null && network.isLive(pathNode)
    readonly property bool selected: pathNode !== null && mainWindow.currentPathNode === pathNode
    readonly property bool onSelectedPath: pathNode !== null && mainWindow.currentPathNode !== null
                                           && mainWindow.currentPathNode.path === pathNode.path

    parent: network ? (live ? network.liveLayers.nodes : network.restingLayers.nodes) : null
    width: 60
    height: 60
    z: onSelectedPath ? 1 : 0

    function place() {
        x = Global.m2px(pathNode.position.x) - width / 2
        y = Global.m2py(pathNode.position.y) - height / 2
        if (mainWindow.mapItem)
            mainWindow.mapItem.viewCuller.place(nodeItem)
    }

    onPathNodeChanged: {
        if (!pathNode)
            return
        pathNode.hasUIElement = true
        place()
    }

    Connections {
        target: nodeItem.pathNode
        function onPositionChanged() { nodeItem.place() }
        function onRemoved() { mainWindow.mapItem.itemQueue.dispose(nodeItem) }
    }

    // Parts that show only while selected or asked for are made when they first show: a network has thousands
    // of handles.
    Loader {
        anchors.centerIn: parent
        active: nodeItem.selected
        sourceComponent: Rectangle {
            objectName: "glow"
            width: nodeItem.width + 12
            height: width
            radius: width / 2
            color: "yellow"
            opacity: 0.5
        }
    }
    // Drawn shadows instead of a shader effect per handle, and discs without edge smoothing: thousands of handles
    // stay cheap to draw while one of them is dragged. Their translucency is in their colours (black at 0.4, the
    // disc at 0.6), not in item opacities, so that shadows and discs of all handles are drawn in one go.
    MapRoundedRectangle {
        objectName: "shadow"
        x: 3
        y: 3
        width: parent.width
        height: parent.height
        radius: 30
        edgeSmoothing: false
        color: "#66000000"
        visible: !nodeItem.selected
    }
    MapRoundedRectangle {
        id: disc
        objectName: "disc"
        anchors.fill: parent
        radius: 30
        edgeSmoothing: false
        color: nodeItem.selected ? "#99008000" : "#99FFA500"
    }

    // Made in the background: the ids of all nodes are asked for at once.
    Loader {
        anchors.centerIn: parent
        active: mainWindow.pathNodeIdNumberVisible
        asynchronous: true
        sourceComponent: Text {
            objectName: "idText"
            rotation: mainWindow.mapItem ? -mainWindow.mapItem.rotation : 0
            text: nodeItem.pathNode ? nodeItem.pathNode.id : ""
            textFormat: Text.PlainText
        }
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
            nodeItem.network.startDrag(nodeItem.pathNode)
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
        onReleased: {
            nodeItem.pathNode.snap()
            nodeItem.network.endDrag()
        }
        onCanceled: nodeItem.network.endDrag()
        // A node removed under the pointer gets no release.
        Component.onDestruction: if (pressed) nodeItem.network.endDrag()
    }
}
