#pragma once

#include <QColor>
#include <QImage>

#include <functional>

class QPainter;
class QRectF;

/// A square picture of `side` pixels with one shape filled in `color` at `opacity` on a transparent ground, with
/// smooth edges: the map's translucent discs and squares, drawn once and shared as textures. `drawShape` draws the
/// shape into the picture's whole rectangle.
QImage shapePicture(int side, const QColor& color, qreal opacity,
                    const std::function<void(QPainter&, const QRectF&)>& drawShape);
