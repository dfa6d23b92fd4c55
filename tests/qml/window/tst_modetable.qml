import QtQuick 2.15
import QtTest 1.2
import "qrc:/qml/Constants.js" as Global
import "qrc:/qml/ModeTable.js" as ModeTable

// What the main window shows in each mode, with the large buttons' tool tips and the information strip.
TestCase {
    name: "ModeTable"

    function shown(mainToolbar, acceptButton, cancelButton, driveOverlay, navMapToolbar, mapManagement) {
        return { mainToolbar: mainToolbar, acceptButton: acceptButton, cancelButton: cancelButton,
                 driveOverlay: driveOverlay, navMapToolbar: navMapToolbar, mapManagement: mapManagement }
    }

    function test_modeShows_data() {
        return [
            { tag: "normal", mode: Global.normalUserInteractionMode,
              shown: shown(true, false, false, false, false, false), accept: "na", cancel: "na" },
            { tag: "goal-pose selection", mode: Global.goalPoseSelectionUserInteractionMode,
              shown: shown(false, true, false, false, false, false),
              accept: "Drive robot to selected pose.", cancel: "na" },
            { tag: "mapping", mode: Global.mappingUserInteractionMode,
              shown: shown(false, true, true, true, false, false),
              accept: "Stop mapping, save the newly created map and use the new map as default map.",
              cancel: "Stop mapping and discard the newly created map." },
            { tag: "driving", mode: Global.driveRobotUserInteractionMode,
              shown: shown(false, false, false, true, false, false), accept: "na", cancel: "na" },
            { tag: "navigation-map editor", mode: Global.editNavMapMode,
              shown: shown(false, true, true, false, true, false),
              accept: "Save changes.", cancel: "Discard changes." },
            { tag: "path-network editor", mode: Global.editPathNetworkMode,
              shown: shown(false, true, true, false, false, false),
              accept: "Save changes.", cancel: "Discard changes." },
            { tag: "select robot for mapping", mode: Global.selectRobotForMappingUserInteractionMode,
              shown: shown(false, true, true, false, false, false),
              accept: "Use selected robot for mapping.", cancel: "Cancel creating new map." },
            { tag: "initial pose", mode: Global.setInitalPoseUserInteractionMode,
              shown: shown(false, true, false, false, false, false),
              accept: "Use the current pose as inital pose.", cancel: "na" },
            { tag: "map management", mode: Global.mapManagementUserInteractionMode,
              shown: shown(false, true, false, false, false, true), accept: "Exit.", cancel: "na" }
        ]
    }

    function test_modeShows(data) {
        compare(ModeTable.shownIn(data.mode), data.shown)
        compare(ModeTable.acceptTooltip(data.mode), data.accept)
        compare(ModeTable.cancelTooltip(data.mode), data.cancel)
    }

    function test_informationStrip_data() {
        return [
            { tag: "normal", mode: Global.normalUserInteractionMode, subMode: 0, text: "" },
            { tag: "mapping", mode: Global.mappingUserInteractionMode, subMode: 0,
              text: "Creating new map<br>Hall_2" },
            { tag: "select robot for mapping", mode: Global.selectRobotForMappingUserInteractionMode, subMode: 0,
              text: "Select robot for mapping." },
            { tag: "initial pose", mode: Global.setInitalPoseUserInteractionMode, subMode: 0,
              text: "Move robot to its real world position" },
            { tag: "docking pose selection", mode: Global.editPathNetworkMode,
              subMode: Global.editPathNetworkSelectStationGoalPoseMode,
              text: "Select pose from which to approach station 17" },
            { tag: "path editor pointer", mode: Global.editPathNetworkMode, subMode: 0, text: "" },
            { tag: "navigation-map rubber", mode: Global.editNavMapMode, subMode: Global.editNavMapRubberMode,
              text: "" }
        ]
    }

    function test_informationStrip(data) {
        compare(ModeTable.infoText(data.mode, data.subMode, "Hall_2", 17), data.text)
    }

    // The strip is rich text; a map name joins it as text, never as markup.
    function test_mapNameInStripIsNotMarkup() {
        compare(ModeTable.infoText(Global.mappingUserInteractionMode, 0, "<b>x</b>&co", 0),
                "Creating new map<br>&lt;b&gt;x&lt;/b&gt;&amp;co")
    }

    function test_editorToolbars_data() {
        return [
            { tag: "nothing selected", mode: Global.editPathNetworkMode, sel: [false, false, false, false],
              shown: "pathNetwork" },
            { tag: "goal pose", mode: Global.editPathNetworkMode, sel: [true, false, false, false],
              shown: "goalPose" },
            { tag: "station", mode: Global.editPathNetworkMode, sel: [false, true, false, false],
              shown: "station" },
            { tag: "station and its docking pose", mode: Global.editPathNetworkMode, sel: [true, true, false, false],
              shown: "station" },
            { tag: "path node", mode: Global.editPathNetworkMode, sel: [false, false, true, false], shown: "path" },
            { tag: "area vertex", mode: Global.editPathNetworkMode, sel: [false, false, false, true],
              shown: "navArea" },
            { tag: "path node outside the editor", mode: Global.normalUserInteractionMode,
              sel: [false, false, true, false], shown: "" }
        ]
    }

    function test_editorToolbars(data) {
        var bars = ModeTable.editorToolbars(data.mode, data.sel[0], data.sel[1], data.sel[2], data.sel[3])
        var names = ["pathNetwork", "goalPose", "station", "path", "navArea"]
        for (var i = 0; i < names.length; ++i)
            compare(bars[names[i]], names[i] === data.shown, names[i])
    }
}
