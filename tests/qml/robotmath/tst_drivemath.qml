import QtQuick 2.15
import QtTest 1.2
import "qrc:/qml/DriveMath.js" as DriveMath

// Drags on the driving pad and on the pose handle, as numbers.
TestCase {
    name: "DriveMath"

    function test_velocity_data() {
        return [
            { tag: "inside the dead zone", d: 50, v: 0 },
            { tag: "on the zone's edge", d: 60, v: 0 },
            { tag: "just beyond", d: 61, v: 0.001 },
            { tag: "160 up in 1000", d: 160, v: 0.1 },
            { tag: "160 down in 1000", d: -160, v: -0.1 },
            { tag: "half the area plus the zone", d: 560, v: 0.5 },
            { tag: "beyond full deflection is held", d: 900, v: 0.5 },
            { tag: "far beyond the other way", d: -5000, v: -0.5 }
        ]
    }

    function test_velocity(data) {
        fuzzyCompare(DriveMath.velocity(data.d, 60, 1000, 0.5), data.v, 1e-9)
    }

    function test_turnFromDragRight() {
        // 260 pixels to the right (start minus current is -260) in an area 1000 wide: clockwise.
        fuzzyCompare(DriveMath.velocity(-260, 60, 1000, 1.0), -0.4, 1e-9)
        compare(DriveMath.velocity(-60, 60, 1000, 1.0), 0)
    }

    function test_emptyAreaCommandsNothing() {
        compare(DriveMath.velocity(300, 60, 0, 0.5), 0)
    }

    function test_pressOnDiscMovesOnRingTurns() {
        verify(!DriveMath.pressTurns(140, 100, 200))
        verify(!DriveMath.pressTurns(100, 150, 200))
        verify(DriveMath.pressTurns(180, 100, 200))
        fuzzyCompare(DriveMath.pressDistance(130, 140, 200), 50, 1e-9)
    }

    function test_moveConvertsSceneTravelToMetres() {
        var moved = DriveMath.movedPosition(2, 3, 100, 100)
        fuzzyCompare(moved.x, 3, 1e-9)
        fuzzyCompare(moved.y, 2, 1e-9)
    }

    function test_quarterTurnCounterClockwise() {
        var a0 = DriveMath.angleAbout(180, 100, 200)
        var a = DriveMath.angleAbout(100, 20, 200)
        fuzzyCompare(DriveMath.turnedPhi(10, a0, a), 100, 1e-9)
        // And back the other way round.
        fuzzyCompare(DriveMath.turnedPhi(10, a0, DriveMath.angleAbout(100, 180, 200)), -80, 1e-9)
    }
}
