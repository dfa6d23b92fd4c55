import QtQuick 2.15
import QtTest 1.2
import tiv.appsettings 1.0
import "qrc:/qml/Constants.js" as Global

// The settings popover writes the window's display flags and the stored settings.
WindowTestCase {
    id: testCase
    name: "SettingsDialog"

    function init() {
        window.popoverMode = Global.popoverInvisible
        clickItem(item("settingsButton"))
        compare(window.popoverMode, Global.popoverSettingsVisible)
    }

    function source(owner) {
        return owner === "window" ? window : AppSettings
    }

    function test_checkBoxWritesItsSource_data() {
        return [
            { tag: "path corridor", box: "showPathCorridor", owner: "window", property: "showPathCorridor" },
            { tag: "path node id", box: "showPathNodeId", owner: "window", property: "pathNodeIdNumberVisible" },
            { tag: "path status node id", box: "showPathStatusNodeId", owner: "window",
              property: "pathStatusNodeIdNumberVisible" },
            { tag: "grid", box: "showGrid", owner: "settings", property: "gridVisible" },
            { tag: "grid labels", box: "showGridLabels", owner: "settings", property: "gridLabelsVisible" },
            { tag: "job list", box: "showJobList", owner: "settings", property: "showJobList" },
            { tag: "animations", box: "animationsEnabled", owner: "settings", property: "animationsEnabled" },
            { tag: "rotate map", box: "rotateMap", owner: "settings", property: "rotateMap" },
            { tag: "debug objects", box: "showDebugVis", owner: "settings", property: "showDebugVis" }
        ]
    }

    function test_checkBoxWritesItsSource(data) {
        var box = item(data.box)
        var target = source(data.owner)
        compare(target[data.property], box.checked)
        var before = box.checked
        clickItem(box)
        compare(box.checked, !before)
        compare(target[data.property], !before)
        clickItem(box)
        compare(target[data.property], before)
        compare(window.popoverMode, Global.popoverSettingsVisible)
    }

    // The boxes took their sources once; a change made elsewhere is not shown.
    function test_checkBoxesDoNotFollowLaterChanges() {
        var box = item("showGrid")
        var shown = box.checked
        AppSettings.gridVisible = !shown
        compare(box.checked, shown)
        AppSettings.gridVisible = shown
    }

    function test_rotationStepsHaveNoBounds() {
        var start = AppSettings.mapRotationDeg
        var plusTen = item("rotate+10")
        for (var i = 0; i < 40; ++i)
            clickItem(plusTen)
        compare(AppSettings.mapRotationDeg, start + 400)
        clickItem(item("rotate-1"))
        clickItem(item("rotate+1"))
        clickItem(item("rotate-10"))
        compare(AppSettings.mapRotationDeg, start + 390)
        AppSettings.rotateMap = true
        compare(window.mapItem.rotation, start + 390)
        AppSettings.rotateMap = false
        compare(window.mapItem.rotation, 0)
        AppSettings.mapRotationDeg = start
    }

    function test_languageRadioButtonsFollowTheSetting() {
        clickItem(item("language_de"))
        compare(AppSettings.language, "de")
        verify(item("language_de").checked)
        verify(!item("language_en").checked)
        AppSettings.language = "en"
        verify(item("language_en").checked)
        verify(!item("language_de").checked)
    }

    function test_jobListButtonFollowsTheSetting() {
        AppSettings.showJobList = true
        verify(item("jobListButton").visible)
        AppSettings.showJobList = false
        verify(!item("jobListButton").visible)
    }

    // The rectangle of an item in the window's coordinates.
    function windowRect(target, x, y, width, height) {
        var corner = target.mapToItem(window.contentItem, x, y)
        return { left: corner.x, top: corner.y, right: corner.x + width, bottom: corner.y + height }
    }

    function test_labelShowsWholeInsideThePopover_data() {
        return [
            { tag: "path corridor", box: "showPathCorridor" },
            { tag: "path node id", box: "showPathNodeId" },
            { tag: "path status node id", box: "showPathStatusNodeId" },
            { tag: "grid", box: "showGrid" },
            { tag: "grid labels", box: "showGridLabels" },
            { tag: "job list", box: "showJobList" },
            { tag: "animations", box: "animationsEnabled" },
            { tag: "rotate map", box: "rotateMap" },
            { tag: "debug objects", box: "showDebugVis" }
        ]
    }

    function test_labelShowsWholeInsideThePopover(data) {
        var label = item(data.box).contentItem
        var dialog = item("settingsDialog")
        verify(!label.truncated)
        // Every line fits the label's width, and the label its box's height.
        verify(label.leftPadding + label.contentWidth <= label.width + 0.5,
               label.text + ": " + label.contentWidth + " of " + (label.width - label.leftPadding))
        verify(label.contentHeight <= label.height + 0.5, label.text + ": " + label.contentHeight)
        var text = windowRect(label, label.leftPadding, 0, label.contentWidth, label.contentHeight)
        var inside = windowRect(dialog, 10, 0, dialog.width - 20, dialog.height)
        verify(text.left >= inside.left && text.right <= inside.right, JSON.stringify([text, inside]))
        verify(text.top >= inside.top && text.bottom <= inside.bottom, JSON.stringify([text, inside]))
        // Nothing else of the column is drawn over it: the rotation buttons stand beside "Rotate map".
        var button = item("rotate+10")
        var buttons = windowRect(button, 0, 0, button.width, button.height)
        verify(text.right <= buttons.left || text.bottom <= buttons.top || text.top >= buttons.bottom,
               JSON.stringify([text, buttons]))
    }
}
