#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QVector>

// The drawing pieces the icons are made of. Every piece draws into a box given in the caller's units; a piece
// itself is laid out on a 100 x 100 grid inside that box, so the same piece serves every icon size.
namespace IconArt {

namespace Colors {
inline const QColor green{"#2ea043"};
inline const QColor lightGreen{"#8be08b"};
inline const QColor red{"#d93a3a"};
inline const QColor blue{"#1f6fd1"};
inline const QColor lightBlue{"#9fd3f5"};
inline const QColor darkBlue{"#123a7a"};
inline const QColor orange{"#f28c28"};
inline const QColor yellow{"#f5c518"};
inline const QColor grey{"#9a9a9a"};
inline const QColor lightGrey{"#d6d6d6"};
inline const QColor darkGrey{"#3a3a3a"};
inline const QColor blueGrey{"#5f7f9a"};
inline const QColor cyan{"#19c3d6"};
inline const QColor white{Qt::white};
inline const QColor black{Qt::black};
} // namespace Colors

// Runs `draw` with the painter mapped so that (0,0)-(100,100) fills `box`; state is restored afterwards.
template <typename Draw> void inBox(QPainter& p, const QRectF& box, Draw draw)
{
    p.save();
    p.translate(box.topLeft());
    p.scale(box.width() / 100.0, box.height() / 100.0);
    draw();
    p.restore();
}

void disc(QPainter& p, QPointF centre, qreal radius, const QColor& fill);
void ring(QPainter& p, QPointF centre, qreal radius, qreal width, const QColor& colour);
void square(QPainter& p, const QRectF& box, const QColor& fill, qreal cornerRadius = 0);
void line(QPainter& p, QPointF from, QPointF to, qreal width, const QColor& colour);
void polyline(QPainter& p, const QVector<QPointF>& points, qreal width, const QColor& colour);
void polygon(QPainter& p, const QVector<QPointF>& points, const QColor& fill);
void arrow(QPainter& p, QPointF from, QPointF to, qreal width, const QColor& colour, bool bothEnds = false);
void text(QPainter& p, const QRectF& box, const QString& text, const QColor& colour, qreal pixelSize,
    bool bold = true);

void check(QPainter& p, const QRectF& box, const QColor& colour);
void cross(QPainter& p, const QRectF& box, const QColor& colour);
void plus(QPainter& p, const QRectF& box, const QColor& colour);
void minus(QPainter& p, const QRectF& box, const QColor& colour);
void badge(QPainter& p, const QRectF& box, const QColor& disc, bool isPlus, const QColor& mark);

// The robot seen from above, heading to the right; the one picture that every robot icon shows.
void robot(QPainter& p, const QRectF& box);
// The goal-pose ring, open on the side its heading points to (right).
void goalPoseRing(QPainter& p, const QRectF& box, qreal width = 14);
void stationBlock(QPainter& p, const QRectF& box, const QColor& fill);
void bars(QPainter& p, const QRectF& box);
void hammer(QPainter& p, const QRectF& box);
void mapSheet(QPainter& p, const QRectF& box, const QColor& fill);
void pencil(QPainter& p, const QRectF& box);
void gear(QPainter& p, const QRectF& box, const QColor& colour);
void broadcast(QPainter& p, const QRectF& box, int arcs, qreal arcSpacing, const QColor& colour);
void pathOfDots(QPainter& p, const QVector<QPointF>& points, const QVector<QColor>& dots, qreal radius);
void bin(QPainter& p, const QRectF& box, const QColor& body, const QColor& lid);
void magnifier(QPainter& p, const QRectF& box, const QColor& colour);
void fourWayArrow(QPainter& p, const QRectF& box, const QColor& colour);
void powerSign(QPainter& p, const QRectF& box, const QColor& colour);
void clockFace(QPainter& p, const QRectF& box, const QColor& face);
void battery(QPainter& p, const QRectF& box, qreal charge);
void person(QPainter& p, const QRectF& box, const QColor& colour);
void eye(QPainter& p, const QRectF& box);
void signalTower(QPainter& p, const QRectF& box);

// The soft shadow of a disc `discDiameter` pixels wide in the middle of a square of `pixels`: the disc blurred
// with a Gaussian of `deviation` pixels that reaches `reach` pixels to either side. Made in pixels, not units,
// since the blur must match the one it stands in for pixel by pixel.
QImage blurredDisc(int pixels, qreal discDiameter, qreal deviation, int reach, const QColor& colour);

} // namespace IconArt
