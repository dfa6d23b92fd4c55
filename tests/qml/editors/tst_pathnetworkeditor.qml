import QtQuick 2.15
import QtTest 1.2
import tiv.pathnetwork 1.0
import tiv.myplant4 1.0
import "qrc:/qml/Constants.js" as Global
import "Fixture.js" as Fixture

// The path-network editor in the whole window, against the fleet-server peer.
TestCase {
    id: testCase
    name: "PathNetworkEditor"
    when: windowShown

    property var window: null

    function deliver(document, text) {
        verify(peers.publish(document, text))
        var barrier = peers.publishBarrier()
        tryCompare(MyPlant4, "myKorvellaId", barrier, 10000)
    }

    function broadcast(paths) {
        deliver("PathNetwork", Fixture.networkDocument(paths))
    }

    function item(name) {
        var found = Fixture.find(window.contentItem, name)
        verify(found, name)
        return found
    }

    // Clicks the window where the map shows the point (metres).
    function clickMap(x, y) {
        var layer = Fixture.find(window.contentItem, "pathNodes")
        var p = layer.mapToItem(window.contentItem, Global.m2px(x), Global.m2py(y))
        mouseClick(window.contentItem, p.x, p.y)
    }

    function nodeItemAt(x, y) {
        var nodes = Fixture.findAll(window.contentItem, "node")
        for (var i = 0; i < nodes.length; ++i) {
            var position = nodes[i].pathNode.position
            if (Math.abs(position.x - x) < 1e-9 && Math.abs(position.y - y) < 1e-9)
                return nodes[i]
        }
        return null
    }

    function initTestCase() {
        window = Qt.createComponent("qrc:/qml/main.qml").createObject(null)
        verify(window)
        waitForRendering(window.contentItem)
        deliver("GoalPoses", '{"DATA": []}')
    }

    function cleanupTestCase() {
        window.destroy()
    }

    function init() {
        window.userInteractionMode = Global.normalUserInteractionMode
        window.currentPathNode = null
        // The scene's origin away from the toolbars.
        window.mapItem.xtrans = 300
        window.mapItem.ytrans = 300
        broadcast([])
    }

    function cleanup() {
        if (window.userInteractionMode === Global.editPathNetworkMode)
            window.cancelClicked()
    }

    function test_threeClicksFinishAcceptSendTheNewPath() {
        broadcast([{ direction: 2, points: [[0, 0], [2, 0]] }])
        window.userInteractionMode = Global.editPathNetworkMode
        mouseClick(item("addPathButton"))
        compare(window.userInteractionSubMode, Global.editPathNetworkAddPathMode)
        clickMap(1, -1)
        compare(item("finishButton").source, "/cancelbutton")
        clickMap(2, -1)
        clickMap(2, -2.5)
        compare(PathNetwork.newPathCount(), 3)
        tryCompare(item("finishButton"), "visible", true)
        compare(item("finishButton").source, "/acceptbutton")
        compare(Fixture.findAll(window.contentItem, "node").length, 5)
        compare(Fixture.findAll(window.contentItem, "line").length, 3)
        mouseClick(item("finishButton"))
        compare(PathNetwork.newPathCount(), 0)
        verify(!item("finishButton").visible)

        var before = peers.pathNetworkCount()
        mouseClick(item("acceptButton"))
        tryVerify(function() { return peers.pathNetworkCount() === before + 1 }, 10000)
        var expected = peers.xmlTree(
            '<root>' +
            ' <paths>' +
            '  <path id="1" direction="2" width="1"><nodes>' +
            '   <node id="1"><x>0</x><y>0</y></node>' +
            '   <node id="2"><x>2</x><y>0</y></node>' +
            '  </nodes></path>' +
            '  <path id="2" direction="1" width="1"><nodes>' +
            '   <node id="1"><x>1</x><y>-1</y></node>' +
            '   <node id="2"><x>2</x><y>-1</y></node>' +
            '   <node id="3"><x>2</x><y>-2.5</y></node>' +
            '  </nodes></path>' +
            ' </paths>' +
            ' <areas/>' +
            '</root>')
        verify(expected.name === "root")
        compare(peers.pathNetworkTree(before), expected)
    }

    function test_finishButton_data() {
        return [
            { tag: "one node", clicks: 1, visible: true, image: "/cancelbutton", kept: 0 },
            { tag: "two nodes", clicks: 2, visible: true, image: "/acceptbutton", kept: 1 }
        ]
    }

    // The finish button drops a path of one node and keeps one of two.
    function test_finishButton(data) {
        window.userInteractionMode = Global.editPathNetworkMode
        mouseClick(item("addPathButton"))
        verify(!item("finishButton").visible)
        for (var i = 0; i < data.clicks; ++i)
            clickMap(1 + i, -1)
        compare(item("finishButton").visible, data.visible)
        compare(item("finishButton").source, data.image)
        mouseClick(item("finishButton"))
        compare(PathNetwork.network().length, data.kept)
        compare(PathNetwork.newPathCount(), 0)
    }

    function test_subModeChangeDropsTheUnfinishedPath() {
        window.userInteractionMode = Global.editPathNetworkMode
        mouseClick(item("addPathButton"))
        clickMap(1, -1)
        clickMap(2, -1)
        mouseClick(item("pointerButton"))
        compare(PathNetwork.network().length, 0)
        verify(!item("finishButton").visible)
    }

    function test_acceptKeepsAnUnfinishedPathOfTwoNodes() {
        window.userInteractionMode = Global.editPathNetworkMode
        mouseClick(item("addPathButton"))
        clickMap(1, -1)
        clickMap(2, -1)
        var before = peers.pathNetworkCount()
        mouseClick(item("acceptButton"))
        tryVerify(function() { return peers.pathNetworkCount() === before + 1 }, 10000)
        compare(peers.pathNetworkTree(before), peers.xmlTree(
            '<root><paths><path id="1" direction="1" width="1"><nodes>' +
            '<node id="1"><x>1</x><y>-1</y></node><node id="2"><x>2</x><y>-1</y></node>' +
            '</nodes></path></paths><areas/></root>'))
    }

    function test_cancelRestoresTheBroadcastNetwork() {
        broadcast([{ direction: 1, points: [[0, 0], [1, 0], [2, 0]] }])
        var broadcastNetwork = Fixture.describeNetwork(PathNetwork.network())
        window.userInteractionMode = Global.editPathNetworkMode
        mouseClick(item("addPathButton"))
        clickMap(1, -2)
        clickMap(2, -2)
        mouseClick(item("finishButton"))
        window.currentPathNode = nodeItemAt(1, 0).pathNode
        mouseClick(item("reverseButton"))
        verify(Fixture.describeNetwork(PathNetwork.network()) !== broadcastNetwork)
        mouseClick(item("cancelButton"))
        compare(Fixture.describeNetwork(PathNetwork.network()), broadcastNetwork)
        compare(window.userInteractionMode, Global.normalUserInteractionMode)
    }

    function test_tool_data() {
        var threeNodes = [{ direction: 1, points: [[0, 0], [1, 0], [2, 0]] }]
        return [
            { tag: "insert node", paths: threeNodes, node: [0, 0], button: "insertNodeButton",
              network: "0:0,0 0.5,0 1,0 2,0", selected: [0.5, 0] },
            { tag: "insert at the last node", paths: threeNodes, node: [2, 0], button: "insertNodeButton",
              network: "0:0,0 1,0 1.5,0 2,0", selected: [1.5, 0] },
            { tag: "remove node", paths: threeNodes, node: [1, 0], button: "removeNodeButton",
              network: "0:0,0 2,0", selected: [0, 0] },
            { tag: "remove node of a two-node path", paths: [{ direction: 1, points: [[0, 0], [2, 0]] }],
              node: [2, 0], button: "removeNodeButton", network: "", selected: null },
            { tag: "remove path", paths: threeNodes, node: [1, 0], button: "removePathButton",
              network: "", selected: null },
            { tag: "reverse", paths: [{ direction: 1, points: [[0, 0], [1, 0], [2, 0], [3, 0], [4, 0]] }],
              node: [1, 0], button: "reverseButton", network: "0:4,0 3,0 2,0 1,0 0,0", selected: [1, 0] },
            { tag: "split", paths: threeNodes, node: [1, 0], button: "splitButton",
              network: "0:1,0 2,0 | 0:0,0 1,0", selected: null },
            { tag: "join", paths: [{ direction: 1, points: [[0, 0], [1, 0]] }, { direction: 1, points: [[1, 0], [2, 0]] }],
              node: [1, 0], button: "joinButton", network: "0:0,0 1,0 2,0", selected: null }
        ]
    }

    // Each tool of the path toolbar on the selected node, and the model it leaves.
    function test_tool(data) {
        broadcast(data.paths)
        window.userInteractionMode = Global.editPathNetworkMode
        var node = nodeItemAt(data.node[0], data.node[1])
        verify(node)
        mousePress(node)
        mouseRelease(node)
        // Where two paths meet, the upper node item takes the press.
        compare(window.currentPathNode.position, Qt.point(data.node[0], data.node[1]))
        tryCompare(item("pathToolBar"), "visible", true)
        var button = item(data.button)
        verify(button.enabled)
        mouseClick(button)
        compare(Fixture.describeNetwork(PathNetwork.network()), data.network)
        if (data.selected) {
            verify(window.currentPathNode)
            compare(window.currentPathNode.position, Qt.point(data.selected[0], data.selected[1]))
        } else if (data.selected === null && data.button !== "splitButton" && data.button !== "joinButton") {
            compare(window.currentPathNode, null)
        }
    }

    function test_reverseDisabledOnTwoWayPath() {
        broadcast([{ direction: 2, points: [[0, 0], [1, 0]] }])
        window.userInteractionMode = Global.editPathNetworkMode
        window.currentPathNode = nodeItemAt(0, 0).pathNode
        verify(!item("reverseButton").enabled)
        verify(!item("joinButton").enabled)
        verify(!item("splitButton").enabled)
        verify(item("twoWayRadio").checked)
        mouseClick(item("expressRadio"))
        compare(window.currentPathNode.path.pathType, 2)
        verify(item("reverseButton").enabled)
    }

    function test_dragBeyondTheThresholdMovesByTheFullDisplacement() {
        broadcast([{ direction: 1, points: [[0, 0], [1, 0]] }])
        window.userInteractionMode = Global.editPathNetworkMode
        var node = nodeItemAt(1, 0)
        mousePress(node, 30, 30)
        mouseMove(node, 33, 30)
        compare(node.pathNode.position, Qt.point(1, 0))
        mouseMove(node, 50, 30)
        mouseRelease(node, 50, 30)
        compare(node.pathNode.position, Qt.point(1.2, 0))
        compare(window.currentPathNode, node.pathNode)
    }

    // Where the window shows a point of the line's own frame.
    function windowPointOf(line, x, y) {
        return line.mapToItem(window.contentItem, x, y)
    }

    // The line whose corridor handle the layer finds under a point of the line's own frame.
    function handleLineAt(layerName, line, x, y) {
        var handles = item(layerName)
        return handles.lineAt(handles.mapFromItem(line, x, y))
    }

    // Presses the window at a point of the line's own frame and drags by (dx, dy) in that frame.
    function dragInLine(line, x, y, dx, dy) {
        var from = windowPointOf(line, x, y), to = windowPointOf(line, x + dx, y + dy)
        mousePress(window.contentItem, from.x, from.y)
        mouseMove(window.contentItem, to.x, to.y)
        mouseRelease(window.contentItem, to.x, to.y)
    }

    function test_corridorHandlesOnEveryLineInPointerModeOnly_data() {
        return [
            { tag: "viewing", mode: Global.normalUserInteractionMode, subMode: 0, shown: false },
            { tag: "pointer", mode: Global.editPathNetworkMode, subMode: Global.editPathNetworkPointerMode,
              shown: true },
            { tag: "add path", mode: Global.editPathNetworkMode, subMode: Global.editPathNetworkAddPathMode,
              shown: false },
            { tag: "add pose", mode: Global.editPathNetworkMode, subMode: Global.editPathNetworkAddGoalPoseMode,
              shown: false }
        ]
    }

    // In the editor's pointer mode every line, selected or not, has its handle on the middle of its upper edge,
    // which a drag up widens the line's corridor with; elsewhere no handle takes the press.
    function test_corridorHandlesOnEveryLineInPointerModeOnly(data) {
        // Turned bars whose handles lie well inside the window, clear of the toolbars.
        window.mapItem.xtrans = 120
        broadcast([{ direction: 1, points: [[0, 0], [2.5, 0], [0.5, -2.5]] },
                   { direction: 2, points: [[-0.5, -1], [1.5, -3.5]] }])
        window.userInteractionMode = data.mode
        window.userInteractionSubMode = data.subMode
        compare(item("widthHandles").visible, data.shown)
        var lines = Fixture.findAll(window.contentItem, "line")
        compare(lines.length, 3)
        lines.forEach(function(line) {
            compare(handleLineAt("widthHandles", line, line.width / 2, 0), line)
            var width = line.path.corridorWidth
            dragInLine(line, line.width / 2, 0, 0, -20)
            compare(line.path.corridorWidth > width, data.shown)
        })
    }

    // A drag up on the handle of a path that is not the selected one widens that path's corridor.
    function test_widthHandleWidensTheCorridor() {
        broadcast([{ direction: 1, points: [[-1, 0], [1.5, 0]] }, { direction: 1, points: [[-1, -3], [1.5, -3]] }])
        window.userInteractionMode = Global.editPathNetworkMode
        var lines = Fixture.findAll(window.contentItem, "line")
        var selected = lines[0], widened = lines[1]
        window.currentPathNode = selected.n0
        compare(widened.height, 100)
        dragInLine(widened, widened.width / 2, 0, 0, -20)
        fuzzyCompare(widened.path.corridorWidth, 1.2, 1e-9)
        fuzzyCompare(widened.height, 120, 1e-9)
        compare(selected.path.corridorWidth, 1)
        compare(window.currentPathNode, selected.n0)
    }

    // The bar itself leaves the press to the map, which pans.
    function test_pressOnABarAwayFromItsHandlePansTheMap() {
        broadcast([{ direction: 1, points: [[-1, 0], [2, 0]] }])
        window.userInteractionMode = Global.editPathNetworkMode
        var line = Fixture.findAll(window.contentItem, "line")[0]
        compare(handleLineAt("widthHandles", line, line.width / 4, line.height / 2), null)
        dragInLine(line, line.width / 4, line.height / 2, 40, 30)
        compare(window.mapItem.xtrans, 340)
        compare(window.mapItem.ytrans, 330)
        compare(line.path.corridorWidth, 1)
    }

    function test_stripAndHandleFollowTheTurnedBar_data() {
        return [
            { tag: "east", end: [2, 0] },
            { tag: "north", end: [0, 2] },
            { tag: "south-west", end: [-1.5, -1] }
        ]
    }

    // Strip and corridor handle lie where the bar's own frame puts them: the strip 20 pixels from the start along
    // the bar's middle, the handle's square of 50 on the middle of its upper edge; also after the end node moves.
    function test_stripAndHandleFollowTheTurnedBar(data) {
        broadcast([{ direction: 1, points: [[0, 0], data.end] }])
        window.userInteractionMode = Global.editPathNetworkMode
        var line = Fixture.findAll(window.contentItem, "line")[0]
        for (var step = 0; step < 2; ++step) {
            compare(handleLineAt("widthHandles", line, line.width / 2 - 24, -24), line)
            compare(handleLineAt("widthHandles", line, line.width / 2 + 24, 24), line)
            compare(handleLineAt("widthHandles", line, line.width / 2, -26), null)
            compare(handleLineAt("widthHandles", line, line.width / 2 + 26, 0), null)
            var strip = line.stripRect
            fuzzyCompare(strip.x, 20, 1e-6)
            fuzzyCompare(strip.y + strip.height / 2, line.height / 2, 1e-6)
            compare(strip.width, line.width - 40)
            line.n1.position = Qt.point(data.end[0] + 1, data.end[1] - 0.5)
        }
        // The handle goes with its line.
        var handles = item("widthHandles"), centre = handles.mapFromItem(line, line.width / 2, 0)
        broadcast([])
        tryVerify(function() { return Fixture.findAll(window.contentItem, "line").length === 0 })
        compare(handles.lineAt(centre), null)
    }

    function liveItems(name) {
        return Fixture.findAll(window.contentItem, name).filter(function(found) { return found.live })
    }

    // While a node is dragged, it, its lines and their other ends are drawn live, the rest of the network as two
    // pictures (the bars, and what lies above them) that cover the window, one texel per window pixel; on release
    // everything is drawn as before.
    function test_dragDrawsTheRestOfTheNetworkAsPictures() {
        broadcast([{ direction: 1, points: [[0, 0], [2, 0], [4, 0]] }, { direction: 2, points: [[0, -2], [4, -2]] }])
        window.userInteractionMode = Global.editPathNetworkMode
        var pictures = [item("barsPicture"), item("overBarsPicture")]
        pictures.forEach(function(picture) { verify(!picture.visible) })

        var node = nodeItemAt(2, 0)
        mousePress(node, 30, 30)
        pictures.forEach(function(picture) {
            verify(picture.visible)
            compare(picture.textureSize.width, window.width)
            compare(picture.textureSize.height, window.height)
            var topLeft = picture.mapToItem(window.contentItem, 0, 0)
            fuzzyCompare(topLeft.x, 0, 1e-3)
            fuzzyCompare(topLeft.y, 0, 1e-3)
        })
        var liveNodes = liveItems("node").map(function(found) { return found.pathNode.position.x }).sort()
        compare(liveNodes, [0, 2, 4])
        liveItems("node").forEach(function(found) { compare(found.pathNode.position.y, 0) })
        compare(liveItems("line").length, 2)
        liveItems("line").forEach(function(line) { compare(line.path, node.pathNode.path) })
        // Only the other path stays in the pictured layers.
        compare(item("pathLines").children.length, 1)
        compare(item("pathNodes").children.length, 2)

        mouseMove(node, 60, 30)
        compare(node.pathNode.position, Qt.point(2.3, 0))

        mouseRelease(node, 30, 30)
        pictures.forEach(function(picture) { verify(!picture.visible) })
        compare(liveItems("node").length, 0)
        compare(liveItems("line").length, 0)
        compare(item("pathLines").children.length, 3)
        compare(item("pathNodes").children.length, 5)
    }

    // The dragged node's lines take their handles into the live layer, and the handles move with them.
    function test_liveLinesTakeTheirHandles() {
        broadcast([{ direction: 1, points: [[-1.5, 0], [0, 0], [1.5, 0]] },
                   { direction: 2, points: [[-1.5, -3], [1.5, -3]] }])
        window.userInteractionMode = Global.editPathNetworkMode
        var node = nodeItemAt(0, 0)
        mousePress(node, 30, 30)
        mouseMove(node, 33, 30)
        mouseMove(node, 30, -30)
        compare(node.pathNode.position, Qt.point(0, 0.6))
        var live = liveItems("line")
        compare(live.length, 2)
        live.forEach(function(line) {
            compare(handleLineAt("liveWidthHandles", line, line.width / 2, 0), line)
            compare(handleLineAt("widthHandles", line, line.width / 2, 0), null)
        })
        var resting = Fixture.findAll(item("pathLines"), "line")
        compare(resting.length, 1)
        compare(handleLineAt("widthHandles", resting[0], resting[0].width / 2, 0), resting[0])
        compare(handleLineAt("liveWidthHandles", resting[0], resting[0].width / 2, 0), null)
        mouseRelease(node, 30, -30)
        live.forEach(function(line) {
            compare(handleLineAt("widthHandles", line, line.width / 2, 0), line)
            compare(handleLineAt("liveWidthHandles", line, line.width / 2, 0), null)
        })
    }

    // Outside the editor the nodes have no handles at all: a network of thousands of nodes costs nothing there.
    function test_nodesHiddenOutsideTheEditor() {
        broadcast([{ direction: 1, points: [[0, 0], [1, 0]] }])
        var modelNodes = PathNetwork.network()[0].nodes()
        compare(Fixture.findAll(window.contentItem, "node").length, 0)
        verify(!modelNodes[0].hasUIElement)
        verify(Fixture.findAll(window.contentItem, "line")[0].visible)
        window.userInteractionMode = Global.editPathNetworkMode
        var nodes = Fixture.findAll(window.contentItem, "node")
        compare(nodes.length, 2)
        verify(nodes[0].visible)
        verify(modelNodes[0].hasUIElement && modelNodes[1].hasUIElement)
        window.cancelClicked()
        compare(Fixture.findAll(window.contentItem, "node").length, 0)
        verify(!modelNodes[0].hasUIElement)
    }

    // A node dropped near another path's node lands on it; the drag ends with the release.
    function test_dragReleasedNearANodeSnapsOntoIt() {
        broadcast([{ direction: 1, points: [[0, 0], [1, 0]] }, { direction: 1, points: [[3, 0], [3, 2]] }])
        window.userInteractionMode = Global.editPathNetworkMode
        var node = nodeItemAt(1, 0)
        var start = node.mapToItem(window.contentItem, 30, 30)
        mousePress(node, 30, 30)
        compare(window.currentPathNode, node.pathNode)
        compare(liveItems("node").length, 2)
        // Window coordinates: the handle follows the pointer.
        mouseMove(window.contentItem, start.x + 100, start.y)
        compare(node.pathNode.position, Qt.point(2, 0))
        mouseMove(window.contentItem, start.x + 170, start.y + 20)
        fuzzyCompare(node.pathNode.position.x, 2.7, 1e-9)
        fuzzyCompare(node.pathNode.position.y, -0.2, 1e-9)
        mouseRelease(window.contentItem, start.x + 170, start.y + 20)
        compare(node.pathNode.position, Qt.point(3, 0))
        compare(liveItems("node").length, 0)
        var handle = node.mapToItem(window.contentItem, 30, 30)
        fuzzyCompare(handle.x, start.x + 200, 1e-6)
        fuzzyCompare(handle.y, start.y, 1e-6)
    }

    // Accept and Cancel of a network whose handles are still being made, and opening the editor again.
    function test_acceptAndCancelWhileHandlesComeIn_data() {
        return [ { tag: "accept", button: "acceptButton" }, { tag: "cancel", button: "cancelButton" } ]
    }

    function test_acceptAndCancelWhileHandlesComeIn(data) {
        var points = []
        for (var i = 0; i < 3000; ++i)
            points.push([i % 100, -Math.floor(i / 100)])
        broadcast([{ direction: 1, points: points }])
        var before = peers.pathNetworkCount()
        window.userInteractionMode = Global.editPathNetworkMode
        mouseClick(item(data.button))
        compare(window.userInteractionMode, Global.normalUserInteractionMode)
        compare(Fixture.findAll(window.contentItem, "node").length, 0)
        if (data.button === "acceptButton")
            tryVerify(function() { return peers.pathNetworkCount() === before + 1 }, 10000)
        window.userInteractionMode = Global.editPathNetworkMode
        tryVerify(function() { return item("pathNodes").children.length === 3000 }, 10000)
    }
}
