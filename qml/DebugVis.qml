import QtQuick 2.15

// The robots' debug drawings on the map. Not built yet: an empty item holds its place in the window.
Item {
}
