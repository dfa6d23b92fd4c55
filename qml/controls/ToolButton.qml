import QtQuick 2.15
import QtQuick.Controls 2.15
import "../Constants.js" as Global

// Square image button of every toolbar. A press arms it; the release of that press calls clickedCallback
// wherever the pointer then is. Users set the attached ToolTip.text.
Rectangle {
    id: button

    property bool active: true
    property var clickedCallback: null
    property bool hovered: pointer.containsMouse
    property string source: ""
    property real sourceRotation: 0
    property string text: ""
    property string textColor: "white"
    property int fontSize: Qt.platform.os === "windows" ? 8 : 10
    property string backgroudColor: "black"
    property string hoveredColor: "#303050"
    property int textWrapMode: Text.WordWrap
    // The height that the text takes when wrapped to the button's width, margins included.
    readonly property real textHeight: label.contentHeight + 2 * label.anchors.margins

    color: hovered ? hoveredColor : backgroudColor

    ToolTip.delay: Global.toolTipDelay
    ToolTip.timeout: Global.toolTipTimeout
    ToolTip.visible: hovered && ToolTip.text !== ""

    Image {
        objectName: "image"
        anchors.fill: parent
        source: button.source
        rotation: button.sourceRotation
        mipmap: true
    }

    Text {
        id: label
        anchors.fill: parent
        anchors.margins: 5
        text: button.text
        textFormat: Text.PlainText
        color: button.textColor
        font.pointSize: button.fontSize
        font.bold: false
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: button.textWrapMode
    }

    MouseArea {
        id: pointer
        objectName: "pointer"
        anchors.fill: parent
        hoverEnabled: true
        property bool armed: false
        // An inactive button still shows its tool tip; only its presses go to what lies beneath.
        onPressed: {
            mouse.accepted = button.active
            armed = button.active
        }
        onCanceled: armed = false
        onReleased: {
            if (!armed)
                return
            armed = false
            if (button.clickedCallback)
                button.clickedCallback()
        }
    }

    Rectangle {
        objectName: "disabledCover"
        anchors.fill: parent
        color: "black"
        opacity: 0.6
        visible: !button.enabled
    }
}
