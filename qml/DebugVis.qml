import QtQuick 2.15
import tiv.debugobjects 1.0
import tiv.debugobject 1.0

// The robots' and the fleet's drawings on the map, one view per drawing; kinds without a view are not drawn.
Item {
    id: layer
    objectName: "debugVis"

    // Makes the views a slice at a time (MapItemQueue).
    property QtObject itemQueue: null

    Component { id: lineComponent; DebugVisLine {} }
    Component { id: circleComponent; DebugVisCircle {} }
    Component { id: imageComponent; DebugVisImage {} }
    Component { id: textComponent; DebugVisText {} }

    function makeView(drawing) {
        switch (drawing.type) {
        case DebugObject.LineType:
            lineComponent.createObject(layer, { debugLineData: drawing })
            break
        case DebugObject.CircleType:
            circleComponent.createObject(layer, { debugCircleData: drawing })
            break
        case DebugObject.ImageType:
            imageComponent.createObject(layer, { debugImageData: drawing })
            break
        case DebugObject.TextType:
            textComponent.createObject(layer, { debugTextData: drawing })
            break
        }
    }

    Connections {
        target: DebugObjects
        function onObjectAdded(robotId, key) {
            var drawing = DebugObjects.getObject(robotId, key)
            if (drawing)
                layer.itemQueue.addList("", [drawing], layer.makeView)
        }
    }
}
