import QtQuick 2.15
import tiv.navmappainter 1.0
import tiv.mapprovidernotifier 1.0
import "Constants.js" as Global
import "MapViewMath.js" as MapViewMath

// The editable copy of the navigation map, placed where the read-only one lies; pencil and rubber paint on it.
Image {
    id: navMapEditor
    objectName: "navMapEditor"

    property real scalex: 1
    property real scaley: 1
    readonly property int paintSubMode: mainWindow.userInteractionSubMode

    source: "image://MapProvider/navEditor"
    smooth: false
    cache: false
    transform: Scale { xScale: navMapEditor.scalex; yScale: navMapEditor.scaley }

    onVisibleChanged: if (visible) NavMapPainter.startEditing()

    // Where the read-only navigation map lies; that map shares the localisation map's geometry, so a navigation
    // map that arrived before it is placed again when the localisation map comes.
    function place() {
        var type = MapProviderNotifier.NavigationMap
        var placement = MapViewMath.imagePlacement(MapProviderNotifier.resolution(type),
                                                   MapProviderNotifier.offsetx(type),
                                                   MapProviderNotifier.offsety(type),
                                                   MapProviderNotifier.height(type))
        scalex = placement.scale
        scaley = placement.scale
        x = placement.x
        y = placement.y
    }

    Connections {
        target: MapProviderNotifier
        function onNavEditorMapChanged() {
            console.log("onNavEditorMapChanged")
            navMapEditor.place()
            navMapEditor.source = ""
            navMapEditor.source = "image://MapProvider/navEditor"
        }
        function onLocalisationMapChanged() { navMapEditor.place() }
    }

    MouseArea {
        objectName: "paintArea"
        anchors.fill: parent
        enabled: navMapEditor.visible && (navMapEditor.paintSubMode === Global.editNavMapPencilMode
                                          || navMapEditor.paintSubMode === Global.editNavMapRubberMode)
        onPressed: {
            console.log("editNavMap pressed at " + mouse.x + " " + mouse.y)
            NavMapPainter.drawPoint(mouse.x, mouse.y, navMapEditor.paintSubMode === Global.editNavMapPencilMode)
        }
        onPositionChanged: {
            console.log("editNavMap onPositionChanged " + mouse.x + " " + mouse.y)
            NavMapPainter.drawPoint(mouse.x, mouse.y, navMapEditor.paintSubMode === Global.editNavMapPencilMode)
        }
    }
}
