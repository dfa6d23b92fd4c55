import QtQuick 2.15
import QtTest 1.2
import "qrc:/qml/MapViewMath.js" as MapViewMath

TestCase {
    name: "Zoom"

    readonly property int towardsUser: -120
    readonly property int awayFromUser: 120

    function test_wheelStep_data() {
        return [
            { tag: "out by five percent", scale: 1, delta: towardsUser, expected: 0.95 },
            { tag: "in by five percent", scale: 1, delta: awayFromUser, expected: 1.05 },
            { tag: "out at the lower limit stays", scale: 0.1, delta: towardsUser, expected: 0.1 },
            { tag: "out just above the limit goes below it", scale: 0.1001, delta: towardsUser, expected: 0.095095 },
            { tag: "out below the limit stays", scale: 0.095, delta: towardsUser, expected: 0.095 },
            { tag: "in at the upper limit stays", scale: 5, delta: awayFromUser, expected: 5 },
            { tag: "in just below the limit goes above it", scale: 4.99, delta: awayFromUser, expected: 5.2395 },
            { tag: "out from above the upper limit", scale: 5.2, delta: towardsUser, expected: 4.94 }
        ]
    }

    function test_wheelStep(data) {
        fuzzyCompare(MapViewMath.wheelScale(data.scale, data.delta), data.expected, 1e-12)
    }

    function test_pointUnderWheelStaysInPlace_data() {
        return [
            { tag: "zoom in", scale: 1, delta: awayFromUser },
            { tag: "zoom out", scale: 2.5, delta: towardsUser },
            { tag: "near the lower limit", scale: 0.12, delta: towardsUser }
        ]
    }

    function test_pointUnderWheelStaysInPlace(data) {
        var translation = Qt.point(137, -42)
        var wheel = Qt.point(310, 205)
        var scenePoint = Qt.point((wheel.x - translation.x) / data.scale, (wheel.y - translation.y) / data.scale)
        var scale = MapViewMath.wheelScale(data.scale, data.delta)
        var kept = MapViewMath.translationKeeping(scenePoint, wheel, scale)
        verify(Math.abs(scenePoint.x * scale + kept.x - wheel.x) <= 0.5)
        verify(Math.abs(scenePoint.y * scale + kept.y - wheel.y) <= 0.5)
        compare(kept.x, Math.round(kept.x))
        compare(kept.y, Math.round(kept.y))
    }

    function test_pinch_data() {
        return [
            { tag: "spread", start: 1, d0: 100, d: 200, expected: 1.3 },
            { tag: "squeeze", start: 1, d0: 200, d: 100, expected: 0.7 },
            { tag: "reaching five is ignored", start: 4.7, d0: 100, d: 200, expected: null },
            { tag: "beyond five is ignored", start: 4.9, d0: 100, d: 300, expected: null },
            { tag: "below the lower limit is ignored", start: 0.3, d0: 200, d: 120, expected: null },
            { tag: "just inside the upper limit", start: 4.6, d0: 100, d: 232, expected: 4.996 }
        ]
    }

    function test_pinch(data) {
        var scale = MapViewMath.pinchScale(data.start, data.d0, data.d)
        if (data.expected === null)
            compare(scale, null)
        else
            fuzzyCompare(scale, data.expected, 1e-9)
    }
}
