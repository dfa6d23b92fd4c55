#include "Path.h"
#include "PathLineHandles.h"
#include "PathLineItem.h"
#include "PathLineLayer.h"
#include "PathNode.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

namespace {

// Stands for the map under the network: takes every press that reaches it.
class PressCatcher : public QQuickItem
{
public:
    explicit PressCatcher(QQuickItem* parent) : QQuickItem(parent) { setAcceptedMouseButtons(Qt::LeftButton); }
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        ++presses;
        event->accept();
    }
};

} // namespace

// The corridor handles of a line layer's lines, resting or live: one square of 50 on the middle of each shown
// bar's upper edge, turned with the bar; a drag up on one widens its path's corridor, any other press passes through.
class TestPathLineHandles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void handleLiesOnTheMiddleOfTheUpperEdge_data();
    void handleLiesOnTheMiddleOfTheUpperEdge();
    void everyShownLineHasAHandle();
    void liveLinesHandlesAreTheLiveOnes();
    void dragUpOnAHandleWidensItsPathsCorridor_data();
    void dragUpOnAHandleWidensItsPathsCorridor();
    void dragOfALineThatWentChangesNothing();
    void pressAwayFromTheHandlesReachesTheMap_data();
    void pressAwayFromTheHandlesReachesTheMap();

private:
    Path* makePath(const QList<QPointF>& points);
    PathLineItem* lineOf(Path* path, int index = 0) const;
    QPointF handlePoint(const PathLineItem& line, const QPointF& offset = QPointF()) const;

    std::unique_ptr<QQuickWindow> m_window;
    PressCatcher* m_map = nullptr;
    PathLineLayer* m_layer = nullptr;
    QQuickItem* m_live = nullptr;
    PathLineHandles* m_handles = nullptr;
    PathLineHandles* m_liveHandles = nullptr;
    QList<Path*> m_paths;
};

void TestPathLineHandles::initTestCase()
{
    // The renderer the map draws with on machines without graphics hardware.
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
}

void TestPathLineHandles::init()
{
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(800, 600);
    m_map = new PressCatcher(m_window->contentItem());
    m_map->setSize(QSizeF(800, 600));
    // The scene's origin in the window's middle, as the map puts it.
    const QPointF origin(400, 300);
    m_layer = new PathLineLayer(m_window->contentItem());
    m_layer->setPosition(origin);
    m_live = new QQuickItem(m_window->contentItem());
    m_live->setPosition(origin);
    m_layer->setLiveLayer(m_live);
    m_handles = new PathLineHandles(m_window->contentItem());
    m_handles->setPosition(origin);
    m_handles->setLineLayer(m_layer);
    m_liveHandles = new PathLineHandles(m_window->contentItem());
    m_liveHandles->setPosition(origin);
    m_liveHandles->setLineLayer(m_layer);
    m_liveHandles->setLive(true);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestPathLineHandles::cleanup()
{
    m_window.reset();
    qDeleteAll(m_paths);
    m_paths.clear();
}

Path* TestPathLineHandles::makePath(const QList<QPointF>& points)
{
    auto* path = new Path(m_paths.size() + 1, nullptr);
    path->addNodes(points);
    const QList<PathNode*>& nodes = path->nodeList();
    for (int i = 1; i < nodes.size(); ++i)
        m_layer->addLine(nodes.at(i - 1), nodes.at(i));
    m_paths << path;
    return path;
}

PathLineItem* TestPathLineHandles::lineOf(Path* path, int index) const
{
    const QList<QQuickItem*> items = m_layer->childItems() + m_live->childItems();
    for (QQuickItem* item : items) {
        auto* line = qobject_cast<PathLineItem*>(item);
        if (line && line->n0() == path->nodeList().at(index))
            return line;
    }
    return nullptr;
}

// The window's point at the handle's centre, moved by `offset` in the bar's own frame.
QPointF TestPathLineHandles::handlePoint(const PathLineItem& line, const QPointF& offset) const
{
    return line.mapToScene(QPointF(line.width() / 2, 0) + offset);
}

void TestPathLineHandles::handleLiesOnTheMiddleOfTheUpperEdge_data()
{
    QTest::addColumn<QPointF>("end");
    QTest::addColumn<QPointF>("centre");
    // Bars of 20 pixels from the scene's origin; a metre is 100 pixels and north is up.
    QTest::newRow("east") << QPointF(2, 0) << QPointF(100, -10);
    QTest::newRow("north") << QPointF(0, 2) << QPointF(-10, -100);
    QTest::newRow("west") << QPointF(-2, 0) << QPointF(-100, 10);
    QTest::newRow("south-east") << QPointF(2, -2) << QPointF(100 + 10 / M_SQRT2, 100 - 10 / M_SQRT2);
}

void TestPathLineHandles::handleLiesOnTheMiddleOfTheUpperEdge()
{
    QFETCH(QPointF, end);
    QFETCH(QPointF, centre);
    PathLineItem* line = lineOf(makePath({{0, 0}, end}));
    const QPointF seen = m_handles->mapFromItem(line, PathLineHandles::handleRect(*line).center());
    QVERIFY2(QLineF(seen, centre).length() < 1e-6, qPrintable(QStringLiteral("%1,%2").arg(seen.x()).arg(seen.y())));
    QCOMPARE(PathLineHandles::handleRect(*line).size(), QSizeF(50, 50));
    // Inside the square's corners, and just beyond its sides, in the bar's turned frame.
    for (const QPointF& inside : {QPointF(-24, -24), QPointF(24, 24), QPointF(-24, 24), QPointF(24, -24)})
        QCOMPARE(m_handles->lineAt(m_handles->mapFromScene(handlePoint(*line, inside))), line);
    for (const QPointF& outside : {QPointF(0, -26), QPointF(0, 26), QPointF(-26, 0), QPointF(26, 0)})
        QCOMPARE(m_handles->lineAt(m_handles->mapFromScene(handlePoint(*line, outside))), nullptr);
}

void TestPathLineHandles::everyShownLineHasAHandle()
{
    Path* selected = makePath({{0, 0}, {1, 0}, {1, 1}});
    Path* other = makePath({{-2, 0}, {-2, -2}});
    m_layer->setSelectedPath(selected);
    for (PathLineItem* line : {lineOf(selected, 0), lineOf(selected, 1), lineOf(other)}) {
        QVERIFY(line);
        QCOMPARE(m_handles->lineAt(m_handles->mapFromScene(handlePoint(*line))), line);
    }
    // A line the window leaves out has no handle either.
    PathLineItem* culled = lineOf(other);
    culled->setVisible(false);
    QCOMPARE(m_handles->lineAt(m_handles->mapFromScene(handlePoint(*culled))), nullptr);
}

void TestPathLineHandles::liveLinesHandlesAreTheLiveOnes()
{
    Path* dragged = makePath({{0, 0}, {2, 0}});
    Path* resting = makePath({{0, -2}, {2, -2}});
    PathLineItem* live = lineOf(dragged);
    PathLineItem* still = lineOf(resting);
    m_layer->setDraggedNode(dragged->nodeList().at(1));
    QCOMPARE(m_liveHandles->lineAt(m_liveHandles->mapFromScene(handlePoint(*live))), live);
    QCOMPARE(m_handles->lineAt(m_handles->mapFromScene(handlePoint(*live))), nullptr);
    QCOMPARE(m_handles->lineAt(m_handles->mapFromScene(handlePoint(*still))), still);
    QCOMPARE(m_liveHandles->lineAt(m_liveHandles->mapFromScene(handlePoint(*still))), nullptr);
    // The handle moves with its live line.
    dragged->nodeList().at(1)->setPosition(QPointF(0, 2));
    QCOMPARE(m_liveHandles->lineAt(m_liveHandles->mapFromScene(QPointF(400 - 10, 300 - 100))), live);
    m_layer->setDraggedNode(nullptr);
    QCOMPARE(m_handles->lineAt(m_handles->mapFromScene(handlePoint(*live))), live);
    QCOMPARE(m_liveHandles->lineAt(m_liveHandles->mapFromScene(handlePoint(*live))), nullptr);
}

void TestPathLineHandles::dragUpOnAHandleWidensItsPathsCorridor_data()
{
    QTest::addColumn<bool>("corridorShown");
    QTest::addColumn<bool>("live");
    QTest::addColumn<qreal>("up");
    QTest::addColumn<double>("width");
    // The width in pixels is the bar's thickness at the press plus the way up, a metre to 100 pixels.
    QTest::newRow("corridor") << true << false << 30.0 << 1.3;
    QTest::newRow("corridor, down") << true << false << -15.0 << 0.85;
    QTest::newRow("plain bar") << false << false << 90.0 << 1.1;
    QTest::newRow("live") << true << true << 30.0 << 1.3;
    // A width the path refuses leaves it as it was.
    QTest::newRow("too narrow") << false << false << 30.0 << 1.0;
}

void TestPathLineHandles::dragUpOnAHandleWidensItsPathsCorridor()
{
    QFETCH(bool, corridorShown);
    QFETCH(bool, live);
    QFETCH(qreal, up);
    QFETCH(double, width);
    m_layer->setCorridorShown(corridorShown);
    Path* selected = makePath({{0, -2}, {2, -2}});
    Path* widened = makePath({{-1, 0}, {1, 1}});
    m_layer->setSelectedPath(selected);
    if (live)
        m_layer->setDraggedNode(widened->nodeList().at(0));
    const PathLineItem& line = *lineOf(widened);
    QCOMPARE(line.live(), live);
    const QPointF press = handlePoint(line, QPointF(5, 5));
    const QPointF to = handlePoint(line, QPointF(5, 5 - up));
    QTest::mousePress(m_window.get(), Qt::LeftButton, {}, press.toPoint());
    QTest::mouseMove(m_window.get(), to.toPoint());
    QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, to.toPoint());
    QCOMPARE(m_map->presses, 0);
    QVERIFY2(qAbs(widened->corridorWidth() - width) < 0.015, qPrintable(QString::number(widened->corridorWidth())));
    QCOMPARE(selected->corridorWidth(), 1.0);
}

void TestPathLineHandles::dragOfALineThatWentChangesNothing()
{
    // The scene's origin at the window's corner: a line off the map then still maps points as it did on it.
    m_layer->setPosition({});
    m_handles->setPosition({});
    Path* path = makePath({{1, -1}, {2, -2}, {3, -2}});
    const QPointF press = m_handles->mapFromScene(handlePoint(*lineOf(path), QPointF(5, 5)));
    const QPointF to = press - QPointF(0, 150);
    // Sent straight to the handles, so that no frame passes between the line going and the move.
    QMouseEvent pressEvent(QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(m_handles, &pressEvent);
    QVERIFY(pressEvent.isAccepted());
    // The pressed line's first node goes; the path stays with its other line.
    path->removeNode(path->nodeList().first());
    QMouseEvent moveEvent(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(m_handles, &moveEvent);
    QMouseEvent releaseEvent(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(m_handles, &releaseEvent);
    QCOMPARE(path->corridorWidth(), 1.0);
}

void TestPathLineHandles::pressAwayFromTheHandlesReachesTheMap_data()
{
    QTest::addColumn<QPointF>("offset");
    QTest::addColumn<bool>("handlesShown");
    // In the bar's frame from its handle's centre; the bar is 100 pixels thick and 300 long.
    QTest::newRow("bar's middle below the handle") << QPointF(0, 50) << true;
    QTest::newRow("bar away from the handle") << QPointF(-100, 20) << true;
    QTest::newRow("beside the bar") << QPointF(0, -60) << true;
    QTest::newRow("hidden handle") << QPointF() << false;
}

void TestPathLineHandles::pressAwayFromTheHandlesReachesTheMap()
{
    QFETCH(QPointF, offset);
    QFETCH(bool, handlesShown);
    m_layer->setCorridorShown(true);
    Path* path = makePath({{0, 0}, {3, 0}});
    m_handles->setVisible(handlesShown);
    const QPointF press = handlePoint(*lineOf(path), offset);
    QTest::mousePress(m_window.get(), Qt::LeftButton, {}, press.toPoint());
    QTest::mouseMove(m_window.get(), (press - QPointF(0, 40)).toPoint());
    QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, (press - QPointF(0, 40)).toPoint());
    QCOMPARE(m_map->presses, 1);
    QCOMPARE(path->corridorWidth(), 1.0);
}

QTEST_MAIN(TestPathLineHandles)
#include "tst_pathlinehandles.moc"
