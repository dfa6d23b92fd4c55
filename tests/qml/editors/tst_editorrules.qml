import QtQuick 2.15
import QtTest 1.2
import "qrc:/qml/Constants.js" as Global
import "qrc:/qml/EditorRules.js" as EditorRules
import tiv.dragrule 1.0

// The editors' rules without items: finish button, node drag, reverse selection, job details, download status.
TestCase {
    name: "EditorRules"

    function test_finishButton_data() {
        return [
            { tag: "add path, no node", subMode: Global.editPathNetworkAddPathMode, nodes: 0, points: 0, state: "", image: "" },
            { tag: "add path, one node", subMode: Global.editPathNetworkAddPathMode, nodes: 1, points: 0,
              state: "createPathNetwork", image: "/cancelbutton" },
            { tag: "add path, two nodes", subMode: Global.editPathNetworkAddPathMode, nodes: 2, points: 0,
              state: "createPathNetwork", image: "/acceptbutton" },
            { tag: "create area, one point", subMode: Global.editPathNetworkCreateNavAreaMode, nodes: 0, points: 1,
              state: "createNavArea", image: "/cancelbutton" },
            { tag: "create area, two points", subMode: Global.editPathNetworkCreateNavAreaMode, nodes: 0, points: 2,
              state: "createNavArea", image: "/cancelbutton" },
            { tag: "create area, three points", subMode: Global.editPathNetworkCreateNavAreaMode, nodes: 0, points: 3,
              state: "createNavArea", image: "/acceptbutton" },
            { tag: "create area, no area", subMode: Global.editPathNetworkCreateNavAreaMode, nodes: 0, points: 0,
              state: "", image: "" },
            { tag: "pointer with a new path", subMode: Global.editPathNetworkPointerMode, nodes: 2, points: 3,
              state: "", image: "" }
        ]
    }

    function test_finishButton(data) {
        compare(EditorRules.finishButton(data.subMode, data.nodes, data.points), { state: data.state, image: data.image })
    }

    function test_draggedPosition_data() {
        return [
            { tag: "inside the threshold", dx: 0.03, dy: 0.04, position: null },
            { tag: "on the threshold", dx: 0.05, dy: 0, position: null },
            { tag: "beyond, by the full displacement", dx: 0.06, dy: -0.01, position: Qt.point(1.06, 1.99) }
        ]
    }

    function test_draggedPosition(data) {
        var position = DragRule.draggedPosition(Qt.point(1, 2), data.dx, data.dy)
        if (data.position === null) {
            compare(position, null)
        } else {
            fuzzyCompare(position.x, data.position.x, 1e-12)
            fuzzyCompare(position.y, data.position.y, 1e-12)
        }
    }

    function test_reversedIndex() {
        compare(EditorRules.reversedIndex(1, 5), 3)
        compare(EditorRules.reversedIndex(0, 2), 1)
        compare(EditorRules.reversedIndex(4, 3), 0)
    }

    function test_jobDetailText() {
        compare(EditorRules.jobDetailText(["id", "robotid", "type"], ["8", "2"]), "id: 8<br>robotid: 2")
        compare(EditorRules.jobDetailText(["a&b"], ["<b>x</b>"]), "a&amp;b: &lt;b&gt;x&lt;/b&gt;")
        compare(EditorRules.jobDetailText([], []), "")
    }

    function test_logDownloadStatus_data() {
        return [
            { tag: "error", status: { ERROR: "Error writing /x.zip", DOWNLOADPROGRESS: 0.5 },
              shown: { text: "Error writing /x.zip", path: "", progress: 0.5 } },
            { tag: "file name", status: { FILENAME: "/d/1.zip", DOWNLOADPROGRESS: 1 },
              shown: { text: "Log downloaded to", path: "/d/1.zip", progress: 1 } },
            { tag: "compressing with the last file", status: { STATUS: "compressing", LASTADDED: "a.log" },
              shown: { text: "a.log", path: "", progress: 0 } },
            { tag: "compressing without a file keeps the text", status: { STATUS: "compressing", DOWNLOADPROGRESS: 0 },
              shown: { text: "before", path: "", progress: 0 } },
            { tag: "progress", status: { STATUS: "transfer", DOWNLOADPROGRESS: 0.426 },
              shown: { text: "43%", path: "", progress: 0.426 } }
        ]
    }

    function test_logDownloadStatus(data) {
        compare(EditorRules.logDownloadStatus(data.status, "before", "Log downloaded to"), data.shown)
    }
}
