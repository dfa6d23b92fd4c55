import QtQuick 2.15
import QtQuick.Window 2.15

// Modal box for confirmations and for entering a name, created on demand into the window; it destroys itself
// after one of its buttons was used. Callers escape peer strings that join `text`, which is styled text.
Item {
    id: messageBox

    property var acceptedCallback: null
    property var rejectedCallback: null
    property string text: ""
    property bool textInputEnabled: false
    property string textInputDefaultText: ""
    property string textInputText: ""
    property string textInputRegExp: ".*"
    property int textInputMinimumLength: 1

    property string lastGoodText: textInputDefaultText
    readonly property bool acceptEnabled: !textInputEnabled || inputField.text.length >= textInputMinimumLength
    readonly property int inputStripHeight: textInputEnabled ? 50 : 0

    anchors.fill: parent
    z: 1000

    // The keys go to the box too, not to what has the focus beneath it.
    Keys.onPressed: event.accepted = true

    // Deletion waits for the event loop; the box stops covering the window at once.
    function close() {
        visible = false
        destroy()
    }

    // The field's content stays a match of textInputRegExp: a change that does not match is undone.
    function filterInput() {
        if (new RegExp(textInputRegExp).test(inputField.text)) {
            lastGoodText = inputField.text
            textInputText = inputField.text
        } else {
            inputField.text = lastGoodText
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: 0.2
    }

    // Nothing beneath the box can be used while it exists.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onWheel: wheel.accepted = true
    }

    Rectangle {
        objectName: "panel"
        anchors.centerIn: parent
        width: 300
        height: 130 + messageBox.inputStripHeight
        color: "black"

        Text {
            objectName: "message"
            x: 20
            y: 20
            width: parent.width - 40
            height: parent.height - 80 - messageBox.inputStripHeight
            text: messageBox.text
            textFormat: Text.StyledText
            color: "white"
            font.pixelSize: 16
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }

        Rectangle {
            x: 20
            y: parent.height - 60 - messageBox.inputStripHeight
            width: parent.width - 40
            height: 50
            color: "black"
            visible: messageBox.textInputEnabled

            MyTextField {
                id: inputField
                objectName: "inputField"
                anchors.fill: parent
                anchors.margins: 10
                text: messageBox.textInputDefaultText
                onTextChanged: messageBox.filterInput()
            }
        }

        Image {
            objectName: "cancelImage"
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            width: 50
            height: 50
            source: "/cancelbutton"
            visible: messageBox.rejectedCallback !== null
            mipmap: true
            MouseArea {
                anchors.fill: parent
                onClicked: {
                    messageBox.rejectedCallback()
                    messageBox.close()
                }
            }
        }

        Image {
            objectName: "acceptImage"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            width: 50
            height: 50
            source: "/acceptbutton"
            visible: messageBox.acceptedCallback !== null
            opacity: messageBox.acceptEnabled ? 1 : 0.5
            mipmap: true
            MouseArea {
                anchors.fill: parent
                enabled: messageBox.acceptEnabled
                onClicked: {
                    messageBox.acceptedCallback()
                    messageBox.close()
                }
            }
        }
    }

    // Typing goes to the box at once: its window takes the keyboard (a window that was never activated, as on a
    // display without a window manager, has none), and the field or else the box takes the focus.
    Component.onCompleted: {
        if (Window.window)
            Window.window.requestActivate()
        if (textInputEnabled)
            inputField.forceActiveFocus()
        else
            messageBox.forceActiveFocus()
    }
}
