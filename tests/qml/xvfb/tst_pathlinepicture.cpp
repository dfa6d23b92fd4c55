// The path network's lines as the renderer of the virtual display draws them: a bar at half opacity with round
// ends beyond its nodes, as thick as the corridor while corridors show, in the selected colour on the selected path,
// and its corridor handle on the middle of the bar's upper edge.
#include "Path.h"
#include "PathLineHandles.h"
#include "PathLineItem.h"
#include "PathLineLayer.h"

#include <QQuickWindow>
#include <QtTest>

class tst_pathlinepicture : public QObject
{
    Q_OBJECT

private slots:
    void barIsDrawnBetweenItsNodes_data();
    void barIsDrawnBetweenItsNodes();
    void handleIsDrawnOnTheUpperEdgeOfATurnedBar();
};

namespace {

bool near(const QColor& seen, const QColor& expected)
{
    return qAbs(seen.red() - expected.red()) < 12 && qAbs(seen.green() - expected.green()) < 12
        && qAbs(seen.blue() - expected.blue()) < 12;
}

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

    QQuickWindow window;
    window.setColor(Qt::white);
    window.resize(400, 200);
    auto* layer = new PathLineLayer(window.contentItem());
    layer->setPosition(QPointF(100, 100));
    layer->setCorridorShown(corridor);
    layer->setSelectedPath(selected ? &path : nullptr);
    layer->addLine(path.nodeList().at(0), path.nodeList().at(1));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage picture = window.grabWindow();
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

    QQuickWindow window;
    window.setColor(Qt::white);
    window.resize(400, 300);
    auto* layer = new PathLineLayer(window.contentItem());
    layer->setPosition(QPointF(100, 220));
    layer->setCorridorShown(true);
    auto* handles = new PathLineHandles(window.contentItem());
    handles->setPosition(layer->position());
    handles->setLineLayer(layer);
    layer->addLine(path.nodeList().at(0), path.nodeList().at(1));
    auto* line = layer->findChild<PathLineItem*>();
    QVERIFY(line);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage picture = window.grabWindow();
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

QTEST_MAIN(tst_pathlinepicture)
#include "tst_pathlinepicture.moc"
