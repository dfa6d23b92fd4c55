import QtQuick 2.15
import "MapDrawingMath.js" as MapDrawingMath

// The robot's navigation plan in scene coordinates, from pools of points and segments made once.
Item {
    id: planVis
    objectName: "navigationPlanVis"

    property var robotData: null
    property int maxItems: 600
    property var points: []
    property var lines: []

    function showPlan() {
        var plan = robotData ? robotData.navigationPlan() : []
        var count = MapDrawingMath.shownCount(plan.length, maxItems)
        var sceneX = []
        var sceneY = []
        for (var i = 0; i < points.length; ++i) {
            if (i < count) {
                sceneX.push(100 * plan[i].x)
                sceneY.push(-100 * plan[i].y)
                points[i].x = sceneX[i] - points[i].width / 2
                points[i].y = sceneY[i] - points[i].height / 2
                points[i].cost = plan[i].cost
            }
            points[i].visible = i < count
        }
        for (var j = 0; j < lines.length; ++j) {
            var shown = j + 1 < count
            if (shown)
                lines[j].setLine(sceneX[j], sceneY[j], sceneX[j + 1], sceneY[j + 1], points[j + 1].cost)
            lines[j].visible = shown
        }
    }

    Component {
        id: planPointComponent
        PlanPoint {}
    }

    Component {
        id: planLineComponent
        PlanLine {}
    }

    Connections {
        target: planVis.robotData
        function onNavigationPlanChanged() { planVis.showPlan() }
    }

    Component.onCompleted: {
        var pointPool = []
        var linePool = []
        // Points above all segments: the renderer then draws each pool in one go, where points and segments in
        // turn, each overlapping the one before, would cost it a draw for every point and segment of the plan.
        for (var i = 0; i < maxItems; ++i) {
            pointPool.push(planPointComponent.createObject(planVis, { z: 1 }))
            linePool.push(planLineComponent.createObject(planVis))
        }
        points = pointPool
        lines = linePool
        showPlan()
    }
}
