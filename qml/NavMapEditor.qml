import QtQuick 2.15

// The editable navigation-map image. Not built yet: an empty item holds its place in the window.
Item {
}
