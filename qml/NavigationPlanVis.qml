import QtQuick 2.15
import tiv.navigationplanshape 1.0

// The robot's navigation plan in scene coordinates: all its segments and points are one shape, so that a plan
// costs the renderer one draw however long it is.
NavigationPlanShape {
    id: planVis
    objectName: "navigationPlanVis"

    property var robotData: null

    function showPlan() { setPlan(robotData ? robotData.navigationPlan() : []) }

    Connections {
        target: planVis.robotData
        function onNavigationPlanChanged() { planVis.showPlan() }
    }

    Component.onCompleted: showPlan()
}
