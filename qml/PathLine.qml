import QtQuick 2.15
import "Constants.js" as Global

// The bar between two consecutive nodes of a path, with the direction strip and the corridor-width handle.
Item {
    id: lineItem
    objectName: "line"

    property var n0: null
    property var n1: null
    property var path: null
    readonly property bool onSelectedPath: path !== null && mainWindow.currentPathNode !== null
                                           && mainWindow.currentPathNode.path === path
    readonly property string barColor: onSelectedPath ? "aqua" : "lightblue"
    property real thickness: 20
    property string strip: ""
    property bool stripMirrored: false
    // The path-network layer; its live layers take the line while one of its nodes is dragged.
    property Item network: null
    readonly property bool live: network !== null && network.draggedNode !== null
                                 && (network.draggedNode === n0 || network.draggedNode === n1)
    readonly property var layers: network ? (live ? network.liveLayers : network.restingLayers) : null
    readonly property Item widthHandle: widthHandleLoader.item
    readonly property alias stripImage: stripImage

    parent: layers ? layers.lines : null
    z: onSelectedPath ? 1 : 0
    opacity: 0.5
    transformOrigin: Item.Center

    function recompute() {
        if (!n0 || !n1 || !path)
            return
        var x0 = Global.m2px(n0.position.x), y0 = Global.m2py(n0.position.y)
        var x1 = Global.m2px(n1.position.x), y1 = Global.m2py(n1.position.y)
        thickness = mainWindow.showPathCorridor ? Global.m2px(path.corridorWidth) : 20
        width = Math.sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0))
        height = thickness
        x = (x0 + x1) / 2 - width / 2
        y = (y0 + y1) / 2 - height / 2
        rotation = Math.atan2(y1 - y0, x1 - x0) * 180 / Math.PI
        if (mainWindow.mapItem)
            mainWindow.mapItem.viewCuller.place(lineItem)
    }

    function recomputeStrip() {
        if (!n0 || !n1 || !path)
            return
        var images = ["/oneway", "/twoway", "/onewayexpress"]
        strip = images[path.pathType] || ""
        stripMirrored = path.pathType !== 1 && n0.id > n1.id
    }

    Component.onCompleted: {
        n1.hasLineElement = true
        recompute()
        recomputeStrip()
    }

    Connections {
        target: lineItem.n0
        function onPositionChanged() { lineItem.recompute() }
        function onCorridorWidthChanged() { lineItem.recompute() }
        function onIdChanged() { lineItem.recomputeStrip() }
        function onRemoved() {
            if (lineItem.n1)
                lineItem.n1.hasLineElement = false
            mainWindow.mapItem.itemQueue.dispose(lineItem)
        }
    }
    Connections {
        target: lineItem.n1
        function onPositionChanged() { lineItem.recompute() }
        function onIdChanged() { lineItem.recomputeStrip() }
        function onRemoved() { mainWindow.mapItem.itemQueue.dispose(lineItem) }
    }
    Connections {
        target: lineItem.path
        function onPathTypeChanged() { lineItem.recomputeStrip() }
    }
    Connections {
        target: mainWindow
        function onShowPathCorridorChanged() { lineItem.recompute() }
    }

    // The bar with its two half-disc ends as one rounded rectangle.
    MapRoundedRectangle {
        objectName: "bar"
        x: -height / 2
        width: lineItem.width + height
        height: lineItem.height
        radius: height / 2
        edgeSmoothing: false
        color: lineItem.barColor
    }

    // The strip and the handle are drawn in layers of their own above all bars (one per strip image), turned like
    // the bar: the renderer then draws all bars, all strips of one image and all handles in one go each.
    Image {
        id: stripImage
        objectName: "strip"
        parent: lineItem.layers && lineItem.path ? lineItem.layers.stripLayers[lineItem.path.pathType] || null : null
        x: lineItem.x + 20
        y: lineItem.y + (lineItem.height - height) / 2
        z: lineItem.z
        width: Math.max(0, lineItem.width - 40)
        height: mainWindow.showPathCorridor ? 80 : 20
        rotation: lineItem.rotation
        visible: lineItem.visible
        source: lineItem.strip
        fillMode: Image.Tile
        mirror: lineItem.stripMirrored
    }

    // The handle is made only while the editor shows it, and in the background: a network has thousands of lines,
    // whose handles would otherwise all be made in the frame that opens the editor.
    Loader {
        id: widthHandleLoader
        parent: lineItem.layers ? lineItem.layers.handles : null
        // Centred on the middle of the bar's upper edge, in the bar's turned frame.
        readonly property real angle: lineItem.rotation * Math.PI / 180
        x: lineItem.x + lineItem.width / 2 + lineItem.height / 2 * Math.sin(angle) - width / 2
        y: lineItem.y + lineItem.height / 2 - lineItem.height / 2 * Math.cos(angle) - height / 2
        z: lineItem.z
        width: 50
        height: 50
        rotation: lineItem.rotation
        visible: lineItem.visible
        active: mainWindow.userInteractionMode === Global.editPathNetworkMode
                && mainWindow.userInteractionSubMode === Global.editPathNetworkPointerMode
        asynchronous: true
        sourceComponent: Image {
            objectName: "widthHandle"
            source: "/adjustwidth"

            MouseArea {
                anchors.fill: parent
                property real pressThickness: 0
                property real pressY: 0
                onPressed: {
                    pressThickness = lineItem.thickness
                    pressY = mouse.y
                }
                onPositionChanged: lineItem.path.corridorWidth = (pressThickness + pressY - mouse.y)
                                                                 / Global.sceneScale
            }
        }
    }
}
