// The path network's lines as the renderer of the virtual display draws them: a bar at half opacity with round
// ends beyond its nodes, as thick as the corridor while corridors show, in the selected colour on the selected path,
// its direction strip whose arrows fill the strip's height, and its corridor handle on the middle of the bar's upper
// edge.
#include "Path.h"
#include "PathLineHandles.h"
#include "PathLineItem.h"
#include "PathLineLayer.h"
#include "PathNode.h"

#include <QQuickWindow>
#include <QtTest>

#include <algorithm>

class tst_pathlinepicture : public QObject
{
    Q_OBJECT

private slots:
    void barIsDrawnBetweenItsNodes_data();
    void barIsDrawnBetweenItsNodes();
    void handleIsDrawnOnTheUpperEdgeOfATurnedBar();
    void stripShowsTheDirectionArrows_data();
    void stripShowsTheDirectionArrows();
};

namespace {

bool near(const QColor& seen, const QColor& expected)
{
    return qAbs(seen.red() - expected.red()) < 12 && qAbs(seen.green() - expected.green()) < 12
        && qAbs(seen.blue() - expected.blue()) < 12;
}

// Whether a pixel is of a blue or orange arrow at half opacity, over the light blue bar (214, 236, 243), rather than
// of the bar or the white around it.
bool ofArrow(const QColor& seen)
{
    return qAbs(seen.blue() - seen.red()) > 60;
}

// A white window with a line layer at `layerAt`, showing corridors or not.
struct LineWindow
{
    QQuickWindow window;
    PathLineLayer* layer = new PathLineLayer(window.contentItem());

    LineWindow(const QSize& size, const QPointF& layerAt, bool corridor)
    {
        window.setColor(Qt::white);
        window.resize(size);
        layer->setPosition(layerAt);
        layer->setCorridorShown(corridor);
    }

    // What the window shows, or a null picture if it does not come up.
    QImage picture()
    {
        window.show();
        return QTest::qWaitForWindowExposed(&window) ? window.grabWindow() : QImage();
    }
};

// One arrow of a strip as the picture shows it: its columns, and the arrow's pixels in each.
struct ArrowColumns
{
    int first = 0;
    QVector<int> heights;
};

} // namespace

void tst_pathlinepicture::barIsDrawnBetweenItsNodes_data()
{
    QTest::addColumn<bool>("corridor");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<qreal>("radius");
    QTest::addColumn<QColor>("color");
    // Over white at half opacity: light blue (214, 236, 243), aqua (128, 255, 255).
    QTest::newRow("plain") << false << false << 10.0 << QColor(214, 236, 243);
    QTest::newRow("corridor") << true << false << 50.0 << QColor(214, 236, 243);
    QTest::newRow("selected") << false << true << 10.0 << QColor(128, 255, 255);
}

void tst_pathlinepicture::barIsDrawnBetweenItsNodes()
{
    QFETCH(bool, corridor);
    QFETCH(bool, selected);
    QFETCH(qreal, radius);
    QFETCH(QColor, color);
    Path path(1, nullptr);
    path.addNodes({{0, 0}, {2, 0}});

    LineWindow shown(QSize(400, 200), QPointF(100, 100), corridor);
    shown.layer->setSelectedPath(selected ? &path : nullptr);
    shown.layer->addLine(path.nodeList().at(0), path.nodeList().at(1));
    const QImage picture = shown.picture();
    QVERIFY(!picture.isNull());

    const auto at = [&](qreal x, qreal y) { return picture.pixelColor(QPointF(100 + x, 100 + y).toPoint()); };
    // On the nodes and at the round ends' tips, outside the strip.
    for (const QPointF& inside : {QPointF(0, 0), QPointF(200, 0), QPointF(-radius + 3, 0), QPointF(200 + radius - 3, 0),
                                  QPointF(0, radius - 3), QPointF(200, 3 - radius)})
        QVERIFY2(near(at(inside.x(), inside.y()), color), qPrintable(at(inside.x(), inside.y()).name()));
    // Beyond the ends and their round corners, and beside the bar.
    for (const QPointF& outside : {QPointF(-radius - 3, 0), QPointF(200 + radius + 3, 0),
                                   QPointF(-radius * 0.8, -radius * 0.8), QPointF(200 + radius * 0.8, radius * 0.8),
                                   QPointF(100, radius + 3), QPointF(100, -radius - 3)})
        QCOMPARE(at(outside.x(), outside.y()), QColor(Qt::white));
}

void tst_pathlinepicture::handleIsDrawnOnTheUpperEdgeOfATurnedBar()
{
    Path path(1, nullptr);
    path.addNodes({{0, 0}, {2, 1.2}});

    LineWindow shown(QSize(400, 300), QPointF(100, 220), true);
    auto* handles = new PathLineHandles(shown.window.contentItem());
    handles->setPosition(shown.layer->position());
    handles->setLineLayer(shown.layer);
    shown.layer->addLine(path.nodeList().at(0), path.nodeList().at(1));
    auto* line = shown.layer->findChild<PathLineItem*>();
    QVERIFY(line);
    const QImage picture = shown.picture();
    QVERIFY(!picture.isNull());

    // Points of the bar's own frame, from its handle's centre on the middle of the upper edge.
    const auto at = [&](qreal x, qreal y) {
        return picture.pixelColor(line->mapToScene(QPointF(line->width() / 2 + x, y)).toPoint());
    };
    // The orange disc at half opacity, over white above the edge and over the light blue bar below it, either side
    // of the white arrow.
    const QColor overWhite(249, 198, 148), overBar(228, 188, 141);
    for (qreal along : {-15.0, 15.0}) {
        QVERIFY2(near(at(along, -12), overWhite), qPrintable(at(along, -12).name()));
        QVERIFY2(near(at(along, 6), overBar), qPrintable(at(along, 6).name()));
    }
    // Beside the handle on the edge, and beyond it.
    for (const QPointF& outside : {QPointF(-40, -8), QPointF(40, -8), QPointF(0, -32)})
        QCOMPARE(at(outside.x(), outside.y()), QColor(Qt::white));
    QVERIFY2(near(at(40, 6), QColor(214, 236, 243)), qPrintable(at(40, 6).name()));
}

void tst_pathlinepicture::stripShowsTheDirectionArrows_data()
{
    QTest::addColumn<int>("pathType");
    QTest::addColumn<bool>("corridor");
    QTest::addColumn<bool>("mirrored");
    // Which way the arrows point along the strip, one sign per arrow from the bar's start, repeated.
    QTest::addColumn<QVector<int>>("directions");
    QTest::addColumn<bool>("orange");
    const QVector<int> forward{1}, backward{-1}, both{1, -1};
    for (const bool corridor : {false, true}) {
        const char* height = corridor ? "80" : "20";
        QTest::addRow("one-way, %s", height) << int(Path::PathType_OneWay) << corridor << false << forward << false;
        QTest::addRow("two-way, %s", height) << int(Path::PathType_TwoWay) << corridor << false << both << false;
        QTest::addRow("express, %s", height)
            << int(Path::PathType_OneWayExpress) << corridor << false << forward << true;
        QTest::addRow("one-way mirrored, %s", height)
            << int(Path::PathType_OneWay) << corridor << true << backward << false;
        QTest::addRow("express mirrored, %s", height)
            << int(Path::PathType_OneWayExpress) << corridor << true << backward << true;
    }
    // Two-way strips are never mirrored.
    QTest::newRow("two-way against the ids") << int(Path::PathType_TwoWay) << false << true << both << false;
}

void tst_pathlinepicture::stripShowsTheDirectionArrows()
{
    QFETCH(int, pathType);
    QFETCH(bool, corridor);
    QFETCH(bool, mirrored);
    QFETCH(QVector<int>, directions);
    QFETCH(bool, orange);
    Path path(1, nullptr);
    path.setPathType(Path::PathType(pathType));
    path.addNodes({{0, 0}, {4, 0}});
    if (mirrored) {
        path.nodeList().at(0)->setId(2);
        path.nodeList().at(1)->setId(1);
    }

    LineWindow shown(QSize(500, 200), QPointF(50, 100), corridor);
    shown.layer->addLine(path.nodeList().at(0), path.nodeList().at(1));
    auto* line = shown.layer->findChild<PathLineItem*>();
    QVERIFY(line);
    const QImage picture = shown.picture();
    QVERIFY(!picture.isNull());

    const QRect strip = line->mapRectToScene(line->stripRect()).toAlignedRect();
    QCOMPARE(strip.height(), corridor ? 80 : 20);
    const auto arrowAt = [&](int x, int y) { return ofArrow(picture.pixelColor(x, y)); };
    // Nothing of the strip beyond its ends, nor above or below it where the corridor is wider.
    for (int y = strip.top() - 10; y <= strip.bottom() + 10; ++y) {
        QVERIFY(!arrowAt(strip.left() - 2, y));
        QVERIFY(!arrowAt(strip.right() + 2, y));
    }
    if (corridor) {
        for (int x = strip.left(); x <= strip.right(); ++x)
            QVERIFY(!arrowAt(x, strip.top() - 2) && !arrowAt(x, strip.bottom() + 2));
    }

    // The arrows, column by column, from the bar's start.
    QVector<ArrowColumns> arrows;
    bool inArrow = false;
    for (int x = strip.left(); x <= strip.right(); ++x) {
        int height = 0;
        for (int y = strip.top(); y <= strip.bottom(); ++y)
            height += arrowAt(x, y) ? 1 : 0;
        if (height > 0 && !inArrow)
            arrows.append(ArrowColumns{x, {}});
        if (height > 0)
            arrows.last().heights << height;
        inArrow = height > 0;
    }
    // Whole arrows along the strip, each about as high as the strip, pointing from its broad side to its tip.
    QVERIFY2(arrows.size() >= strip.width() / (corridor ? 80 : 20), qPrintable(QString::number(arrows.size())));
    for (int i = 0; i < arrows.size(); ++i) {
        // The strip may cut the arrows at its ends.
        const ArrowColumns& arrow = arrows.at(i);
        if (arrow.first <= strip.left() + 1 || arrow.first + arrow.heights.size() >= strip.right())
            continue;
        const int tallest = *std::max_element(arrow.heights.cbegin(), arrow.heights.cend());
        QVERIFY2(tallest >= strip.height() * 0.6 && tallest <= strip.height(), qPrintable(QString::number(tallest)));
        const int direction = arrow.heights.first() > arrow.heights.last() ? 1 : -1;
        QVERIFY2(direction == directions.at(i % directions.size()), qPrintable(QStringLiteral("arrow %1").arg(i)));
        // The arrow's colour at the middle of its broad side.
        const int broad = direction > 0 ? arrow.first + 1 : arrow.first + arrow.heights.size() - 2;
        const QColor middle = picture.pixelColor(broad, strip.center().y());
        QVERIFY2(orange ? middle.red() > middle.blue() + 60 : middle.blue() > middle.red() + 60,
                 qPrintable(middle.name()));
    }
}

QTEST_MAIN(tst_pathlinepicture)
#include "tst_pathlinepicture.moc"
