import QtQuick 2.15
import QtTest 1.2
import "qrc:/qml" as Ui
import "qrc:/qml/PopoverPlacement.js" as PopoverPlacement

TestCase {
    id: testCase
    name: "Popover"
    width: 600
    height: 800
    when: windowShown
    visible: true

    Component {
        id: panelWithContent
        Ui.PopoverBase {
            width: 270
            visible: false
            Column {
                objectName: "content"
                spacing: 5
                Rectangle { width: 10; height: 20 }
                Rectangle { width: 10; height: 30 }
                Rectangle { width: 10; height: 25 }
            }
        }
    }

    Component {
        id: panelWithoutContent
        Ui.PopoverBase {
            visible: false
            Column { spacing: 5; Rectangle { width: 10; height: 20 } }
        }
    }

    function test_heightFollowsContentWhenShown() {
        var panel = createTemporaryObject(panelWithContent, testCase)
        compare(panel.height, 112)
        panel.visible = true
        // 20 + 30 + 25, two spacings of 5, top margin 30, margin 10, arrow 12.
        compare(panel.height, 137)
    }

    function test_panelWithoutContentKeepsItsHeight() {
        var panel = createTemporaryObject(panelWithoutContent, testCase)
        ignoreWarning("calcHeight no content object found")
        panel.visible = true
        compare(panel.height, 112)
    }

    function test_outlineHangsArrowFromBottom() {
        compare(PopoverPlacement.outline(200, 100, 150, 30, 12),
                [Qt.point(0, 0), Qt.point(200, 0), Qt.point(200, 88), Qt.point(165, 88), Qt.point(150, 100),
                 Qt.point(135, 88), Qt.point(0, 88)])
    }

    // Callers 75 pixels square whose top-left corner is at (300, 725).
    function test_placement_data() {
        return [
            { tag: "settings opens right", opensRight: true, width: 270, height: 300,
              expected: { x: 300, y: 425, arrowy: 37.5 } },
            { tag: "connection opens left", opensRight: false, width: 200, height: 112,
              expected: { x: 175, y: 613, arrowy: 162.5 } },
            { tag: "job error opens right", opensRight: true, width: 250, height: 100,
              expected: { x: 300, y: 625, arrowy: 37.5 } }
        ]
    }

    function test_placement(data) {
        var placement = PopoverPlacement.place(data.opensRight, 300, 725, 75, 75, data.width, data.height)
        compare(placement, data.expected)
        // The arrow's tip touches the middle of the caller's top edge.
        compare(placement.x + placement.arrowy, 300 + 75 / 2)
        compare(placement.y + data.height, 725)
    }

    // An empty spot of the panel takes the click, so the layer beneath never sees it.
    function test_emptySpotOfPanelKeepsClick() {
        var beneath = createTemporaryQmlObject("import QtQuick 2.15; MouseArea { anchors.fill: parent; "
                                               + "property int clicks: 0; onClicked: ++clicks }", testCase)
        var panel = createTemporaryObject(panelWithContent, testCase, { x: 100, y: 100 })
        panel.visible = true
        mouseClick(panel, 200, 40)
        compare(beneath.clicks, 0)
        mouseClick(testCase, 20, 20)
        compare(beneath.clicks, 1)
    }
}
