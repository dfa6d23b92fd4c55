import QtQuick 2.15
import QtTest 1.2
import "qrc:/qml" as Ui

TestCase {
    id: testCase
    name: "MessageBox"
    width: 600
    height: 800
    when: windowShown
    visible: true

    property int accepted: 0
    property int rejected: 0
    property string acceptedName: ""

    Component {
        id: messageBox
        Ui.MessageBox {}
    }

    function init() {
        accepted = 0
        rejected = 0
        acceptedName = ""
    }

    function find(item, name) {
        if (item.objectName === name)
            return item
        for (var i = 0; i < item.children.length; ++i) {
            var found = find(item.children[i], name)
            if (found)
                return found
        }
        return null
    }

    function nameBox() {
        var box = messageBox.createObject(testCase, {
            text: "Name of the new map:",
            textInputEnabled: true,
            textInputDefaultText: "NewMap",
            textInputRegExp: "^[a-zA-Z0-9_\\-]*$",
            acceptedCallback: function() { ++testCase.accepted; testCase.acceptedName = box.textInputText },
            rejectedCallback: function() { ++testCase.rejected }
        })
        return box
    }

    function test_onlyRejectShowsSingleCancelButton() {
        var box = createTemporaryObject(messageBox, testCase, { text: "Delete?",
                                                                rejectedCallback: function() {} })
        verify(find(box, "cancelImage").visible)
        verify(!find(box, "acceptImage").visible)
        compare(find(box, "panel").height, 130)
    }

    function test_panelGrowsWithTextField() {
        var box = nameBox()
        compare(find(box, "panel").height, 180)
        compare(box.textInputText, "NewMap")
        box.destroy()
    }

    function test_filterKeepsLastGoodContent_data() {
        return [
            { tag: "space", typed: " " },
            { tag: "umlaut", typed: "ä" },
            { tag: "slash", typed: "/" }
        ]
    }

    function test_filterKeepsLastGoodContent(data) {
        var box = nameBox()
        var field = find(box, "inputField")
        field.forceActiveFocus()
        field.cursorPosition = field.text.length
        field.insert(field.cursorPosition, data.typed)
        compare(field.text, "NewMap")
        compare(box.textInputText, "NewMap")
        box.destroy()
    }

    function test_typedNameReachesAcceptCallback() {
        var box = nameBox()
        var field = find(box, "inputField")
        field.forceActiveFocus()
        field.cursorPosition = field.text.length
        keyClick(Qt.Key_2)
        keyClick(Qt.Key_Minus)
        compare(field.text, "NewMap2-")
        var destroyed = signalSpyFor(box)
        mouseClick(find(box, "acceptImage"))
        compare(accepted, 1)
        compare(acceptedName, "NewMap2-")
        destroyed.wait()
    }

    function test_emptyNameCannotBeAccepted() {
        var box = nameBox()
        var field = find(box, "inputField")
        field.text = ""
        verify(!box.acceptEnabled)
        compare(find(box, "acceptImage").opacity, 0.5)
        mouseClick(find(box, "acceptImage"))
        compare(accepted, 0)
        var destroyed = signalSpyFor(box)
        mouseClick(find(box, "cancelImage"))
        compare(rejected, 1)
        destroyed.wait()
    }

    // The box swallows every click, so nothing beneath it can be used.
    function test_clicksBesideThePanelGoNowhere() {
        var beneath = createTemporaryQmlObject("import QtQuick 2.15; MouseArea { anchors.fill: parent; "
                                               + "property int clicks: 0; onClicked: ++clicks }", testCase)
        var box = createTemporaryObject(messageBox, testCase, { text: "Sure?",
                                                                rejectedCallback: function() {} })
        mouseClick(testCase, 20, 20)
        compare(beneath.clicks, 0)
    }

    Component {
        id: spy
        SignalSpy { signalName: "destruction" }
    }

    function signalSpyFor(item) {
        return createTemporaryObject(spy, testCase, { target: item.Component })
    }
}
