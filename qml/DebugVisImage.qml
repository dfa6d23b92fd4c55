import QtQuick 2.15

// An image drawing, served by the drawings' image provider and reloaded on every change.
Image {
    id: image
    objectName: "debugVisImage"

    property var debugImageData: null

    function update() {
        var d = debugImageData
        x = 100 * d.x
        y = -100 * d.y
        width = d.width
        height = d.height
        opacity = d.opacity
        if (mainWindow.mapItem)
            mainWindow.mapItem.viewCuller.place(image)
        source = ""
        source = "image://DebugObjectsImageProvider/" + d.robotId + ":" + d.key
    }

    width: 100
    height: 100
    cache: false
    z: debugImageData ? debugImageData.z : 0

    Connections {
        target: image.debugImageData
        function onDataChanged() { image.update() }
        function onRemoved() { mainWindow.mapItem.itemQueue.dispose(image) }
    }

    Component.onCompleted: update()
}
