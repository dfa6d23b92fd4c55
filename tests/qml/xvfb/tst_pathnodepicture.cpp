// The path network's node handles as the renderer of the virtual display draws them: an orange translucent disc
// with a shadow down and right, the selected one green in a yellow ring, and the id upright in the middle.
#include "Path.h"
#include "PathNetwork.h"
#include "PathNode.h"
#include "PathNodeLayer.h"

#include <QQuickWindow>
#include <QtTest>

class tst_pathnodepicture : public QObject
{
    Q_OBJECT

private slots:
    void discsAreDrawnOnTheirNodes_data();
    void discsAreDrawnOnTheirNodes();
    void idStandsUprightAgainstTheMapsTurn_data();
    void idStandsUprightAgainstTheMapsTurn();

private:
    QImage picture(qreal viewRotation, bool idsShown);
};

namespace {

// The layer's origin in the window; the nodes stand at (0, 0) and (2, 0) metres, that is 200 pixels apart.
const QPoint origin(100, 100);

bool near(const QColor& seen, const QColor& expected)
{
    return qAbs(seen.red() - expected.red()) < 12 && qAbs(seen.green() - expected.green()) < 12
        && qAbs(seen.blue() - expected.blue()) < 12;
}

// The box around the dark pixels within `radius` of `centre`.
QRect darkPixels(const QImage& image, QPoint centre, int radius)
{
    QRect box;
    for (int y = centre.y() - radius; y <= centre.y() + radius; ++y) {
        for (int x = centre.x() - radius; x <= centre.x() + radius; ++x) {
            if (qGray(image.pixel(x, y)) < 60)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

} // namespace

QImage tst_pathnodepicture::picture(qreal viewRotation, bool idsShown)
{
    PathNetwork network;
    auto* path = new Path(1, &network);
    path->addNodes({{0, 0}, {2, 0}});
    path->nodeList().at(1)->setId(12);
    network.addPath(path);

    QQuickWindow window;
    window.setColor(Qt::white);
    window.resize(400, 200);
    auto* layer = new PathNodeLayer(window.contentItem());
    layer->setPosition(origin);
    layer->setNetwork(&network);
    layer->setSelectedNode(path->nodeList().at(1));
    layer->setViewRotation(viewRotation);
    layer->setIdsShown(idsShown);
    layer->setActive(true);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return QImage();
    return window.grabWindow();
}

void tst_pathnodepicture::discsAreDrawnOnTheirNodes_data()
{
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<QColor>("color");
    // Over white: orange at 0.6 (255, 201, 102), over the black shadow at 0.4 (214, 160, 61), the shadow alone
    // (153, 153, 153); green at 0.6 over the yellow ring at 0.5 (102, 179, 51), the ring alone (255, 255, 128).
    QTest::newRow("disc") << QPoint(-26, -12) << QColor(255, 201, 102);
    QTest::newRow("disc over its shadow") << QPoint(0, 20) << QColor(214, 160, 61);
    QTest::newRow("shadow down and right") << QPoint(20, 25) << QColor(153, 153, 153);
    QTest::newRow("no shadow up and left") << QPoint(-25, -25) << QColor(Qt::white);
    QTest::newRow("selected disc") << QPoint(200, 20) << QColor(102, 179, 51);
    QTest::newRow("ring right") << QPoint(233, 0) << QColor(255, 255, 128);
    QTest::newRow("ring left") << QPoint(167, 0) << QColor(255, 255, 128);
    QTest::newRow("ring down and right, no shadow") << QPoint(222, 22) << QColor(255, 255, 128);
    QTest::newRow("beyond the ring") << QPoint(238, 0) << QColor(Qt::white);
}

void tst_pathnodepicture::discsAreDrawnOnTheirNodes()
{
    QFETCH(QPoint, offset);
    QFETCH(QColor, color);
    const QImage image = picture(0, false);
    QVERIFY(!image.isNull());
    const QColor seen = image.pixelColor(origin + offset);
    QVERIFY2(near(seen, color), qPrintable(seen.name()));
    // Without ids, nothing dark in the middle.
    QVERIFY(darkPixels(image, origin + QPoint(200, 0), 20).isEmpty());
}

void tst_pathnodepicture::idStandsUprightAgainstTheMapsTurn_data()
{
    QTest::addColumn<qreal>("viewRotation");
    QTest::addColumn<bool>("wide");
    QTest::newRow("map not turned") << 0.0 << true;
    QTest::newRow("map turned a quarter") << 90.0 << false;
}

// "12" is wider than high as written; the layer itself is not turned here, so the id turned back against a
// quarter turn of the map stands on its side.
void tst_pathnodepicture::idStandsUprightAgainstTheMapsTurn()
{
    QFETCH(qreal, viewRotation);
    QFETCH(bool, wide);
    const QImage image = picture(viewRotation, true);
    QVERIFY(!image.isNull());
    const QRect id = darkPixels(image, origin + QPoint(200, 0), 20);
    QVERIFY(!id.isEmpty());
    QVERIFY2(id.contains(origin + QPoint(200, 0)) || id.adjusted(-2, -2, 2, 2).contains(origin + QPoint(200, 0)),
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(id.x()).arg(id.y()).arg(id.width()).arg(id.height())));
    QCOMPARE(id.width() > id.height(), wide);
}

QTEST_MAIN(tst_pathnodepicture)
#include "tst_pathnodepicture.moc"
