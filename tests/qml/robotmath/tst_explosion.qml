import QtQuick 2.15
import QtTest 1.2

// The station's burst: four frames of the strip, played once, and only when started.
TestCase {
    name: "Explosion"

    function test_waitsUntilStartedAndPlaysOnce() {
        var component = Qt.createComponent("qrc:/qml/Explosion.qml")
        compare(component.status, Component.Ready, component.errorString())
        var explosion = createTemporaryObject(component, this)
        verify(!explosion.running)
        compare(explosion.frameCount, 4)
        compare(explosion.frameDuration, 300)
        compare(explosion.loops, 1)
        compare(String(explosion.source), "qrc:/explosion")
    }
}
