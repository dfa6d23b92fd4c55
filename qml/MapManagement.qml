import QtQuick 2.15

// The map-management view. Not built yet: an empty item holds its place in the window.
Item {
}
