#include "NavigationPlanShape.h"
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

    void paint(const QColor& color)
    {
        m_color = color;
        redraw();
    }

protected:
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

private:
    QImage frame() { return m_window->grabWindow(); }
    /// A red square at (100, 100), 50 pixels a side, drawn once.
    void placeSquare(Square& square);

    std::unique_ptr<QQuickWindow> m_window;
};

void TestContentRootNode::initTestCase()
{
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
    QCOMPARE(frame().pixel(125, 125), QColor(Qt::red).rgb());
}

void TestContentRootNode::redrawnItemStaysInPlace()
{
    Square square;
    placeSquare(square);
    if (QTest::currentTestFailed())
        return;

    square.paint(Qt::blue);
    const QImage shown = frame();
    QCOMPARE(shown.pixel(125, 125), QColor(Qt::blue).rgb());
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
    QVERIFY(greenish(frame().pixel(100, 150)));

    plan.setPlan({planPoint(0, 0, 1), planPoint(1, 0, 1)});
    const QImage shown = frame();
    QVERIFY2(reddish(shown.pixel(100, 150)), qPrintable(QColor(shown.pixel(100, 150)).name()));
    QCOMPARE(shown.pixel(50, 0), QColor(Qt::white).rgb());
}

QTEST_MAIN(TestContentRootNode)
#include "tst_contentrootnode.moc"
