import QtQuick 2.15
import tiv.pathstatus 1.0

// The fleet's path status on the map: one node per status point of the layout. Nodes of points that are gone
// remove themselves.
Item {
    id: layer
    objectName: "pathStatusVis"

    function createNodes(layout) {
        var shown = []
        for (var c = 0; c < children.length; ++c) {
            if (children[c].objectName === "pathStatusNode" && children[c].pathStatusData)
                shown.push(children[c].pathStatusData)
        }
        for (var i = 0; i < layout.length; ++i) {
            if (shown.indexOf(layout[i]) < 0)
                nodeComponent.createObject(layer, { pathStatusData: layout[i] })
        }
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
