import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import tiv.pathnetwork 1.0
import tiv.path 1.0
import "Constants.js" as Global
import "EditorRules.js" as EditorRules
import "controls" as Controls

// Edits the path of the selected path node: remove, insert, reverse, join, split and the path type.
Item {
    id: pathToolBar
    objectName: "pathToolBar"

    width: 150
    height: grid.height

    readonly property var node: mainWindow.currentPathNode
    readonly property var path: node ? node.path : null
    property bool joinAllowed: false
    property bool splitAllowed: false
    property int pathType: -1

    function select(node) {
        mainWindow.currentPathNode = node
    }

    function updateNodeChecks() {
        joinAllowed = node !== null && PathNetwork.pathEndNodesAtPosition(node.position).length === 2
        splitAllowed = node !== null && node.path.isSplitAllowedAt(node)
    }

    // Read through the node: the path binding may not have followed the selection yet.
    onNodeChanged: {
        updateNodeChecks()
        pathType = node ? node.path.pathType : -1
    }

    Connections {
        target: pathToolBar.node
        function onPositionChanged() { pathToolBar.updateNodeChecks() }
    }
    Connections {
        target: pathToolBar.path
        function onPathTypeChanged() { pathToolBar.pathType = pathToolBar.path.pathType }
    }

    function removeNode() {
        var path = pathToolBar.path
        path.removeNode(node)
        // A path left with fewer than two nodes has left the network.
        select(path.count > 1 ? path.nodes()[0] : null)
    }

    function removePath() {
        PathNetwork.removePath(path.id)
        select(null)
    }

    function insertNode() {
        select(path.insertNode(node))
    }

    function reversePath() {
        var path = pathToolBar.path
        var index = path.indexOf(node)
        path.reverse()
        var nodes = path.nodes()
        select(nodes[EditorRules.reversedIndex(index, nodes.length)])
    }

    function setPathType(type) {
        if (path && path.pathType !== type)
            path.pathType = type
    }

    GridLayout {
        id: grid
        columns: 2
        rowSpacing: 0
        columnSpacing: 0
        width: 150

        Controls.ToolButton {
            objectName: "closeButton"
            Layout.columnSpan: 2
            Layout.preferredWidth: 150
            Layout.preferredHeight: 49.5
            source: "/closeverticaltoolbar"
            ToolTip.text: qsTr("Hide path toolbar.")
            clickedCallback: function() {
                pathToolBar.select(null)
                mainWindow.userInteractionSubMode = Global.editPathNetworkPointerMode
            }
        }
        Controls.ToolButton {
            objectName: "removeNodeButton"
            Layout.preferredWidth: 75
            Layout.preferredHeight: 75
            source: "/removepathnode"
            ToolTip.text: qsTr("Remove path node.")
            clickedCallback: pathToolBar.removeNode
        }
        Controls.ToolButton {
            objectName: "removePathButton"
            Layout.preferredWidth: 75
            Layout.preferredHeight: 75
            source: "/removepath"
            ToolTip.text: qsTr("Remove full path.")
            clickedCallback: pathToolBar.removePath
        }
        Controls.ToolButton {
            objectName: "insertNodeButton"
            Layout.preferredWidth: 75
            Layout.preferredHeight: 75
            source: "/insertpathnode"
            ToolTip.text: qsTr("Insert path node.")
            clickedCallback: pathToolBar.insertNode
        }
        Controls.ToolButton {
            objectName: "reverseButton"
            Layout.preferredWidth: 75
            Layout.preferredHeight: 75
            source: "/reversepath"
            ToolTip.text: qsTr("Reverse path.")
            enabled: pathToolBar.pathType === TIVPath.PathType_OneWay
                     || pathToolBar.pathType === TIVPath.PathType_OneWayExpress
            active: enabled
            clickedCallback: pathToolBar.reversePath
        }
        Controls.ToolButton {
            objectName: "joinButton"
            Layout.preferredWidth: 75
            Layout.preferredHeight: 75
            source: "/joinpathnodes"
            ToolTip.text: qsTr("Join paths.")
            enabled: pathToolBar.joinAllowed
            active: enabled
            clickedCallback: function() { PathNetwork.joinPathesAtNode(pathToolBar.node) }
        }
        Controls.ToolButton {
            objectName: "splitButton"
            Layout.preferredWidth: 75
            Layout.preferredHeight: 75
            source: "/splitpath"
            ToolTip.text: qsTr("Split path.")
            enabled: pathToolBar.splitAllowed
            active: enabled
            clickedCallback: function() { PathNetwork.splitPathAtNode(pathToolBar.node) }
        }
        Rectangle {
            Layout.columnSpan: 2
            Layout.preferredWidth: 150
            Layout.preferredHeight: 112.5
            color: "black"

            Controls.GroupBox {
                anchors.centerIn: parent
                title: qsTr("Path type")
                Column {
                    Controls.RadioButton {
                        height: 26
                        padding: 0
                        objectName: "oneWayRadio"
                        text: qsTr("One way")
                        checked: pathToolBar.pathType === TIVPath.PathType_OneWay
                        ToolTip.visible: hovered
                        ToolTip.text: qsTr("Path can be driven in one direction.") + "\n" + qsTr("This is the default case.")
                        onToggled: {
                            console.log("One way")
                            console.log(TIVPath.PathType_OneWay, TIVPath.PathType_TwoWay, TIVPath.PathType_OneWayExpress)
                            pathToolBar.setPathType(TIVPath.PathType_OneWay)
                        }
                    }
                    Controls.RadioButton {
                        height: 26
                        padding: 0
                        objectName: "twoWayRadio"
                        text: qsTr("Two way")
                        checked: pathToolBar.pathType === TIVPath.PathType_TwoWay
                        ToolTip.visible: hovered
                        ToolTip.text: qsTr("Path can be driven in both directions.") + "\n"
                                      + qsTr("It is used to attach stations to the path-network") + "\n"
                                      + qsTr("or to connect network segments via a small passage.")
                        onToggled: {
                            console.log("Two way")
                            pathToolBar.setPathType(TIVPath.PathType_TwoWay)
                        }
                    }
                    Controls.RadioButton {
                        height: 26
                        padding: 0
                        objectName: "expressRadio"
                        text: qsTr("Express")
                        checked: pathToolBar.pathType === TIVPath.PathType_OneWayExpress
                        ToolTip.visible: hovered
                        ToolTip.text: qsTr("Path is exclusively blocked by one robot.") + "\n"
                                      + qsTr("It is used when the robot should not stop on the path,") + "\n"
                                      + qsTr("e.g. to avoid blocking emergency exits, elevator doors ...")
                        onToggled: {
                            console.log("One way express")
                            pathToolBar.setPathType(TIVPath.PathType_OneWayExpress)
                        }
                    }
                }
            }
        }
    }
}
