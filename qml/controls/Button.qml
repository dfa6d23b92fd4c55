import QtQuick 2.15
import QtQuick.Controls 2.15 as Toolkit

// Push button of the dialogs: light grey gradient, darker while pressed.
Toolkit.Button {
    id: control
    horizontalPadding: 4

    background: Rectangle {
        implicitWidth: 100
        implicitHeight: 25
        radius: 4
        border.color: "#888"
        border.width: control.activeFocus ? 2 : 1
        gradient: Gradient {
            GradientStop { position: 0; color: control.pressed ? "#ccc" : "#eee" }
            GradientStop { position: 1; color: control.pressed ? "#aaa" : "#ccc" }
        }
    }
}
