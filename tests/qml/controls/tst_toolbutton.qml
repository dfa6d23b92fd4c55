import QtQuick 2.15
import QtTest 1.2
import "qrc:/qml" as Ui
import "qrc:/qml/controls" as Controls

TestCase {
    id: testCase
    name: "ToolButton"
    width: 400
    height: 400
    when: windowShown
    visible: true

    property int clicks: 0

    Component {
        id: toolButton
        Controls.ToolButton {
            width: 75
            height: 75
            source: "/cancelbutton"
            clickedCallback: function() { ++testCase.clicks }
        }
    }

    Component {
        id: modeButton
        Ui.ModeButton {}
    }

    function init() {
        clicks = 0
    }

    function childNamed(item, name) {
        for (var i = 0; i < item.children.length; ++i) {
            if (item.children[i].objectName === name)
                return item.children[i]
        }
        return null
    }

    function test_clickCallsCallback() {
        var button = createTemporaryObject(toolButton, testCase)
        mouseClick(button)
        compare(clicks, 1)
    }

    function test_releaseOffTheButtonStillActs() {
        var button = createTemporaryObject(toolButton, testCase)
        mousePress(button, 10, 10)
        mouseMove(button, 300, 300)
        compare(clicks, 0)
        mouseRelease(button, 300, 300)
        compare(clicks, 1)
    }

    function test_inactiveButtonIgnoresPresses() {
        var button = createTemporaryObject(toolButton, testCase, { active: false })
        mouseClick(button)
        compare(clicks, 0)
    }

    function test_disabledButtonIsCoveredAndIgnoresPresses() {
        var button = createTemporaryObject(toolButton, testCase, { enabled: false })
        mouseClick(button)
        compare(clicks, 0)
        var cover = childNamed(button, "disabledCover")
        verify(cover.visible)
        compare(cover.opacity, 0.6)
    }

    function test_hoverTakesHoveredColour() {
        var button = createTemporaryObject(toolButton, testCase)
        compare(String(button.color), "#000000")
        mouseMove(button, 20, 20)
        tryCompare(button, "hovered", true)
        compare(String(button.color), "#303050")
        mouseMove(testCase, 390, 390)
        tryCompare(button, "hovered", false)
    }

    // An image path at the resource root, named inside a file loaded from the resources.
    function test_rootImageLoadsFromResources() {
        var button = createTemporaryObject(toolButton, testCase)
        var image = childNamed(button, "image")
        tryCompare(image, "status", Image.Ready)
        compare(image.sourceSize, Qt.size(400, 400))
    }

    function test_selectionBar_data() {
        return [
            { tag: "bottom, unselected", orientation: Qt.BottomEdge, selected: false,
              rect: Qt.rect(10, 67, 55, 5), colour: "#808080" },
            { tag: "bottom, selected", orientation: Qt.BottomEdge, selected: true,
              rect: Qt.rect(10, 67, 55, 5), colour: "#90ee90" },
            { tag: "left", orientation: Qt.LeftEdge, selected: true, rect: Qt.rect(3, 10, 5, 55),
              colour: "#90ee90" }
        ]
    }

    function test_selectionBar(data) {
        var button = createTemporaryObject(modeButton, testCase, { selected: data.selected })
        button.orientation = data.orientation
        var bar = childNamed(button, "selectionBar")
        verify(bar)
        compare(Qt.rect(bar.x, bar.y, bar.width, bar.height), data.rect)
        compare(String(bar.color), data.colour)
        compare(button.width, 75)
        compare(button.height, 75)
    }
}
