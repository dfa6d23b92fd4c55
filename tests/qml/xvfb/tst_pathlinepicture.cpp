// The path network's lines as the renderer of the virtual display draws them: a bar at half opacity with round
// ends beyond its nodes, as thick as the corridor while corridors show, in the selected colour on the selected path.
#include "Path.h"
#include "PathLineLayer.h"

#include <QQuickWindow>
#include <QtTest>

class tst_pathlinepicture : public QObject
{
    Q_OBJECT

private slots:
    void barIsDrawnBetweenItsNodes_data();
    void barIsDrawnBetweenItsNodes();
};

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

    const auto near = [](const QColor& seen, const QColor& expected) {
        return qAbs(seen.red() - expected.red()) < 12 && qAbs(seen.green() - expected.green()) < 12
            && qAbs(seen.blue() - expected.blue()) < 12;
    };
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

QTEST_MAIN(tst_pathlinepicture)
#include "tst_pathlinepicture.moc"
