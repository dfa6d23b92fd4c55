import QtQuick 2.15
import tiv.debugobjects 1.0
import tiv.debugdrawingslayer 1.0

// The robots' and the fleet's drawings on the map. The layer itself makes the cheap items of lines, circles and
// texts; an image is a view of its own, made a slice at a time. Kinds without a view are not drawn.
DebugDrawingsLayer {
    id: layer
    objectName: "debugVis"
    drawings: DebugObjects

    // Makes the views a slice at a time (MapItemQueue).
    property QtObject itemQueue: null

    Component { id: imageComponent; DebugVisImage {} }

    function makeView(drawing) {
        imageComponent.createObject(layer, { debugImageData: drawing })
    }

    onImageAdded: itemQueue.addList("", [drawing], makeView)
}
