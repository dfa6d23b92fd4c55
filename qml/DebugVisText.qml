import QtQuick 2.15
import "MapDrawingMath.js" as MapDrawingMath

// A text drawing. Its data sets a few named properties of the text; the text is shown as written, never as
// markup, whatever the robot sends.
Text {
    id: text
    objectName: "debugVisText"

    property var debugTextData: null

    function update() {
        var data = debugTextData.data
        var assignments = MapDrawingMath.textAssignments(data)
        for (var i = 0; i < assignments.length; ++i)
            MapDrawingMath.assignPath(text, assignments[i].path, assignments[i].value)
        if (data.x !== undefined)
            x = 100 * data.x
        if (data.y !== undefined)
            y = -100 * data.y
        if (mainWindow.mapItem)
            mainWindow.mapItem.viewCuller.place(text)
    }

    color: "blue"
    textFormat: Text.PlainText
    z: debugTextData ? debugTextData.z : 0

    Connections {
        target: text.debugTextData
        function onDataChanged() { text.update() }
        function onRemoved() { mainWindow.mapItem.itemQueue.dispose(text) }
    }

    Component.onCompleted: update()
}
