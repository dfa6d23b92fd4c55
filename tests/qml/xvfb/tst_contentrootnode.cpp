/*
 * Each case places an item away from the window's top left corner and grabs a frame, so that the
 * item has nodes before anything changes. It then changes the content, grabs again and compares
 * single pixels. Some pixels lie where the item belongs, others where it would be drawn if its own
 * position were lost, and those must still be white. The order matters: without the grab before
 * the change, the new content would be part of the first frame.
 */
#include "NavigationPlanShape.h"
#include "PathStatus.h"
#include "PathStatusLayer.h"
#include "ShownContentItem.h"

#include <QQuickWindow>
#include <QSGRectangleNode>
#include <QSGRendererInterface>
#include <QtTest>

// Items whose scene-graph nodes change after their first frame, drawn by Qt Quick's software renderer: the one a
// console without OpenGL draws with. Each must stay where it is on the window.

namespace {

class Square : public ShownContentItem
{
public:
    using ShownContentItem::ShownContentItem;

    // The colour is stored before the redraw is asked for, because draw() reads it from the
    // member.
    void paint(const QColor& color)
    {
        m_color = color;
        redraw();
    }

protected:
    // boundingRect() starts at (0, 0) whatever the item's position, so the node holds no placement
    // of its own and depends on what stands above root for it. The appended node belongs to root
    // and is deleted with it.
    void draw(QSGNode& root) const override
    {
        QSGRectangleNode* square = window()->createRectangleNode();
        square->setRect(boundingRect());
        square->setColor(m_color);
        root.appendChildNode(square);
    }

private:
    QColor m_color = Qt::red;
};

QVariantMap planPoint(double x, double y, double cost)
{
    return {{QStringLiteral("x"), x}, {QStringLiteral("y"), y}, {QStringLiteral("cost"), cost}};
}

// The limits let a colour blended over white pass, such as half red (255, 128, 128), while white
// itself fails on green and blue.
bool reddish(QRgb pixel)
{
    return qRed(pixel) > 150 && qGreen(pixel) < 150 && qBlue(pixel) < 150;
}

bool greenish(QRgb pixel)
{
    return qGreen(pixel) > 150 && qRed(pixel) < 150 && qBlue(pixel) < 150;
}

} // namespace

class TestContentRootNode : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void redrawnItemStaysInPlace();
    void itemRedrawnWhileHiddenShowsInPlace();
    void newPlanStaysInPlace();
    void pathStatusSquaresOfALaterLayoutStayInPlace();

private:
    QImage frame() { return m_window->grabWindow(); }
    /// A red square at (100, 100), 50 pixels a side, drawn once.
    void placeSquare(Square& square);

    std::unique_ptr<QQuickWindow> m_window;
};

void TestContentRootNode::initTestCase()
{
    // Qt takes the backend only before the first QQuickWindow is constructed, so this cannot wait
    // for init().
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
}

void TestContentRootNode::init()
{
    m_window = std::make_unique<QQuickWindow>();
    m_window->setColor(Qt::white);
    m_window->resize(200, 200);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestContentRootNode::cleanup()
{
    m_window.reset();
}

void TestContentRootNode::placeSquare(Square& square)
{
    square.setParentItem(m_window->contentItem());
    square.setPosition(QPointF(100, 100));
    square.setSize(QSizeF(50, 50));
    // This grab also draws the first frame; (125, 125) is the middle of the square.
    QCOMPARE(frame().pixel(125, 125), QColor(Qt::red).rgb());
}

void TestContentRootNode::redrawnItemStaysInPlace()
{
    Square square;
    placeSquare(square);
    // A failed QCOMPARE returns only from placeSquare(), so the caller has to stop by itself.
    if (QTest::currentTestFailed())
        return;

    square.paint(Qt::blue);
    const QImage shown = frame();
    QCOMPARE(shown.pixel(125, 125), QColor(Qt::blue).rgb());
    // The middle of the square if it were drawn from the window's corner, over 0 to 50.
    QCOMPARE(shown.pixel(25, 25), QColor(Qt::white).rgb());
}

void TestContentRootNode::itemRedrawnWhileHiddenShowsInPlace()
{
    Square square;
    placeSquare(square);
    if (QTest::currentTestFailed())
        return;

    square.setVisible(false);
    square.paint(Qt::blue);
    // Grabbing here gives the window a frame without the item, between the change of colour and
    // its return.
    QCOMPARE(frame().pixel(125, 125), QColor(Qt::white).rgb());
    square.setVisible(true);
    const QImage shown = frame();
    QCOMPARE(shown.pixel(125, 125), QColor(Qt::blue).rgb());
    QCOMPARE(shown.pixel(25, 25), QColor(Qt::white).rgb());
}

void TestContentRootNode::newPlanStaysInPlace()
{
    NavigationPlanShape plan(m_window->contentItem());
    plan.setPosition(QPointF(50, 150));
    // One metre along x: a bar from the item's origin to 100 pixels right of it.
    plan.setPlan({planPoint(0, 0, 0), planPoint(1, 0, 0)});
    // The bar runs from (50, 150) to (150, 150), and cost 0 shows green.
    QVERIFY(greenish(frame().pixel(100, 150)));

    // Same points at cost 1, so only the colour changes, to red.
    plan.setPlan({planPoint(0, 0, 1), planPoint(1, 0, 1)});
    const QImage shown = frame();
    QVERIFY2(reddish(shown.pixel(100, 150)), qPrintable(QColor(shown.pixel(100, 150)).name()));
    // The middle of a bar drawn from the window's corner.
    QCOMPARE(shown.pixel(50, 0), QColor(Qt::white).rgb());
}

// Squares of every status that come after the layer's first frame, the layer away from the window's corner.
void TestContentRootNode::pathStatusSquaresOfALaterLayoutStayInPlace()
{
    PathStatus status;
    // Picks the setter by the document's first bytes, so a layout has to begin exactly with
    // {"DATA".
    const auto apply = [&status](const QByteArray& document) {
        if (document.startsWith(R"({"DATA")"))
            status.setLayout(document.constData(), unsigned(document.size()));
        else
            status.setStatus(document.constData(), unsigned(document.size()));
    };
    auto* layer = new PathStatusLayer(m_window->contentItem());
    layer->setPosition(QPointF(50, 40));
    layer->setPathStatus(&status);
    // At 100 pixels a metre with y pointing up, (0.25, -0.25) is (25, 25) in the layer and (75,
    // 65) on the window.
    apply(R"({"DATA":[{"id":1,"x":0.25,"y":-0.25}]})");
    QCOMPARE(frame().pixelColor(75, 65).red(), frame().pixelColor(75, 65).blue());
    QVERIFY(frame().pixelColor(75, 65) != QColor(Qt::white));

    apply(R"({"DATA":[{"id":1,"x":0.25,"y":-0.25},{"id":2,"x":1,"y":-0.25},{"id":3,"x":0.25,"y":-1},
        {"id":4,"x":1,"y":-1}]})");
    // Path 1 gets no status and stays grey; 1, 2 and 3 give red, green and yellow.
    apply(R"({"STATUS":[{"id":2,"sts":1},{"id":3,"sts":2},{"id":4,"sts":3}]})");
    const QImage shown = frame();
    // Over white at half opacity: light grey, red, green and yellow.
    const QVector<QPair<QPoint, QColor>> squares{{QPoint(75, 65), QColor(233, 233, 233)},
                                                 {QPoint(150, 65), QColor(255, 128, 128)},
                                                 {QPoint(75, 140), QColor(128, 191, 128)},
                                                 {QPoint(150, 140), QColor(255, 255, 128)}};
    for (const auto& square : squares) {
        const QColor seen = shown.pixelColor(square.first);
        QVERIFY2(qAbs(seen.red() - square.second.red()) < 12 && qAbs(seen.green() - square.second.green()) < 12
                     && qAbs(seen.blue() - square.second.blue()) < 12,
                 qPrintable(seen.name()));
    }
    // Where they would stand without the layer's place.
    for (const QPoint& misplaced : {QPoint(100, 25), QPoint(25, 100), QPoint(100, 100)})
        QCOMPARE(shown.pixelColor(misplaced), QColor(Qt::white));
    // The layer holds the address of status, which ends with this function, while the window lasts
    // until cleanup().
    delete layer;
}

QTEST_MAIN(TestContentRootNode)
#include "tst_contentrootnode.moc"
