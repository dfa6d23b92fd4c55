import QtQuick 2.15
import QtQuick.Controls 2.15 as Toolkit

// Radio button for dark panels: white label.
Toolkit.RadioButton {
    id: control

    text: qsTr("My title")

    contentItem: Text {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        textFormat: Text.PlainText
        color: "white"
        font: control.font
        verticalAlignment: Text.AlignVCenter
    }
}
