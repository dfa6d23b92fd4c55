.pragma library
// Where a popover stands: above its caller, the arrow's tip touching the middle of the caller's top edge. The
// popovers that open towards the right start at the caller's left edge; the others end at its right edge.

// x, y and arrowy of a popover of `width` x `height` opened from the caller rectangle (cx, cy, cw, ch).
function place(opensRight, cx, cy, cw, ch, width, height) {
    return { x: opensRight ? cx : cx + cw - width,
             y: cy - height,
             arrowy: opensRight ? cw / 2 : width - cw / 2 }
}

// The points of a popover's outline: a rectangle with the arrow hanging from its bottom edge.
function outline(width, height, arrowy, arroww, arrowh) {
    return [Qt.point(0, 0), Qt.point(width, 0), Qt.point(width, height - arrowh),
            Qt.point(arrowy + arroww / 2, height - arrowh), Qt.point(arrowy, height),
            Qt.point(arrowy - arroww / 2, height - arrowh), Qt.point(0, height - arrowh)]
}

// A popover's height: its content column's children with the column's spacing between them, the column's top
// margin and margin, and the arrow.
function height(childHeights, spacing, topMargin, margin, arrowh) {
    var sum = 0
    for (var i = 0; i < childHeights.length; ++i)
        sum += childHeights[i] + spacing
    return sum - spacing + topMargin + margin + arrowh
}
