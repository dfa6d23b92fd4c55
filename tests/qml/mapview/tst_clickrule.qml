import QtQuick 2.15
import QtTest 1.2
import "qrc:/qml/Constants.js" as Global
import "qrc:/qml/MapViewMath.js" as MapViewMath

TestCase {
    name: "ClickRule"

    function test_clickInPathNetworkEditor_data() {
        return [
            { tag: "pointer", subMode: Global.editPathNetworkPointerMode, newArea: true, call: "" },
            { tag: "add path", subMode: Global.editPathNetworkAddPathMode, newArea: false, call: "addNode" },
            { tag: "add goal pose", subMode: Global.editPathNetworkAddGoalPoseMode, newArea: false,
              call: "addNewGoalPose" },
            { tag: "add station", subMode: Global.editPathNetworkAddStationMode, newArea: false,
              call: "addNewStation" },
            { tag: "select docking pose", subMode: Global.editPathNetworkSelectStationGoalPoseMode, newArea: true,
              call: "" },
            { tag: "create area while one is drawn", subMode: Global.editPathNetworkCreateNavAreaMode,
              newArea: true, call: "addPoint" },
            { tag: "create area with none drawn", subMode: Global.editPathNetworkCreateNavAreaMode,
              newArea: false, call: "" }
        ]
    }

    function test_clickInPathNetworkEditor(data) {
        compare(MapViewMath.clickCall(Global.editPathNetworkMode, data.subMode, data.newArea), data.call)
    }

    function test_clickOutsidePathNetworkEditorAddsNothing_data() {
        return [
            { tag: "normal", mode: Global.normalUserInteractionMode },
            { tag: "navigation-map editor", mode: Global.editNavMapMode },
            { tag: "select robot for mapping", mode: Global.selectRobotForMappingUserInteractionMode }
        ]
    }

    function test_clickOutsidePathNetworkEditorAddsNothing(data) {
        compare(MapViewMath.clickCall(data.mode, Global.editPathNetworkAddGoalPoseMode, true), "")
    }

    function test_paintingStrokesDoNotPan_data() {
        return [
            { tag: "editor pointer", mode: Global.editNavMapMode, subMode: Global.editNavMapPointerMode, pans: true },
            { tag: "editor pencil", mode: Global.editNavMapMode, subMode: Global.editNavMapPencilMode, pans: false },
            { tag: "editor rubber", mode: Global.editNavMapMode, subMode: Global.editNavMapRubberMode, pans: false },
            { tag: "path editor adding paths", mode: Global.editPathNetworkMode,
              subMode: Global.editPathNetworkAddPathMode, pans: true },
            { tag: "normal", mode: Global.normalUserInteractionMode, subMode: 0, pans: true }
        ]
    }

    function test_paintingStrokesDoNotPan(data) {
        compare(MapViewMath.mouseAreaEnabled(data.mode, data.subMode), data.pans)
    }

    function test_layersByMode_data() {
        return [
            { tag: "select robot for mapping", mode: Global.selectRobotForMappingUserInteractionMode,
              layers: { goalPoses: false, pathStatus: false, pathNetwork: false, navAreas: false }, navMap: false },
            { tag: "mapping", mode: Global.mappingUserInteractionMode,
              layers: { goalPoses: true, pathStatus: false, pathNetwork: false, navAreas: false }, navMap: false },
            { tag: "path editor", mode: Global.editPathNetworkMode,
              layers: { goalPoses: true, pathStatus: false, pathNetwork: true, navAreas: true }, navMap: true },
            { tag: "normal", mode: Global.normalUserInteractionMode,
              layers: { goalPoses: true, pathStatus: true, pathNetwork: true, navAreas: true }, navMap: true },
            { tag: "driving", mode: Global.driveRobotUserInteractionMode,
              layers: { goalPoses: true, pathStatus: true, pathNetwork: true, navAreas: true }, navMap: true },
            { tag: "navigation-map editor", mode: Global.editNavMapMode,
              layers: { goalPoses: true, pathStatus: true, pathNetwork: true, navAreas: true }, navMap: false },
            { tag: "map management", mode: Global.mapManagementUserInteractionMode,
              layers: { goalPoses: true, pathStatus: true, pathNetwork: true, navAreas: true }, navMap: false }
        ]
    }

    function test_layersByMode(data) {
        compare(MapViewMath.layersShown(data.mode), data.layers)
        compare(MapViewMath.navigationMapShown(data.mode), data.navMap)
    }

    function test_editedLayerComesToTop_data() {
        return [
            { tag: "pointer", mode: Global.editPathNetworkMode, subMode: Global.editPathNetworkPointerMode,
              paths: 100, areas: 90 },
            { tag: "add path", mode: Global.editPathNetworkMode, subMode: Global.editPathNetworkAddPathMode,
              paths: 100, areas: 15 },
            { tag: "create area", mode: Global.editPathNetworkMode,
              subMode: Global.editPathNetworkCreateNavAreaMode, paths: 15, areas: 90 },
            { tag: "add station", mode: Global.editPathNetworkMode, subMode: Global.editPathNetworkAddStationMode,
              paths: 15, areas: 15 },
            { tag: "normal", mode: Global.normalUserInteractionMode, subMode: 0, paths: 15, areas: 15 }
        ]
    }

    function test_editedLayerComesToTop(data) {
        compare(MapViewMath.pathNetworkZ(data.mode, data.subMode), data.paths)
        compare(MapViewMath.navAreasZ(data.mode, data.subMode), data.areas)
    }

    function test_gridLabelReadsCornerInMetres_data() {
        return [
            { tag: "top-left cell", x: 0, y: 0, label: "(-50 , 50)" },
            { tag: "cell at the origin", x: 5000, y: 5000, label: "(0 , 0)" },
            { tag: "one metre right and down", x: 5100, y: 5100, label: "(1 , -1)" },
            { tag: "last cell", x: 9900, y: 9900, label: "(49 , -49)" }
        ]
    }

    function test_gridLabelReadsCornerInMetres(data) {
        compare(MapViewMath.gridLabel(data.x, data.y), data.label)
    }
}
