import QtQuick 2.15

// The navigation-map editor's toolbar. Not built yet: an empty item holds its place in the window.
Item {
}
