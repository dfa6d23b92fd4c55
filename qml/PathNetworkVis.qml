import QtQuick 2.15
import tiv.pathlinelayer 1.0
import tiv.pathnodelayer 1.0
import tiv.pathnetwork 1.0
import "Constants.js" as Global

// The path network on the map: one line item per pair of consecutive nodes, and above them one handle per node
// while the editor shows them.
Item {
    id: pathNetworkVis

    // While a node is dragged, it, its lines and their other ends are drawn live between two pictures of the rest
    // of the network (its bars, and what lies above them), which does not change meanwhile: a frame then draws two
    // pictures and a handful of items instead of thousands of translucent corridors and handles.
    property var liveNodes: []
    readonly property var draggedNode: liveNodes.length > 0 ? liveNodes[0] : null
    // Node handles show only in the editor, and are made only then.
    readonly property bool nodesShown: mainWindow.userInteractionMode === Global.editPathNetworkMode
    // Corridor handles show only in the editor's pointer mode.
    readonly property bool corridorHandlesShown: nodesShown && mainWindow.userInteractionSubMode
                                                               === Global.editPathNetworkPointerMode

    // The dragged node and the other ends of its lines become live; the pictures cover what the window shows.
    function startDrag(node) {
        var live = [node]
        var lines = restingLayers.lines.children
        for (var i = 0; i < lines.length; ++i) {
            if (lines[i].n0 === node)
                live.push(lines[i].n1)
            else if (lines[i].n1 === node)
                live.push(lines[i].n0)
        }
        liveNodes = live
        coverWindow()
    }

    function endDrag() {
        liveNodes = []
    }

    // Corridor handles and node handles, in this order above the bars.
    component OverBars: Item {
        readonly property alias handles: handleLayer

        // A picture is taken only of a source of some size; the items lie anywhere around it.
        width: 1
        height: 1

        PathLineHandles {
            id: handleLayer
            anchors.fill: parent
            z: 4
            visible: pathNetworkVis.corridorHandlesShown
        }
    }

    // The part of a resting layer the window shows (the map may be turned), one texel per window pixel.
    component RestingPicture: ShaderEffectSource {
        property Item restingLayer: null

        sourceItem: pathNetworkVis.draggedNode !== null ? restingLayer : null
        visible: sourceItem !== null
        hideSource: visible

        function coverWindow() {
            var windowWidth = mainWindow.width, windowHeight = mainWindow.height
            var corners = [pathNetworkVis.mapFromItem(null, 0, 0), pathNetworkVis.mapFromItem(null, windowWidth, 0),
                           pathNetworkVis.mapFromItem(null, 0, windowHeight),
                           pathNetworkVis.mapFromItem(null, windowWidth, windowHeight)]
            var left = corners[0].x, right = left, top = corners[0].y, bottom = top
            for (var i = 1; i < corners.length; ++i) {
                left = Math.min(left, corners[i].x)
                right = Math.max(right, corners[i].x)
                top = Math.min(top, corners[i].y)
                bottom = Math.max(bottom, corners[i].y)
            }
            var origin = pathNetworkVis.mapToItem(null, 0, 0), unit = pathNetworkVis.mapToItem(null, 1, 0)
            var pixelsPerUnit = Math.sqrt((unit.x - origin.x) * (unit.x - origin.x)
                                          + (unit.y - origin.y) * (unit.y - origin.y))
            x = left
            y = top
            width = right - left
            height = bottom - top
            sourceRect = Qt.rect(left, top, width, height)
            textureSize = Qt.size(Math.ceil(width * pixelsPerUnit), Math.ceil(height * pixelsPerUnit))
        }
    }

    // Where line and node items are drawn at rest; live ones are drawn between the resting bars and everything
    // drawn above them.
    readonly property var restingLayers: ({ lines: restingBars, nodes: restingNodes })

    PathLineLayer {
        id: restingBars
        objectName: "pathLines"
        // A picture is taken only of a source of some size; the bars lie anywhere around it.
        width: 1
        height: 1
        z: 0
        network: PathNetwork
        culler: mainWindow.mapItem ? mainWindow.mapItem.viewCuller : null
        liveLayer: liveBars
        draggedNode: pathNetworkVis.draggedNode
        selectedPath: mainWindow.currentPathNode ? mainWindow.currentPathNode.path || null : null
        corridorShown: mainWindow.showPathCorridor
    }
    OverBars {
        id: restingOverBars
        z: 1
        handles.objectName: "widthHandles"
        handles.lineLayer: restingBars

        PathNodeLayer {
            id: restingNodes
            objectName: "pathNodes"
            anchors.fill: parent
            z: 5
            network: PathNetwork
            active: pathNetworkVis.nodesShown
            viewCuller: mainWindow.mapItem ? mainWindow.mapItem.viewCuller : null
            viewRotation: mainWindow.mapItem ? mainWindow.mapItem.rotation : 0
            clickable: mainWindow.userInteractionSubMode === Global.editPathNetworkPointerMode
            liveLayer: liveNodeLayer
            liveNodes: pathNetworkVis.liveNodes
            selectedNode: mainWindow.currentPathNode
            idsShown: mainWindow.pathNodeIdNumberVisible
            onDragStarted: {
                mainWindow.currentPathNode = node
                pathNetworkVis.startDrag(node)
            }
            onDragEnded: pathNetworkVis.endDrag()
        }
    }
    RestingPicture {
        id: barsPicture
        objectName: "barsPicture"
        restingLayer: restingBars
        z: 2
    }
    Item {
        id: liveBars
        z: 3
    }
    RestingPicture {
        id: overBarsPicture
        objectName: "overBarsPicture"
        restingLayer: restingOverBars
        z: 4
    }
    OverBars {
        id: liveOverBars
        z: 5
        handles.objectName: "liveWidthHandles"
        handles.lineLayer: restingBars
        handles.live: true

        Item {
            id: liveNodeLayer
            anchors.fill: parent
            z: 5
        }
    }

    // A map moved or zoomed by a second finger during the drag.
    Connections {
        target: pathNetworkVis.draggedNode !== null ? mainWindow.mapItem : null
        function onScaleFactorChanged() { pathNetworkVis.coverWindow() }
        function onXtransChanged() { pathNetworkVis.coverWindow() }
        function onYtransChanged() { pathNetworkVis.coverWindow() }
        function onRotationChanged() { pathNetworkVis.coverWindow() }
    }

    function coverWindow() {
        barsPicture.coverWindow()
        overBarsPicture.coverWindow()
    }
}
