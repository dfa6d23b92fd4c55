import QtQuick 2.15
import QtTest 1.2
import "qrc:/qml/Constants.js" as Global

TestCase {
    name: "Constants"

    function test_robotColour_data() {
        return [
            { tag: "id 0", robotId: 0, colour: "lightgrey" },
            { tag: "id 2", robotId: 2, colour: "lightblue" },
            { tag: "id 7", robotId: 7, colour: "red" },
            { tag: "id 10", robotId: 10, colour: "goldenrod" },
            { tag: "id 12, the last entry", robotId: 12, colour: "darksalmon" },
            { tag: "id 13, beyond the table", robotId: 13, colour: "lightgrey" },
            { tag: "id 250", robotId: 250, colour: "lightgrey" },
            { tag: "the fleet's own drawings, id -1", robotId: -1, colour: "lightgrey" }
        ]
    }

    function test_robotColour(data) {
        compare(Global.colorOfRobot(data.robotId), data.colour)
    }

    function test_mapPointToScene_data() {
        return [
            { tag: "origin", mx: 0, my: 0, sx: 0, sy: 0 },
            { tag: "up and right", mx: 2.5, my: 3, sx: 250, sy: -300 },
            { tag: "down and left", mx: -10, my: -10, sx: -1000, sy: 1000 }
        ]
    }

    function test_mapPointToScene(data) {
        compare(Global.m2px(data.mx), data.sx)
        compare(Global.m2py(data.my), data.sy)
        compare(Global.p2mx(data.sx), data.mx)
        compare(Global.p2my(data.sy), data.my)
    }

    function test_headingTurnsTheOtherWayInTheScene() {
        compare(Global.rot2scene(90), -90)
        compare(Global.scene2rot(Global.rot2scene(37.5)), 37.5)
    }
}
