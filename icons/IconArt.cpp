/*
 * Draws icons with a QPainter, from simple shapes up to whole signs. The basic shapes set the pen,
 * brush or font they need and leave it set, so code that paints directly after them must choose
 * its own. The signs draw through inBox, in coordinates laid out for a 100 by 100 square centred
 * on (50, 50), and later shapes cover earlier ones, which makes the order of calls part of the
 * picture. blurredDisc stands apart: it computes a soft disc pixel by pixel into an image of its
 * own.
 */
#include "IconArt.h"

#include <QFont>
#include <QPainterPath>
#include <QtMath>

namespace IconArt {

namespace {
// Round caps carry a stroke half its width past both end points, which the coordinates of the
// signs have to allow for.
QPen roundPen(const QColor& colour, qreal width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}
} // namespace

void disc(QPainter& p, QPointF centre, qreal radius, const QColor& fill)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(centre, radius, radius);
}

// The stroke straddles the radius: radius 24 with width 10 covers 19 to 29.
void ring(QPainter& p, QPointF centre, qreal radius, qreal width, const QColor& colour)
{
    p.setPen(QPen(colour, width));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, radius, radius);
}

void square(QPainter& p, const QRectF& box, const QColor& fill, qreal cornerRadius)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, cornerRadius, cornerRadius);
}

void line(QPainter& p, QPointF from, QPointF to, qreal width, const QColor& colour)
{
    p.setPen(roundPen(colour, width));
    p.drawLine(from, to);
}

void polyline(QPainter& p, const QVector<QPointF>& points, qreal width, const QColor& colour)
{
    p.setPen(roundPen(colour, width));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(points.constData(), points.size());
}

void polygon(QPainter& p, const QVector<QPointF>& points, const QColor& fill)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPolygon(points.constData(), points.size());
}

// The tips lie exactly on the given points, and the shaft stops short so that its round cap stays
// hidden under the head. With width 10 the head is 26 long at its sides and about 22.5 deep; the
// shaft ends 20.8 before the tip, just inside the head.
void arrow(QPainter& p, QPointF from, QPointF to, qreal width, const QColor& colour, bool bothEnds)
{
    const QLineF shaft(from, to);
    const qreal head = width * 2.6;
    auto tipAt = [&](QPointF tip, qreal angle) {
        QLineF side(tip, tip + QPointF(head, 0));
        // Turning 150 degrees to either side of the heading points both sides backwards with 60
        // degrees between them, so the head is an equilateral triangle.
        side.setAngle(angle + 150);
        const QPointF a = side.p2();
        side.setAngle(angle - 150);
        polygon(p, {tip, a, side.p2()}, colour);
    };
    QLineF body = shaft;
    // The clamp serves arrows shorter than 0.8 of a head, where a negative length would turn the
    // shaft around.
    body.setLength(qMax<qreal>(0, shaft.length() - head * 0.8));
    if (bothEnds) {
        // setLength keeps the first point and moves the second, so the start is trimmed on a line
        // that runs the other way.
        QLineF back(to, from);
        back.setLength(qMax<qreal>(0, shaft.length() - head * 0.8));
        body = QLineF(back.p2(), body.p2());
    }
    line(p, body.p1(), body.p2(), width, colour);
    tipAt(to, shaft.angle());
    if (bothEnds)
        tipAt(from, shaft.angle() + 180);
}

void text(QPainter& p, const QRectF& box, const QString& text, const QColor& colour, qreal pixelSize, bool bold)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // Qt needs a pixel size above 0; a request for 0.4 would round to 0 and becomes 1.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setBold(bold);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, text);
}

void check(QPainter& p, const QRectF& box, const QColor& colour)
{
    inBox(p, box, [&] { polyline(p, {{18, 52}, {40, 74}, {82, 28}}, 14, colour); });
}

void cross(QPainter& p, const QRectF& box, const QColor& colour)
{
    inBox(p, box, [&] {
        line(p, {22, 22}, {78, 78}, 14, colour);
        line(p, {78, 22}, {22, 78}, 14, colour);
    });
}

void plus(QPainter& p, const QRectF& box, const QColor& colour)
{
    inBox(p, box, [&] {
        line(p, {50, 18}, {50, 82}, 16, colour);
        line(p, {18, 50}, {82, 50}, 16, colour);
    });
}

void minus(QPainter& p, const QRectF& box, const QColor& colour)
{
    inBox(p, box, [&] { line(p, {18, 50}, {82, 50}, 16, colour); });
}

void badge(QPainter& p, const QRectF& box, const QColor& discColour, bool isPlus, const QColor& mark)
{
    inBox(p, box, [&] {
        disc(p, {50, 50}, 48, discColour);
        // The mark's box is given in the badge's own coordinates, as the inBox calls nest. The
        // disc comes first to lie beneath the mark.
        const QRectF inner(18, 18, 64, 64);
        isPlus ? plus(p, inner, mark) : minus(p, inner, mark);
    });
}

void robot(QPainter& p, const QRectF& box)
{
    inBox(p, box, [&] {
        // Wheels first, so the body overlaps their inner halves.
        for (qreal x : {22.0, 58.0}) {
            square(p, {x, 12, 20, 12}, Colors::darkGrey, 3);
            square(p, {x, 76, 20, 12}, Colors::darkGrey, 3);
        }
        // The outline reaches 2 past the body, to y 18 and 82, so 6 of each wheel's 12 units stay
        // visible.
        p.setPen(QPen(Colors::darkGrey, 4));
        p.setBrush(Colors::lightGrey);
        p.drawRoundedRect(QRectF(12, 20, 76, 60), 14, 14);
        disc(p, {40, 50}, 11, Colors::darkGrey);
        disc(p, {40, 50}, 5, Colors::grey);
        polygon(p, {{64, 36}, {82, 50}, {64, 64}}, Colors::orange);
    });
}

void goalPoseRing(QPainter& p, const QRectF& box, qreal width)
{
    inBox(p, box, [&] {
        p.setPen(QPen(Colors::yellow, width, Qt::SolidLine, Qt::FlatCap));
        p.setBrush(Qt::NoBrush);
        // The inset of half the pen width holds the ring's outer edge at 10 and 90 for any width:
        // width 10 gives a 70 wide circle starting at 15.
        const QRectF circle(10 + width / 2, 10 + width / 2, 80 - width, 80 - width);
        // drawArc counts sixteenths of a degree, counter-clockwise from three o'clock. The arc
        // runs from 35 to 325 degrees, and the arrowhead sits in the 70 degree gap on the right.
        p.drawArc(circle, 35 * 16, 290 * 16);
        polygon(p, {{78, 38}, {96, 50}, {78, 62}}, Colors::yellow);
    });
}

void stationBlock(QPainter& p, const QRectF& box, const QColor& fill)
{
    inBox(p, box, [&] {
        square(p, {8, 22, 84, 56}, fill, 6);
        // The stripes take their colour from fill; lighter scales brightness, so on black they
        // would not show.
        square(p, {16, 30, 68, 10}, fill.lighter(140), 3);
        square(p, {16, 60, 68, 10}, fill.lighter(140), 3);
    });
}

void bars(QPainter& p, const QRectF& box)
{
    inBox(p, box, [&] {
        // The bars start at 12, 34, 56 and 78, with gaps of 10.
        for (int i = 0; i < 4; ++i)
            square(p, {10, 12.0 + i * 22, 80, 12}, Colors::white, 4);
    });
}

void hammer(QPainter& p, const QRectF& box)
{
    inBox(p, box, [&] {
        // The hammer is drawn upright around the origin, then leans to the left, since negative
        // angles turn counter-clockwise. restore ends the turn and the shift together.
        p.save();
        p.translate(50, 50);
        p.rotate(-35);
        square(p, {-6, -22, 12, 68}, Colors::blue.darker(130), 4);
        square(p, {-28, -42, 56, 22}, Colors::blue, 5);
        p.restore();
    });
}

void mapSheet(QPainter& p, const QRectF& box, const QColor& fill)
{
    inBox(p, box, [&] {
        p.setPen(QPen(Colors::darkGrey, 3));
        p.setBrush(fill);
        p.drawRect(QRectF(8, 8, 84, 84));
        polyline(p, {{20, 24}, {60, 24}, {60, 50}, {80, 50}}, 5, Colors::darkGrey);
        polyline(p, {{20, 44}, {40, 44}, {40, 80}}, 5, Colors::darkGrey);
        polyline(p, {{60, 68}, {80, 68}, {80, 80}}, 5, Colors::darkGrey);
    });
}

void pencil(QPainter& p, const QRectF& box)
{
    inBox(p, box, [&] {
        p.save();
        p.translate(50, 50);
        // The pencil lies along the x axis with its point at +x; this turn aims the point to the
        // upper right.
        p.rotate(-45);
        square(p, {-40, -10, 62, 20}, Colors::orange, 2);
        square(p, {-46, -10, 10, 20}, Colors::orange.darker(150), 2);
        polygon(p, {{22, -10}, {42, 0}, {22, 10}}, QColor("#f2d3a0"));
        // The lead follows the edges of the wood: the cone narrows from 10 to 0 between x 22 and
        // 42, so at 35 its half height is 3.5.
        polygon(p, {{35, -3.5}, {42, 0}, {35, 3.5}}, Colors::darkGrey);
        p.restore();
    });
}

void gear(QPainter& p, const QRectF& box, const QColor& colour)
{
    inBox(p, box, [&] {
        QPainterPath wheel;
        const int teeth = 8;
        // Even steps are teeth, odd ones the gaps between them. A step is 22.5 degrees, and its
        // two points lie 9 degrees to either side of its middle, which leaves 4.5 degrees for each
        // sloping flank.
        for (int i = 0; i < teeth * 2; ++i) {
            const qreal outer = (i % 2 == 0) ? 44 : 33;
            for (qreal step : {-0.5, 0.5}) {
                const qreal angle = (i + step * 0.8) * M_PI / teeth;
                const QPointF point(50 + outer * qCos(angle), 50 + outer * qSin(angle));
                // Without moveTo for the first point the outline would start at the origin.
                if (wheel.elementCount() == 0)
                    wheel.moveTo(point);
                else
                    wheel.lineTo(point);
            }
        }
        wheel.closeSubpath();
        wheel.addEllipse(QPointF(50, 50), 14, 14);
        // The hub circle lies inside the outline, so odd-even filling leaves it open as a hole.
        wheel.setFillRule(Qt::OddEvenFill);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPath(wheel);
    });
}

void broadcast(QPainter& p, const QRectF& box, int arcs, qreal arcSpacing, const QColor& colour)
{
    inBox(p, box, [&] {
        disc(p, {50, 50}, 7, colour);
        p.setBrush(Qt::NoBrush);
        // disc leaves no pen set, so the arcs need their own after it.
        p.setPen(QPen(colour, 5, Qt::SolidLine, Qt::RoundCap));
        for (int i = 1; i <= arcs; ++i) {
            // With a spacing of 12 the second arc has radius 31. The largest radius plus half the
            // pen, 2.5, should stay within 50.
            const qreal r = 7 + i * arcSpacing;
            const QRectF circle(50 - r, 50 - r, 2 * r, 2 * r);
            p.drawArc(circle, -40 * 16, 80 * 16);
            p.drawArc(circle, 140 * 16, 80 * 16);
        }
    });
}

// The line goes first so that the dots cover its corners. When dots is shorter than points its
// last colour repeats; it must hold at least one colour if there are points, because last() is
// evaluated for each of them.
void pathOfDots(QPainter& p, const QVector<QPointF>& points, const QVector<QColor>& dots, qreal radius)
{
    polyline(p, points, radius * 0.6, Colors::white);
    for (int i = 0; i < points.size(); ++i)
        disc(p, points[i], radius, dots.value(i, dots.last()));
}

void bin(QPainter& p, const QRectF& box, const QColor& body, const QColor& lid)
{
    inBox(p, box, [&] {
        // The body narrows downwards from 56 to 44 wide, while the ribs stay upright within it.
        polygon(p, {{22, 30}, {78, 30}, {72, 94}, {28, 94}}, body);
        for (qreal x : {38.0, 50.0, 62.0})
            line(p, {x, 40}, {x, 84}, 4, body.darker(140));
        square(p, {14, 18, 72, 10}, lid, 3);
        square(p, {40, 10, 20, 10}, lid, 3);
    });
}

void magnifier(QPainter& p, const QRectF& box, const QColor& colour)
{
    inBox(p, box, [&] {
        ring(p, {42, 42}, 24, 10, colour);
        // The handle starts about 25.5 from the lens centre, within the ring's stroke of 19 to 29,
        // so the two join without a gap.
        line(p, {60, 60}, {84, 84}, 14, colour);
    });
}

void fourWayArrow(QPainter& p, const QRectF& box, const QColor& colour)
{
    inBox(p, box, [&] {
        arrow(p, {50, 50}, {50, 6}, 10, colour);
        arrow(p, {50, 50}, {50, 94}, 10, colour);
        arrow(p, {50, 50}, {6, 50}, 10, colour);
        arrow(p, {50, 50}, {94, 50}, 10, colour);
    });
}

void powerSign(QPainter& p, const QRectF& box, const QColor& colour)
{
    inBox(p, box, [&] {
        p.setPen(QPen(colour, 10, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // From 125 degrees over 290 the arc ends at 55, leaving the gap at the top where the bar
        // stands.
        p.drawArc(QRectF(20, 22, 60, 60), 125 * 16, 290 * 16);
        line(p, {50, 14}, {50, 48}, 10, colour);
    });
}

void clockFace(QPainter& p, const QRectF& box, const QColor& face)
{
    inBox(p, box, [&] {
        disc(p, {50, 50}, 46, Colors::darkGrey);
        disc(p, {50, 50}, 40, face);
        for (int hour = 0; hour < 12; ++hour) {
            // Hours are 30 degrees apart. With its round caps a mark spans 30.5 to 38.5 from the
            // centre and stays inside the face, which ends at 40.
            const qreal angle = hour * M_PI / 6;
            line(p, {50 + 32 * qCos(angle), 50 + 32 * qSin(angle)}, {50 + 37 * qCos(angle), 50 + 37 * qSin(angle)},
                3, Colors::darkGrey);
        }
        line(p, {50, 50}, {50, 22}, 5, Colors::darkGrey);
        line(p, {50, 50}, {70, 58}, 5, Colors::darkGrey);
    });
}

void battery(QPainter& p, const QRectF& box, qreal charge)
{
    inBox(p, box, [&] {
        square(p, {38, 8, 24, 8}, Colors::white, 2);
        p.setPen(QPen(Colors::white, 6));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(24, 16, 52, 78), 6, 6);
        const qreal full = 66;
        // The fill grows upwards from a fixed bottom at 87: a charge of 0.5 is 33 high and starts
        // at 54. charge must lie between 0 and 1 to stay inside the case.
        square(p, {31, 87 - full * charge, 38, full * charge}, Colors::white, 2);
    });
}

void person(QPainter& p, const QRectF& box, const QColor& colour)
{
    inBox(p, box, [&] {
        disc(p, {50, 18}, 12, colour);
        line(p, {50, 34}, {50, 64}, 14, colour);
        line(p, {50, 40}, {30, 58}, 9, colour);
        line(p, {50, 40}, {70, 58}, 9, colour);
        line(p, {50, 62}, {36, 92}, 10, colour);
        line(p, {50, 62}, {64, 92}, 10, colour);
    });
}

void eye(QPainter& p, const QRectF& box)
{
    inBox(p, box, [&] {
        QPainterPath lids;
        lids.moveTo(6, 50);
        // A quadratic curve passes halfway to its control point, so the lids peak at y 28 and 72
        // and leave room for the iris from 32 to 68.
        lids.quadTo(50, 6, 94, 50);
        lids.quadTo(50, 94, 6, 50);
        p.setPen(QPen(Colors::darkGrey, 4));
        p.setBrush(Colors::white);
        p.drawPath(lids);
        disc(p, {50, 50}, 18, Colors::blue);
        disc(p, {50, 50}, 8, Colors::black);
    });
}

void signalTower(QPainter& p, const QRectF& box)
{
    inBox(p, box, [&] {
        square(p, {44, 80, 12, 16}, Colors::grey, 2);
        const QColor lamps[] = {Colors::red, Colors::yellow, Colors::green};
        // The lamps are 22 high and 24 apart; the last ends at 78, just above the foot at 80.
        for (int i = 0; i < 3; ++i)
            square(p, {32, 8.0 + i * 24, 36, 22}, lamps[i], 5);
    });
}

// Draws the disc as an alpha mask, blurs the mask with a Gaussian and gives the result the colour.
// deviation must be above 0, and discDiameter plus twice reach should fit into pixels, or the soft
// edge is cut off.
QImage blurredDisc(int pixels, qreal discDiameter, qreal deviation, int reach, const QColor& colour)
{
    QImage shape(pixels, pixels, QImage::Format_Alpha8);
    // A new QImage has undefined content, so the mask is cleared first.
    shape.fill(0);
    {
        // The block ends the painter before the mask is read.
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        disc(painter, QPointF(pixels / 2.0, pixels / 2.0), discDiameter / 2, Qt::black);
    }

    QVector<qreal> kernel(2 * reach + 1);
    qreal sum = 0;
    // For deviation 1 and reach 2 the weights 0.135, 0.607, 1, 0.607 and 0.135 add up to 2.484,
    // and the middle one becomes 0.403. Dividing by the sum keeps full alpha deep inside the disc
    // even though reach cuts the curve off.
    for (int i = -reach; i <= reach; ++i)
        sum += kernel[i + reach] = qExp(-(i * i) / (2 * deviation * deviation));
    for (qreal& weight : kernel)
        weight /= sum;

    // Separable: along the rows, then along the columns; pixels past the edge are empty.
    QVector<qreal> rows(pixels * pixels, 0);
    // With a reach of 10, two passes take 42 samples per pixel where a square kernel would take
    // 441.
    for (int y = 0; y < pixels; ++y)
        for (int x = 0; x < pixels; ++x)
            for (int i = -reach; i <= reach; ++i)
                if (x + i >= 0 && x + i < pixels)
                    rows[y * pixels + x] += kernel[i + reach] * shape.constScanLine(y)[x + i] / 255.0;

    QImage shadow(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < pixels; ++y)
        for (int x = 0; x < pixels; ++x) {
            qreal alpha = 0;
            for (int i = -reach; i <= reach; ++i)
                if (y + i >= 0 && y + i < pixels)
                    alpha += kernel[i + reach] * rows[(y + i) * pixels + x];
            QColor pixel = colour;
            // Rounding can push the sum slightly past 1, so it is bounded before it scales the
            // colour's own alpha. setPixelColor does the premultiplying.
            pixel.setAlphaF(qBound<qreal>(0, alpha, 1) * colour.alphaF());
            shadow.setPixelColor(x, y, pixel);
        }
    return shadow;
}

} // namespace IconArt
