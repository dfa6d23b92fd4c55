import QtQuick 2.15
import tiv.pathnetwork 1.0

// The path network on the map: one line item per pair of consecutive nodes, and above them one handle per node.
Item {
    id: pathNetworkVis

    property Component nodeComponent: Qt.createComponent("PathNode.qml")
    property Component lineComponent: Qt.createComponent("PathLine.qml")

    // Gives every node of the path without an item a node item, and every node after the first without a line
    // ending at it a line from its predecessor.
    function buildPath(path) {
        var nodes = path.nodes()
        console.log("create path id:" + path.id + " nodes:" + nodes + " nodes.length:" + nodes.length)
        for (var i = 0; i < nodes.length; ++i) {
            var node = nodes[i]
            var previous = i > 0 ? nodes[i - 1] : null
            console.log(node + " prev:" + previous)
            if (!node.hasUIElement)
                nodeComponent.createObject(nodeLayer, { pathNode: node })
            if (previous && !node.hasLineElement)
                lineComponent.createObject(lineLayer, { n0: previous, n1: node, path: path,
                                                        stripLayers: stripLayers, handleLayer: handleLayer })
        }
    }

    function buildNetwork() {
        var network = PathNetwork.network()
        for (var i = 0; i < network.length; ++i)
            buildPath(network[i])
    }

    Connections {
        target: PathNetwork
        function onNetworkChanged() { pathNetworkVis.buildNetwork() }
        function onPathChanged(path) { pathNetworkVis.buildPath(path) }
    }

    Item {
        id: lineLayer
        objectName: "pathLines"
        anchors.fill: parent
        z: 0
    }

    // The lines' strips, one layer per path type, and their corridor handles, at the lines' opacity.
    component OverBarsLayer: Item {
        anchors.fill: parent
        opacity: 0.5
    }
    readonly property var stripLayers: [oneWayStrips, twoWayStrips, expressStrips]
    OverBarsLayer { id: oneWayStrips; z: 1 }
    OverBarsLayer { id: twoWayStrips; z: 2 }
    OverBarsLayer { id: expressStrips; z: 3 }
    OverBarsLayer { id: handleLayer; z: 4 }

    Item {
        id: nodeLayer
        objectName: "pathNodes"
        anchors.fill: parent
        z: 5
    }

    Component.onCompleted: buildNetwork()
}
