import QtQuick 2.15

// The job list. Not built yet: an empty item holds its place in the window.
Item {
}
