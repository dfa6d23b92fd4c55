/*
 * Checks which items MapViewCuller shows in a 400 by 300 window as items and their layer move. The
 * fixture puts one layer into the window and registers it with the culler together with the item
 * name "marker". place() decides on a single item at once, whereas viewChanged() looks at the
 * layer's items later, so tests wait after it with QTRY_VERIFY. The window is never shown, since
 * an item's visibility follows its parent items.
 */
#include "MapViewCuller.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <cmath>

// The map's culler: an item shows while any part of it may reach into the window, and a change of the view looks at
// the named items of the layers again.
class TestMapViewCuller : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void placeShowsWhatReachesIntoTheWindow_data();
    void placeShowsWhatReachesIntoTheWindow();
    void panShowsWhatComesIntoTheWindowAndHidesWhatLeaves();
    void turnedLayerIsCulledByTheTurnedWindow();
    void itemsOfOtherNamesKeepTheirVisibility();

private:
    QQuickItem* addItem(const QRectF& rect, const QString& name = QStringLiteral("marker"));

    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem* m_layer = nullptr;
    std::unique_ptr<MapViewCuller> m_culler;
};

void TestMapViewCuller::init()
{
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(400, 300);
    // The content item owns the layer and the layer owns the test items, so they go when the
    // window goes.
    m_layer = new QQuickItem(m_window->contentItem());
    m_culler = std::make_unique<MapViewCuller>();
    m_culler->setLayers({QVariant::fromValue(m_layer)});
    m_culler->setItemNames({QStringLiteral("marker")});
}

void TestMapViewCuller::cleanup()
{
    // The culler goes first because it was given the layer, which dies with the window.
    m_culler.reset();
    m_window.reset();
}

QQuickItem* TestMapViewCuller::addItem(const QRectF& rect, const QString& name)
{
    auto* item = new QQuickItem(m_layer);
    item->setObjectName(name);
    item->setPosition(rect.topLeft());
    item->setSize(rect.size());
    return item;
}

void TestMapViewCuller::placeShowsWhatReachesIntoTheWindow_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<bool>("shown");
    // The diagonal of a 20 by 20 item, about 28.3, plus the culler's margin. The left row puts the
    // item's centre at -reach + 11, the right row at 400 + reach + 1, just too far.
    const qreal reach = std::hypot(20, 20) + MapViewCuller::overhang;
    QTest::newRow("inside") << QRectF(100, 100, 20, 20) << true;
    QTest::newRow("left of the window, its reach inside") << QRectF(-reach + 1, 100, 20, 20) << true;
    QTest::newRow("beyond its reach to the right") << QRectF(400 + reach - 10 + 1, 100, 20, 20) << false;
    QTest::newRow("far above") << QRectF(100, -5000, 20, 20) << false;
    QTest::newRow("far below") << QRectF(100, 5000, 20, 20) << false;
    // Spans x from -3000 to 3400, so it crosses the window although both ends lie far outside.
    QTest::newRow("a long bar from far away across the window") << QRectF(-3000, 100, 6400, 10) << true;
}

void TestMapViewCuller::placeShowsWhatReachesIntoTheWindow()
{
    QFETCH(QRectF, rect);
    QFETCH(bool, shown);
    QQuickItem* item = addItem(rect);
    // Starts from the opposite state, so a place() that did nothing would fail every row.
    item->setVisible(!shown);
    m_culler->place(item);
    QCOMPARE(item->isVisible(), shown);
}

void TestMapViewCuller::panShowsWhatComesIntoTheWindowAndHidesWhatLeaves()
{
    QQuickItem* near = addItem(QRectF(100, 100, 20, 20));
    QQuickItem* far = addItem(QRectF(3000, 100, 20, 20));
    m_culler->place(near);
    m_culler->place(far);
    QVERIFY(near->isVisible());
    QVERIFY(!far->isVisible());

    // Moves far to window x 100 and near to -2800.
    m_layer->setX(-2900);
    m_culler->viewChanged();
    QTRY_VERIFY(far->isVisible());
    QVERIFY(!near->isVisible());
    // An item that moves after the pan asks for its place under the new view.
    near->setX(3100);
    m_culler->place(near);
    QVERIFY(near->isVisible());
}

// A quarter turn maps (x, y) to (-y, x). With the layer at x 1100, the item's corner (100, 1000)
// lands at (100, 100) in the window.
void TestMapViewCuller::turnedLayerIsCulledByTheTurnedWindow()
{
    // Below the window while the layer is upright; turned a quarter about its origin, it lies left of it.
    QQuickItem* item = addItem(QRectF(100, 1000, 20, 20));
    m_culler->place(item);
    QVERIFY(!item->isVisible());
    m_layer->setTransformOrigin(QQuickItem::TopLeft);
    m_layer->setPosition(QPointF(1100, 0));
    m_layer->setRotation(90);
    m_culler->viewChanged();
    QTRY_VERIFY(item->isVisible());
}

void TestMapViewCuller::itemsOfOtherNamesKeepTheirVisibility()
{
    QQuickItem* line = addItem(QRectF(5000, 5000, 20, 20), QStringLiteral("dockingLine"));
    QQuickItem* marker = addItem(QRectF(5000, 5000, 20, 20));
    m_culler->viewChanged();
    // The marker lies at the same spot, so its vanishing proves that the pass has run before the
    // line is checked.
    QTRY_VERIFY(!marker->isVisible());
    QVERIFY(line->isVisible());
}

// A QQuickWindow needs a GUI application, so the guiless main would not do.
QTEST_MAIN(TestMapViewCuller)
#include "tst_mapviewculler.moc"
