// The path status as the renderer of the virtual display draws it: each point a square in the colour of its
// status at half opacity, centred on the point, with round corners.
#include "PathStatus.h"
#include "PathStatusLayer.h"

#include <QQuickWindow>
#include <QtTest>

class tst_pathstatuspicture : public QObject
{
    Q_OBJECT

private slots:
    void squaresAreDrawnOnTheirPoints_data();
    void squaresAreDrawnOnTheirPoints();
    void squaresOfALaterLayoutAreDrawnOnTheirPoints();
};

namespace {

struct Square
{
    QPointF centre;
    QColor color;
};

// Each square whole in its colour, with round corners, and nothing beyond its side of 30 pixels.
void verifySquares(const QImage& picture, const QVector<Square>& squares, qreal zoom = 1)
{
    QVERIFY(!picture.isNull());
    const auto near = [](const QColor& seen, const QColor& expected) {
        return qAbs(seen.red() - expected.red()) < 12 && qAbs(seen.green() - expected.green()) < 12
            && qAbs(seen.blue() - expected.blue()) < 12;
    };
    for (const Square& square : squares) {
        const auto at = [&](qreal dx, qreal dy) {
            return picture.pixelColor(((square.centre + QPointF(dx, dy)) * zoom).toPoint());
        };
        for (const QPointF& inside : {QPointF(0, 0), QPointF(-13, 0), QPointF(13, 0), QPointF(0, -13), QPointF(0, 13)})
            QVERIFY2(near(at(inside.x(), inside.y()), square.color), qPrintable(at(inside.x(), inside.y()).name()));
        for (const QPointF& outside : {QPointF(-17, 0), QPointF(17, 0), QPointF(0, -17), QPointF(0, 17),
                                       QPointF(-14, -14), QPointF(14, 14)})
            QCOMPARE(at(outside.x(), outside.y()), QColor(Qt::white));
    }
}

void setDocument(PathStatus& status, const QByteArray& document)
{
    if (document.startsWith(R"({"DATA")"))
        status.setLayout(document.constData(), unsigned(document.size()));
    else
        status.setStatus(document.constData(), unsigned(document.size()));
}

} // namespace

void tst_pathstatuspicture::squaresAreDrawnOnTheirPoints_data()
{
    QTest::addColumn<qreal>("zoom");
    QTest::newRow("scene size") << 1.0;
    QTest::newRow("zoomed in") << 3.0;
}

void tst_pathstatuspicture::squaresAreDrawnOnTheirPoints()
{
    QFETCH(qreal, zoom);
    PathStatus status;
    const QByteArray layout = R"({"DATA":[{"id":7,"x":0.5,"y":-0.25},{"id":8,"x":1.5,"y":-0.25}]})";
    status.setLayout(layout.constData(), unsigned(layout.size()));
    const QByteArray statuses = R"({"STATUS":[{"id":7,"sts":1},{"id":8,"sts":2}]})";
    status.setStatus(statuses.constData(), unsigned(statuses.size()));

    QQuickWindow window;
    window.setColor(Qt::white);
    window.resize(int(250 * zoom), int(100 * zoom));
    auto* layer = new PathStatusLayer(window.contentItem());
    layer->setTransformOrigin(QQuickItem::TopLeft);
    layer->setScale(zoom);
    layer->setPathStatus(&status);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Over white at half opacity: red (255, 128, 128), green (128, 191, 128).
    verifySquares(window.grabWindow(), {{{50, 25}, QColor(255, 128, 128)}, {{150, 25}, QColor(128, 191, 128)}},
                  zoom);
}

// Points of every status that come after the window first drew the layer.
void tst_pathstatuspicture::squaresOfALaterLayoutAreDrawnOnTheirPoints()
{
    PathStatus status;
    QQuickWindow window;
    window.setColor(Qt::white);
    window.resize(250, 200);
    auto* layer = new PathStatusLayer(window.contentItem());
    layer->setPathStatus(&status);
    setDocument(status, R"({"DATA":[{"id":7,"x":0.5,"y":-0.25}]})");
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    verifySquares(window.grabWindow(), {{{50, 25}, QColor(233, 233, 233)}});
    if (QTest::currentTestFailed())
        return;

    setDocument(status, R"({"DATA":[{"id":7,"x":0.5,"y":-0.25},{"id":8,"x":1.5,"y":-0.25},
        {"id":9,"x":0.5,"y":-1.25},{"id":10,"x":1.5,"y":-1.25}]})");
    setDocument(status, R"({"STATUS":[{"id":8,"sts":1},{"id":9,"sts":2},{"id":10,"sts":3}]})");
    // Over white at half opacity: light grey, red, green and yellow.
    verifySquares(window.grabWindow(), {{{50, 25}, QColor(233, 233, 233)},
                                        {{150, 25}, QColor(255, 128, 128)},
                                        {{50, 125}, QColor(128, 191, 128)},
                                        {{150, 125}, QColor(255, 255, 128)}});
}

QTEST_MAIN(tst_pathstatuspicture)
#include "tst_pathstatuspicture.moc"
