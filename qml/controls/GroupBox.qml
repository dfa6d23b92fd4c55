import QtQuick 2.15
import QtQuick.Controls 2.15 as Toolkit

// Group box for dark panels: white title, white frame beginning at the title's height.
Toolkit.GroupBox {
    id: control

    label: Text {
        x: control.leftPadding
        width: control.availableWidth
        text: control.title
        textFormat: Text.PlainText
        color: "white"
        elide: Text.ElideRight
    }

    background: Rectangle {
        y: control.topPadding - control.bottomPadding
        width: parent.width
        height: parent.height - control.topPadding + control.bottomPadding
        color: "transparent"
        border.color: "white"
        radius: 2
    }
}
