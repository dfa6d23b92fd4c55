import QtQuick 2.15

// The list of the fleet's robots. Not built yet: an empty item holds its place in the window.
Item {
}
