import QtQuick 2.15

// The toolbar of a selected station. Not built yet: an empty item holds its place in the window.
Item {
}
