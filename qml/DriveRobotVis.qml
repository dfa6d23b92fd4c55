import QtQuick 2.15

// The manual-driving overlay. Not built yet: an empty item holds its place in the window.
Item {
}
