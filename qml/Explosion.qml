import QtQuick 2.15

// A short burst played once, from a strip of four frames; it waits until its user starts it.
AnimatedSprite {
    objectName: "explosion"
    source: "/explosion"
    frameCount: 4
    frameWidth: 72
    frameHeight: 72
    width: 72
    height: 72
    frameDuration: 300
    loops: 1
    running: false
}
