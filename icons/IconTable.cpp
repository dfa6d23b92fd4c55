/*
 * Builds the fixed list of user interface images, where an entry joins a resource path, a pixel
 * size, a frame count and a storage format to a lambda that paints one frame. The lambdas work in
 * units where the shorter side of a frame is 100 long, so coordinates do not depend on pixel size,
 * and long frames run past 100 on one axis. Small local helpers hold the compositions that several
 * entries share, and the basic shapes come from IconArt. Later drawing covers earlier drawing, so
 * the order of calls within a lambda is part of the picture.
 */
#include "IconTable.h"

#include "IconArt.h"

#include <QPainterPath>
#include <QtMath>

using namespace IconArt;
using C = QColor;

namespace {

// Covers a square frame completely, but only the first 100 units of a longer one; entries with
// wide or tall frames take their extent from `units` or from literal coordinates instead.
const QRectF whole(0, 0, 100, 100);

// Moves all four sides inwards, so width and height shrink by twice the margin: inset(whole, 8) is
// (8, 8, 84, 84). The three goalpose frames pass margins 4, 2 and 0, which makes the ring grow
// from frame to frame.
QRectF inset(const QRectF& box, qreal margin)
{
    return box.adjusted(margin, margin, -margin, -margin);
}

// The blue tile with orange nodes and a green path that several editor icons share.
void pathTile(QPainter& p)
{
    square(p, {6, 6, 88, 88}, Colors::blue, 10);
    // These three points are repeated in the loop below; change both together or the nodes leave
    // the path. The nodes come second so that they cover the bends and ends of the line.
    polyline(p, {{22, 74}, {44, 34}, {78, 30}}, 7, Colors::green);
    for (QPointF node : {QPointF(22, 74), QPointF(44, 34), QPointF(78, 30)})
        disc(p, node, 8, Colors::orange);
}

// Radius 48 around the middle of a square frame leaves 2 units free on each side, so the round
// edge is not cut by the frame.
void disc50(QPainter& p, const QColor& fill)
{
    disc(p, {50, 50}, 48, fill);
}

// `mark` is a plain function pointer, so any IconArt piece that takes painter, box and colour
// fits, such as check or cross.
void blackSquareWith(QPainter& p, const QColor& discColour, void (*mark)(QPainter&, const QRectF&, const QColor&),
    const QColor& markColour)
{
    square(p, whole, Colors::black);
    disc(p, {50, 50}, 44, discColour);
    // The box runs from 22 to 78 and is centred on the disc. Its corners lie 28 * 1.414 = 39.6
    // units from the centre, inside the radius of 44, so a mark that keeps to its box stays on the
    // disc.
    mark(p, {22, 22, 56, 56}, markColour);
}

// A bar of `units` with a disc of radius 40 centred at `centre`.
void barDisc(QPainter& p, QPointF centre, const QColor& fill)
{
    disc(p, centre, 40, fill);
}

// Paints one step of a blast that grows and fades with `frame`. Frames 0 to 3 give radii 18, 27,
// 36 and 45 and opacities 255, 200, 145 and 90. A longer strip needs other steps: at frame 4 the
// radius is 54, wider than the half frame of 50, and at frame 5 the opacity would be negative.
void fireball(QPainter& p, int frame)
{
    const qreal grow = 18 + frame * 9;
    const int alpha = 255 - frame * 55;
    // The gradient ends at the same radius as the puffs and is fully transparent there, so the
    // outline fades out instead of showing a hard edge.
    QRadialGradient heat(QPointF(50, 50), grow);
    heat.setColorAt(0, C(255, 250, 200, alpha));
    heat.setColorAt(0.45, C(255, 180, 40, alpha));
    heat.setColorAt(0.8, C(220, 60, 20, alpha * 3 / 4));
    heat.setColorAt(1, C(120, 30, 10, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(heat);
    QPainterPath puffs;
    for (int i = 0; i < 7; ++i) {
        // Seven puffs are spread evenly around the circle. Adding the frame number, in radians,
        // turns the whole group so that successive frames do not look like one shape being
        // enlarged.
        const qreal angle = i * 2 * M_PI / 7 + frame;
        // Offset 0.45 plus radius 0.55 makes a puff reach exactly `grow` from the middle, where
        // the gradient ends.
        puffs.addEllipse(QPointF(50 + grow * 0.45 * qCos(angle), 50 + grow * 0.45 * qSin(angle)), grow * 0.55,
            grow * 0.55);
    }
    // Fills the centre, which the surrounding puffs need not cover by themselves.
    puffs.addEllipse(QPointF(50, 50), grow * 0.7, grow * 0.7);
    // The ellipses overlap, and under the default odd-even rule overlaps could become holes. The
    // rule has to be set before simplified(), which merges the ellipses into one outline according
    // to it.
    puffs.setFillRule(Qt::WindingFill);
    p.drawPath(puffs.simplified());
}

// The two dot paths with a waste bin in front that the remove icons share.
void binOverPath(QPainter& p, const QVector<QColor>& dots)
{
    // The path has five points; callers pass either five colours, one for each point, or a single
    // colour. The bin is painted afterwards because it stands in front of the path.
    pathOfDots(p, {{8, 30}, {30, 20}, {52, 30}, {74, 20}, {94, 30}}, dots, 7);
    bin(p, {26, 30, 48, 66}, Colors::grey, Colors::blueGrey);
}

// Builds the hand from overlapping rounded bars in one opaque colour, so the overlaps do not show
// and the parts read as a single shape.
void hand(QPainter& p)
{
    square(p, {30, 42, 42, 44}, Colors::cyan, 14);
    // Upper ends of the four fingers from left to right; a smaller value is a higher fingertip.
    // With a length of 44 their lower ends lie between 52 and 62, well below the palm's top edge
    // at 42, so no gap opens.
    const qreal fingerTops[] = {14, 8, 10, 18};
    // Fingers are 9 wide at a step of 10.5, which leaves gaps of 1.5; the last ends at 31 + 31.5 +
    // 9 = 71.5, just within the palm's right edge at 72. A corner radius of 4.5 is half the width
    // and rounds the tips fully.
    for (int i = 0; i < 4; ++i)
        square(p, {31.0 + i * 10.5, fingerTops[i], 9, 44}, Colors::cyan, 4.5);
    p.save();
    // The thumb turns around a point just inside the palm's left edge. Its bar runs from -26 to 4
    // along the turned axis, so the tip ends up near (12, 45), up and to the left, while the root
    // stays in the palm.
    p.translate(32, 62);
    p.rotate(40);
    square(p, {-26, -5, 30, 10}, Colors::cyan, 5);
    p.restore();
}

} // namespace

// Returns the same table on every call. It is built on the first call and lives until the program
// ends, so callers may keep references to its entries.
const std::vector<IconSpec>& iconTable()
{
    // Colours and the shared rectangle are read inside the lambdas, when an icon is painted, and
    // not while the table is built. A path also determines the PNG file name, so it must be
    // unique, even after slashes become underscores.
    static const std::vector<IconSpec> table = {
        {"acceptbutton", 400, 400, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) { blackSquareWith(p, Colors::green, check, Colors::white); }},
        {"cancelbutton", 400, 400, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) { blackSquareWith(p, Colors::red, cross, Colors::black); }},
        {"help", 150, 150, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                disc50(p, Colors::blue);
                text(p, whole, "?", Colors::white, 70);
            }},
        {"mapmanagement", 150, 150, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                // The sheets step 9 units left and 9 down, from back to front; the last one
                // painted lies on top.
                mapSheet(p, {22, 4, 74, 74}, Colors::lightGrey);
                mapSheet(p, {13, 13, 74, 74}, Colors::lightGrey.darker(110));
                mapSheet(p, {4, 22, 74, 74}, Colors::lightBlue);
            }},
        {"editnavmap", 150, 150, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                mapSheet(p, {4, 4, 80, 80}, Colors::lightBlue);
                pencil(p, {36, 36, 62, 62});
            }},
        {"editpathandpose", 150, 150, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                pathTile(p);
                // The ring's box, 52 to 90, lies in the lower right of the tile, over the path and
                // away from its nodes.
                goalPoseRing(p, {52, 52, 38, 38}, 16);
            }},
        {"settingsbutton", 150, 150, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                square(p, whole, Colors::black);
                gear(p, inset(whole, 8), Colors::white);
            }},
        {"korvellalistbutton", 150, 150, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                // Robot and bars are both centred on the height 50 and sit side by side, with the
                // robot's box ending at 52 and the bars starting at 54.
                robot(p, {2, 25, 50, 50});
                bars(p, {54, 14, 42, 72});
            }},
        {"joblistbutton", 150, 150, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                hammer(p, {0, 22, 56, 56});
                bars(p, {54, 14, 42, 72});
            }},
        {"connecting", 900, 150, 6, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int frame) { broadcast(p, whole, frame + 1, 7, Colors::grey); }},
        {"connected", 150, 150, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) { broadcast(p, whole, 2, 14, Colors::green); }},
        {"pointer", 150, 150, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                const QVector<QPointF> shape = {
                    {30, 12}, {30, 80}, {46, 66}, {58, 92}, {70, 86}, {58, 60}, {80, 60}};
                // Drawn directly because the polygon helper takes a fill but no outline; the dark
                // outline keeps the white pointer visible on a light background.
                p.setPen(QPen(Colors::darkGrey, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.setBrush(Colors::white);
                p.drawPolygon(shape.constData(), shape.size());
            }},
        {"addpath", 150, 150, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                pathTile(p);
                plus(p, {52, 52, 40, 40}, Colors::white);
            }},
        {"addgoalpose", 150, 150, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                goalPoseRing(p, whole);
                plus(p, {30, 30, 40, 40}, Colors::white);
            }},
        {"addstation", 150, 150, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                stationBlock(p, whole, Colors::blueGrey);
                plus(p, {30, 30, 40, 40}, Colors::white);
            }},
        {"createnavarea", 150, 150, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                square(p, {6, 6, 88, 88}, Colors::blue, 10);
                p.setPen(QPen(Colors::orange, 6));
                // The same orange as the outline, but with an opacity of 70 out of 255, so the
                // blue tile shows through the area.
                p.setBrush(QColor(242, 140, 40, 70));
                p.drawRect(QRectF(26, 26, 48, 48));
                // The green lines run from near the tile's edge to three corners of the rectangle:
                // lower left, upper right and lower right.
                line(p, {12, 84}, {26, 74}, 6, Colors::green);
                line(p, {74, 26}, {88, 14}, 6, Colors::green);
                line(p, {74, 74}, {88, 86}, 6, Colors::green);
            }},
        {"closeverticaltoolbar", 300, 100, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF units, int) {
                // The frame is 300 x 100 units, so half the width is 150. The cross box starts at
                // 150 - 24 and 42 - 24, which puts its middle on the disc's centre.
                barDisc(p, {units.width() / 2, 42}, Colors::red);
                cross(p, {units.width() / 2 - 24, 18, 48, 48}, Colors::white);
            }},
        {"findrobotfromtoolbar", 300, 100, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF units, int) {
                // Measured from the right edge: the centre is at 300 - 46 = 254, so with radius 40
                // the disc ends 6 units before the edge. The magnifier box, 228 to 280, has the
                // same centre.
                barDisc(p, {units.width() - 46, 42}, Colors::grey);
                magnifier(p, {units.width() - 72, 16, 52, 52}, Colors::black);
            }},
        {"removepathnode", 150, 150, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                binOverPath(p, {Colors::green, Colors::green, Colors::red, Colors::green, Colors::green});
            }},
        {"removepath", 150, 150, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) { binOverPath(p, {Colors::red}); }},
        {"insertpathnode", 150, 150, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                // The middle points are 40 units apart, while the outer steps are 22, which leaves
                // room for the new node above the gap.
                pathOfDots(p, {{8, 60}, {30, 60}, {70, 60}, {92, 60}}, {Colors::green}, 8);
                disc(p, {50, 36}, 14, Colors::green);
                plus(p, {40, 26, 20, 20}, Colors::white);
                // Starts at the lower edge of the new node, 36 + 14 = 50, and stops just above the
                // path at 60.
                arrow(p, {50, 50}, {50, 58}, 3, Colors::white);
            }},
        {"reversepath", 150, 150, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                // Two equal rows, 18 units above and below the middle. The arrows stop 7 units
                // short of the dots, whose inner edges are at 17 and 83.
                for (qreal y : {32.0, 68.0}) {
                    arrow(p, {24, y}, {76, y}, 6, Colors::white, true);
                    disc(p, {10, y}, 7, Colors::green);
                    disc(p, {90, y}, 7, Colors::green);
                }
            }},
        {"joinpathnodes", 150, 150, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                pathOfDots(p, {{8, 22}, {50, 22}}, {Colors::green}, 7);
                pathOfDots(p, {{30, 80}, {92, 80}}, {Colors::green}, 7);
                // Leads from below the end of the upper path to just above the middle of the lower
                // one, which spans 30 to 92.
                arrow(p, {50, 30}, {62, 72}, 5, Colors::white);
            }},
        {"splitpath", 150, 150, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                pathOfDots(p, {{8, 22}, {50, 22}, {92, 22}}, {Colors::white, Colors::green, Colors::white}, 7);
                arrow(p, {50, 32}, {50, 62}, 5, Colors::white);
                // The two halves after the split: the line spans 8 to 92 like the path above, with
                // a gap of 16 centred under the arrow.
                line(p, {8, 80}, {42, 80}, 5, Colors::white);
                line(p, {58, 80}, {92, 80}, 5, Colors::white);
            }},
        {"oneway", 20, 200, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                // At 20 x 200 pixels one unit is 0.2 pixels, so the frame is 100 x 1000 units. The
                // triangles are centred at 250 and 750, so the spacing of 500 continues evenly
                // when the image is repeated along its length.
                polygon(p, {{10, 140}, {90, 250}, {10, 360}}, Colors::blue);
                polygon(p, {{10, 640}, {90, 750}, {10, 860}}, Colors::blue);
            }},
        {"onewayexpress", 20, 200, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                polygon(p, {{10, 140}, {90, 250}, {10, 360}}, Colors::orange);
                polygon(p, {{10, 640}, {90, 750}, {10, 860}}, Colors::orange);
            }},
        {"twoway", 20, 198, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                // The height is 198 pixels here, which is 990 units. The second triangle has its
                // point on the left, opposite to the first, to show both directions.
                polygon(p, {{10, 140}, {90, 250}, {10, 360}}, Colors::blue);
                polygon(p, {{90, 630}, {10, 740}, {90, 850}}, Colors::blue);
            }},
        {"adjustwidth", 150, 150, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                disc50(p, Colors::orange);
                arrow(p, {50, 16}, {50, 84}, 9, Colors::white, true);
            }},
        {"goalpose", 600, 201, 3, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int frame) { goalPoseRing(p, inset(whole, 4 - frame * 2), 12 + frame * 2); }},
        {"parking", 96, 160, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                // The frame is 100 x 166.7 units, so the tip at 160 is still inside. The outline
                // starts at the tip, rises along the left side, goes over the round head and comes
                // back down the right side.
                QPainterPath pin;
                pin.moveTo(50, 160);
                pin.cubicTo(20, 110, 4, 90, 4, 52);
                // Centre (50, 52), radius 46. Angles start at 180, the leftmost point, where the
                // first curve ended; the negative sweep runs clockwise on screen, over the top, to
                // (96, 52).
                pin.arcTo(QRectF(4, 6, 92, 92), 180, -180);
                pin.cubicTo(96, 90, 80, 110, 50, 160);
                p.setPen(Qt::NoPen);
                p.setBrush(Colors::blue);
                p.drawPath(pin);
                disc(p, {50, 52}, 32, Colors::white);
                text(p, {18, 20, 64, 64}, "P", Colors::blue, 48);
            }},
        {"charging", 576, 160, 6, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int frame) {
                square(p, {4, 4, 92, 158}, Colors::green, 14);
                // The charge goes from 1/6 in the first frame to full in the last. The divisor
                // must equal the entry's frame count, and 6.0 avoids an integer division that
                // would give 0 until the last frame.
                battery(p, {14, 30, 72, 110}, (frame + 1) / 6.0);
            }},
        {"poseselector", 441, 441, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) { ring(p, {50, 50}, 45, 6, Colors::lightGreen); }},
        {"movegoalpose", 150, 150, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                goalPoseRing(p, whole);
                fourWayArrow(p, {26, 26, 48, 48}, Colors::white);
            }},
        {"removeitem", 150, 150, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) { bin(p, inset(whole, 4), QColor("#b8bec4"), Colors::blue); }},
        {"dockingPoseSelectionButton", 150, 152, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                // Painted first so that the ring and the block lie over the line where they
                // overlap it.
                line(p, {30, 30}, {70, 70}, 6, Colors::green);
                goalPoseRing(p, {2, 2, 52, 52}, 16);
                stationBlock(p, {46, 46, 52, 52}, Colors::blue);
            }},
        {"station_1belt", 500, 250, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                // Twice as wide as high, so the frame is 200 x 100 units. The two bands lie
                // symmetrically, 22 units from the top and from the bottom.
                square(p, {4, 4, 192, 92}, Colors::lightGrey, 4);
                square(p, {10, 22, 180, 10}, Colors::green, 2);
                square(p, {10, 68, 180, 10}, Colors::green, 2);
            }},
        {"station_bxs", 500, 250, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                square(p, {4, 4, 192, 92}, Colors::lightGrey, 4);
                square(p, {60, 40, 80, 20}, Colors::blue, 3);
            }},
        {"handicon", 225, 225, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                p.setPen(QPen(Colors::black, 3));
                p.setBrush(Colors::white);
                // Half of the 3-unit pen falls outside the rectangle; the inset of 2 keeps the
                // whole outline within the frame.
                p.drawRoundedRect(inset(whole, 2), 16, 16);
                hand(p);
            }},
        {"explosion", 288, 72, 4, IconPixels::Alpha, [](QPainter& p, QSizeF, int frame) { fireball(p, frame); }},
        {"pencil", 150, 150, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) { pencil(p, inset(whole, 14)); }},
        {"rubber", 150, 150, 1, IconPixels::Opaque,
            [](QPainter& p, QSizeF, int) {
                // Stored without an alpha channel, so the background is painted over the whole
                // frame instead of being left transparent.
                square(p, whole, Colors::black);
                // Moves the origin to the middle so that the bar turns around its own centre. No
                // save and restore is needed, since paint() restores the painter after each frame.
                p.translate(50, 50);
                p.rotate(-30);
                square(p, {-34, -16, 68, 32}, Colors::white, 5);
                square(p, {-34, -16, 22, 32}, Colors::lightBlue, 5);
            }},
        {"copywalls", 150, 150, 1, IconPixels::Opaque,
            [](QPainter& p, QSizeF, int) {
                square(p, whole, Colors::black);
                mapSheet(p, {4, 4, 50, 50}, Colors::grey);
                mapSheet(p, {46, 46, 50, 50}, Colors::blue);
                arrow(p, {40, 62}, {40, 86}, 5, Colors::orange);
                polyline(p, {{58, 30}, {68, 30}, {68, 40}}, 5, Colors::orange);
            }},
        {"navmapfilter", 150, 150, 1, IconPixels::Palette,
            [](QPainter& p, QSizeF, int) {
                // The palette format keeps no alpha either, hence the full black background.
                square(p, whole, Colors::black);
                mapSheet(p, {20, 40, 56, 56}, Colors::lightBlue);
                polygon(p, {{14, 6}, {86, 6}, {58, 36}, {58, 56}, {42, 64}, {42, 36}}, Colors::white);
            }},
        {"korvella_plus", 150, 150, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                robot(p, {0, 0, 78, 78});
                // The badge box starts at 54 while the robot's ends at 78, so the badge must come
                // second to lie on the robot's corner.
                badge(p, {54, 54, 44, 44}, Colors::white, true, Colors::orange);
            }},
        {"korvella_minus", 150, 150, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                robot(p, {0, 0, 78, 78});
                badge(p, {54, 54, 44, 44}, Colors::white, false, Colors::orange);
            }},
        {"job_plus", 150, 150, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                disc50(p, Colors::lightGrey);
                hammer(p, {10, 10, 64, 64});
                plus(p, {56, 56, 34, 34}, Colors::orange);
            }},
        {"job_minus", 150, 150, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                disc50(p, Colors::lightGrey);
                hammer(p, {10, 10, 64, 64});
                minus(p, {56, 56, 34, 34}, Colors::orange);
            }},
        {"poweroff", 50, 50, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                disc50(p, Colors::red);
                powerSign(p, inset(whole, 14), Colors::white);
            }},
        {"find", 50, 50, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                disc50(p, Colors::grey);
                magnifier(p, inset(whole, 16), Colors::black);
            }},
        {"reject", 200, 200, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                disc50(p, Colors::red);
                // A factor of 250 divides the brightness by 2.5, giving a dark red that still
                // stands out on the red disc.
                cross(p, inset(whole, 18), Colors::red.darker(250));
            }},
        {"icons/download.png", 80, 80, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                ring(p, {50, 50}, 44, 8, Colors::blue);
                polyline(p, {{28, 58}, {28, 72}, {72, 72}, {72, 58}}, 7, Colors::blue);
                arrow(p, {50, 18}, {50, 64}, 7, Colors::blue);
            }},
        {"korvellatop", 460, 460, 1, IconPixels::Alpha, [](QPainter& p, QSizeF, int) { robot(p, whole); }},
        // The shadow under a robot's 45-pixel body: radius 8 in the toolkit's terms is a deviation of 2.7 pixels.
        {"robotshadow", 65, 65, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) { p.drawImage(whole, blurredDisc(65, 45, 2.7, 8, Colors::black)); }},
        {"warning", 105, 105, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                // Round joins soften the corners. The 4-unit pen adds 2 units outside the
                // triangle, so its base reaches 94.
                p.setPen(QPen(Colors::yellow.darker(130), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.setBrush(Colors::yellow);
                const QPointF corners[] = {{50, 6}, {96, 92}, {4, 92}};
                p.drawPolygon(corners, 3);
                line(p, {50, 34}, {50, 62}, 10, Colors::black);
                disc(p, {50, 78}, 6, Colors::black);
            }},
        {"watch_neutral", 148, 148, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) { clockFace(p, whole, Colors::white); }},
        {"watch_intime", 148, 148, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) { clockFace(p, whole, Colors::green); }},
        {"watch_delayed", 148, 148, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) { clockFace(p, whole, Colors::red); }},
        {"poserot", 641, 641, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                ring(p, {50, 50}, 48, 1.5, Colors::green);
                ring(p, {50, 50}, 38, 1.5, Colors::green);
                // Four arrows turning counter-clockwise along the band between the rings.
                for (int quarter = 0; quarter < 4; ++quarter) {
                    // Angles are in degrees, counter-clockwise from the right. The first arrow's
                    // shaft covers 20 to 65 and its head ends at 73; the next starts at 110, which
                    // leaves 37 degrees between them.
                    const qreal from = quarter * 90 + 20;
                    const qreal to = from + 45;
                    // A flat cap ends the shaft exactly at the head's base. Pen and brush are set
                    // in every pass because the head is drawn in between by another helper.
                    p.setPen(QPen(Colors::green, 3.5, Qt::SolidLine, Qt::FlatCap));
                    p.setBrush(Qt::NoBrush);
                    // The rectangle gives radius 43, midway between the rings at 38 and 48.
                    // drawArc counts in sixteenths of a degree, so the first arc starts at 320 and
                    // spans 720.
                    p.drawArc(QRectF(7, 7, 86, 86), qRound(from * 16), qRound((to - from) * 16));
                    const qreal tip = qDegreesToRadians(to + 8);
                    const qreal base = qDegreesToRadians(to);
                    // The sine is subtracted because y grows downwards while the angles run
                    // counter-clockwise. The base reaches 4.5 units to either side of radius 43,
                    // almost filling the band.
                    polygon(p, {{50 + 43 * qCos(tip), 50 - 43 * qSin(tip)},
                                   {50 + 47.5 * qCos(base), 50 - 47.5 * qSin(base)},
                                   {50 + 38.5 * qCos(base), 50 - 38.5 * qSin(base)}},
                        Colors::green);
                }
                // Sits at angle 0 on the arrows' circle, in the gap between the last head, which
                // ends at 343 degrees, and the first shaft at 20.
                disc(p, {93, 50}, 3.5, Colors::red);
            }},
        {"posetrans", 171, 171, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) { fourWayArrow(p, whole, Colors::green); }},
        {"centerviewonrobot", 150, 150, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                robot(p, {25, 25, 50, 50});
                // The four arrows point inwards from the corners and stop 3 units before the
                // robot's box, which spans 25 to 75.
                arrow(p, {4, 4}, {22, 22}, 5, Colors::white);
                arrow(p, {96, 4}, {78, 22}, 5, Colors::white);
                arrow(p, {4, 96}, {22, 78}, 5, Colors::white);
                arrow(p, {96, 96}, {78, 78}, 5, Colors::white);
                eye(p, {60, 2, 38, 24});
            }},
        {"showlaserscan", 150, 150, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                // Seven rays, 15 degrees apart, fan out from -45 to 45 degrees. With length 70 the
                // outermost end at about (75.5, 99.5), right at the frame's edge, so a longer or
                // wider fan would be clipped.
                for (int ray = -3; ray <= 3; ++ray) {
                    const qreal angle = qDegreesToRadians(ray * 15.0);
                    line(p, {26, 50}, {26 + 70 * qCos(angle), 50 + 70 * qSin(angle)}, 4, Colors::orange);
                }
                // Painted after the rays so that it hides their common starting point at x = 26.
                square(p, {6, 38, 24, 24}, Colors::white, 3);
            }},
        {"showcamera", 150, 150, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                square(p, {8, 30, 58, 42}, Colors::white, 8);
                // The lens overlaps the body by 4 units and the discs overlap it by 2; all are
                // white, so they merge into one outline.
                polygon(p, {{62, 50}, {92, 30}, {92, 72}}, Colors::white);
                disc(p, {24, 22}, 10, Colors::white);
                disc(p, {48, 22}, 10, Colors::white);
            }},
        {"showlamp", 150, 150, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                robot(p, {0, 22, 60, 60});
                signalTower(p, {56, 4, 44, 92});
            }},
        {"showcostmap", 150, 150, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                square(p, {4, 4, 92, 92}, Colors::white, 4);
                square(p, {10, 10, 30, 24}, Colors::lightBlue, 6);
                square(p, {62, 58, 30, 34}, Colors::blue, 6);
                square(p, {60, 10, 30, 14}, Colors::lightBlue, 6);
                // Last, because the robot's box overlaps the patches behind it.
                robot(p, {24, 26, 48, 48});
            }},
        {"shownavigationplan", 150, 150, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                robot(p, {0, 46, 52, 52});
                // Five dots climb from (54, 62) to (90, 14). The values are written as 54.0 and
                // 62.0 because a computed int may not be narrowed to qreal inside braces.
                for (int i = 0; i < 5; ++i)
                    disc(p, {54.0 + i * 9, 62.0 - i * 12}, 5, Colors::green);
            }},
        {"setinitialpose", 150, 150, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                ring(p, {50, 50}, 44, 7, Colors::green);
                robot(p, {22, 22, 56, 56});
            }},
        {"driverobot", 150, 150, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                square(p, {14, 74, 72, 18}, Colors::white, 6);
                line(p, {50, 76}, {50, 32}, 10, Colors::white);
                disc(p, {50, 24}, 16, Colors::white);
                disc(p, {74, 70}, 6, Colors::red);
            }},
        {"gotopose", 150, 150, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                robot(p, {0, 0, 46, 46});
                arrow(p, {36, 36}, {60, 60}, 6, Colors::blue);
                goalPoseRing(p, {56, 56, 42, 42}, 16);
            }},
        {"followperson", 150, 150, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                robot(p, {0, 52, 46, 46});
                QPainterPath curve;
                curve.moveTo(40, 70);
                // The control points make the curve leave the robot horizontally and reach the
                // person's side horizontally, which gives an S shape.
                curve.cubicTo(70, 70, 40, 30, 70, 30);
                p.setPen(QPen(Colors::green, 5, Qt::SolidLine, Qt::RoundCap));
                // Without this drawPath would also fill the bend with whatever brush was last set.
                p.setBrush(Qt::NoBrush);
                p.drawPath(curve);
                person(p, {62, 2, 36, 56}, Colors::white);
            }},
        {"removefrompathnetwork", 150, 150, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                pathOfDots(p, {{6, 82}, {28, 82}, {50, 82}, {72, 82}, {94, 82}},
                    {Colors::green, Colors::red, Colors::green, Colors::red, Colors::green}, 6);
                // Points up from the path to the robot, whose box ends at 56.
                arrow(p, {50, 66}, {50, 56}, 5, Colors::white);
                robot(p, {22, 0, 56, 56});
            }},
        {"defaultmap", 1000, 1000, 1, IconPixels::Alpha,
            [](QPainter& p, QSizeF, int) {
                square(p, whole, QColor("#e4e8ec"));
                p.setPen(QPen(QColor("#c2cad2"), 0.3));
                // Grid lines every 5 units, which is 50 pixels here; the loop leaves out 0 and
                // 100, where the lines would lie on the image's border.
                for (int i = 5; i < 100; i += 5) {
                    p.drawLine(QPointF(i, 0), QPointF(i, 100));
                    p.drawLine(QPointF(0, i), QPointF(100, i));
                }
                text(p, {10, 40, 80, 20}, QStringLiteral("No map received"), QColor("#8a96a2"), 6);
            }},
        {"noCameraImageAvailabe", 320, 240, 1, IconPixels::Palette,
            [](QPainter& p, QSizeF units, int) {
                // The frame is 133.3 x 100 units, so the shared square would leave a strip at the
                // right unpainted, and this format has no transparency to hide it.
                square(p, {0, 0, units.width(), units.height()}, Colors::lightBlue);
                text(p, {8, 20, units.width() - 16, 60}, QStringLiteral("No camera image available"),
                    Colors::darkBlue, 14);
            }},
    };
    return table;
}
