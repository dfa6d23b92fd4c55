import QtQuick 2.15
import tiv.pathstatus 1.0

// The fleet's path status on the map: one node per status point of the layout. Nodes of points that are gone
// remove themselves.
Item {
    id: layer
    objectName: "pathStatusVis"

    // Makes the nodes a slice at a time (MapItemQueue).
    property QtObject itemQueue: null

    // A point that has a node keeps it: only points without one get one. Each layout replaces the points still
    // waiting from the one before.
    function createNodes(layout) {
        // By id, in an array: the engine looks numbers up faster than names.
        var shown = []
        var nodes = children
        for (var c = 0; c < nodes.length; ++c) {
            var point = nodes[c].objectName === "pathStatusNode" ? nodes[c].pathStatusData : null
            if (point)
                shown[point.id] = point
        }
        itemQueue.addList("pathStatus", layout, function(point) {
            if (shown[point.id] !== point)
                nodeComponent.createObject(layer, { pathStatusData: point })
        })
    }

    Component {
        id: nodeComponent
        PathStatusNode {}
    }

    Connections {
        target: PathStatus
        function onLayoutChanged(layout) { layer.createNodes(layout) }
    }

    Component.onCompleted: createNodes(PathStatus.layout())
}
