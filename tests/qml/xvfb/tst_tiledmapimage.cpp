// A map layer of the map view in a real window drawn with OpenGL: the grabbed window shows the map's own pixels wherever the view
// is panned and however far it is zoomed out, also when the window needs more tiles than one frame makes.
#include "MapProvider.h"
#include "TiledMapImage.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

namespace {

// Neither side is a multiple of 512, so the last of the five tile columns is 52 pixels wide and
// the last of the three rows 276 high.
const QSize mapSize(2100, 1300);

/// Every pixel names its place: red x % 256, green y % 256, blue the tile (x / 512 + 8 * (y / 512)).
QRgb mapPixel(int x, int y)
{
    // Pixel (600, 1100) is red 88, green 76, blue 1 + 8 * 2 = 17. Red and green repeat after 256
    // pixels, so only blue tells a tile from its neighbour; the factor 8 keeps rows apart as long
    // as there are at most eight columns.
    return qRgb(x % 256, y % 256, x / 512 + 8 * (y / 512));
}

QImage numberedMap()
{
    QImage map(mapSize, QImage::Format_ARGB32);
    for (int y = 0; y < map.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(map.scanLine(y));
        for (int x = 0; x < map.width(); ++x)
            line[x] = mapPixel(x, y);
    }
    return map;
}

// Without smoothing the colours stay exact enough to compare for equality. The scale's origin is
// the item's top left corner, so a map pixel lies at position + pixel * scale, which showsMap()
// inverts.
const QByteArray scene = R"(
import QtQuick 2.15
import tiv.tiledmapimage 1.0
Item {
    property alias mapImage: mapImage
    property alias mapScale: mapScale
    TiledMapImage {
        id: mapImage
        smooth: false
        transform: Scale { id: mapScale }
    }
}
)";

} // namespace

class tst_TiledMapImage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs before each test function and each data row, so every case starts with a new provider,
    // engine, window and scene.
    void init();
    void cleanup();
    void showsTheMapsPixels_data();
    void showsTheMapsPixels();
    void widenedWindowShowsMoreOfTheMap();
    void answersAsAnImage();

private:
    /// Whether the grabbed window shows, at each of a grid of window pixels, the map pixel that lies there.
    bool showsMap(QString* firstDifference);

    std::unique_ptr<MapProvider> m_provider;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    // Created without a QObject parent and only shown in the window, so cleanup() has to delete
    // it.
    QQuickItem* m_root = nullptr;
    QQuickItem* m_mapImage = nullptr;
    // Scale and offset must repeat what the test set on the item, as showsMap() computes its
    // expectation from them alone.
    qreal m_scale = 1;
    QPointF m_offset;
};

void tst_TiledMapImage::initTestCase()
{
    qmlRegisterType<TiledMapImage>("tiv.tiledmapimage", 1, 0, "TiledMapImage");
}

void tst_TiledMapImage::init()
{
    m_scale = 1;
    m_offset = QPointF();
    m_provider = std::make_unique<MapProvider>();
    MapProvider::_impl = m_provider.get();
    m_provider->setLocalisationMap(numberedMap());
    m_engine = std::make_unique<QQmlEngine>();
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(1200, 800);
    QQmlComponent component(m_engine.get());
    component.setData(scene, QUrl());
    m_root = qobject_cast<QQuickItem*>(component.create());
    QVERIFY2(m_root, qPrintable(component.errorString()));
    m_root->setParentItem(m_window->contentItem());
    m_mapImage = m_root->property("mapImage").value<QQuickItem*>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void tst_TiledMapImage::cleanup()
{
    // The item goes before the window that shows it and the engine that made it, and the provider
    // goes last, once nothing in the scene can ask for its map.
    delete m_root;
    m_root = nullptr;
    m_window.reset();
    m_engine.reset();
    MapProvider::_impl = nullptr;
    m_provider.reset();
}

bool tst_TiledMapImage::showsMap(QString* firstDifference)
{
    const QImage shot = m_window->grabWindow();
    // The odd steps make the samples fall on changing places within the tiles; a 1200 x 800 window
    // gets 30 x 22 of them.
    for (int y = 5; y < shot.height(); y += 37) {
        for (int x = 5; x < shot.width(); x += 41) {
            // The map pixel under the window pixel's centre.
            const int mapX = int((x + 0.5 - m_offset.x()) / m_scale);
            const int mapY = int((y + 0.5 - m_offset.y()) / m_scale);
            // The near edges are tested in window pixels because int() rounds towards zero: at
            // offset 50 and scale 5, window pixel 49 gives -0.1 and would pass as map pixel 0.
            const bool onMap = x + 0.5 >= m_offset.x() && y + 0.5 >= m_offset.y() && mapX < mapSize.width()
                               && mapY < mapSize.height();
            if (!onMap)
                continue;
            // Zoomed out, each texel stands for the top-left one of its square of map pixels.
            const int step = 1 << MapTileCutter(QImage(mapSize, QImage::Format_ARGB32)).levelFor(m_scale);
            // The integer division rounds down to a multiple of the step: with step 2, map pixel
            // (301, 77) is expected in the colour of (300, 76).
            const QRgb expected = mapPixel(mapX / step * step, mapY / step * step);
            // The expected colour is opaque, so the grabbed alpha is left out of the comparison.
            const QRgb shown = shot.pixel(x, y) | 0xFF000000;
            if (shown != expected) {
                *firstDifference = QStringLiteral("window (%1, %2): shown %3, map pixel (%4, %5) is %6")
                                       .arg(x).arg(y).arg(shown, 8, 16).arg(mapX).arg(mapY).arg(expected, 8, 16);
                return false;
            }
        }
    }
    return true;
}

void tst_TiledMapImage::showsTheMapsPixels_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<QPointF>("offset");
    // The window shows map pixels 300 to 1500 by 200 to 1000, which touch three tile columns and
    // two rows.
    QTest::newRow("one to one, six tiles in the window") << qreal(1) << QPointF(-300, -200);
    QTest::newRow("magnified") << qreal(5) << QPointF(-2000, -1500);
    QTest::newRow("zoomed out to half") << qreal(0.5) << QPointF(0, 0);
    QTest::newRow("zoomed out, whole map") << qreal(0.3) << QPointF(100, 50);
    // The map ends at window (1100, 700), so the narrow last column and the low last row are both
    // in view.
    QTest::newRow("panned to the far corner") << qreal(1) << QPointF(-1000, -600);
}

void tst_TiledMapImage::showsTheMapsPixels()
{
    QFETCH(qreal, scale);
    QFETCH(QPointF, offset);
    m_mapImage->setProperty("source", QUrl(QStringLiteral("image://MapProvider/localisationMap")));
    QObject* mapScale = m_root->property("mapScale").value<QObject*>();
    mapScale->setProperty("xScale", scale);
    mapScale->setProperty("yScale", scale);
    m_mapImage->setPosition(offset);
    m_scale = scale;
    m_offset = offset;
    QString difference;
    // Each try grabs a new frame, which gives tiles left over from one frame the chance to appear
    // in a later one.
    QTRY_VERIFY2_WITH_TIMEOUT(showsMap(&difference), qPrintable(difference), 10000);
}

void tst_TiledMapImage::widenedWindowShowsMoreOfTheMap()
{
    // At scale 1 and no offset this window lies within the first tile; widened, it needs six. Only
    // the window's size changes in between, nothing on the item.
    m_window->resize(300, 200);
    QTRY_COMPARE(m_window->size(), QSize(300, 200));
    m_mapImage->setProperty("source", QUrl(QStringLiteral("image://MapProvider/localisationMap")));
    QString difference;
    QTRY_VERIFY2_WITH_TIMEOUT(showsMap(&difference), qPrintable(difference), 10000);

    m_window->resize(1200, 800);
    QTRY_COMPARE(m_window->size(), QSize(1200, 800));
    QTRY_VERIFY2_WITH_TIMEOUT(showsMap(&difference), qPrintable(difference), 10000);
}

void tst_TiledMapImage::answersAsAnImage()
{
    QCOMPARE(m_mapImage->property("status").toInt(), int(TiledMapImage::Null));
    QVERIFY(m_mapImage->property("source").toUrl().isEmpty());

    QSignalSpy status(m_mapImage, SIGNAL(statusChanged()));
    m_mapImage->setProperty("source", QUrl(QStringLiteral("image://MapProvider/localisationMap")));
    // No event loop runs between setting the source and this count, so the map has to be ready at
    // once, with a single change of status.
    QCOMPARE(status.count(), 1);
    QCOMPARE(m_mapImage->property("status").toInt(), int(TiledMapImage::Ready));
    QCOMPARE(m_mapImage->property("sourceSize").toSize(), mapSize);
    QCOMPARE(m_mapImage->implicitWidth(), qreal(mapSize.width()));

    // A layer with no map yet shows nothing.
    m_mapImage->setProperty("source", QUrl(QStringLiteral("image://MapProvider/navigationMap")));
    // init() sets only the localisation map, so this source has none, and the item has to drop the
    // map it showed before.
    QCOMPARE(m_mapImage->property("status").toInt(), int(TiledMapImage::Null));
    QVERIFY(m_mapImage->property("sourceSize").toSize().isEmpty());
}

int main(int argc, char** argv)
{
    // Drawn with OpenGL in a window on the X display, as the console draws its map.
    qputenv("QT_QPA_PLATFORM", "xcb");
    // Both variables have to be settled before the application object exists, which is why this
    // test has its own main().
    qunsetenv("QT_QUICK_BACKEND");
    QGuiApplication app(argc, argv);
    tst_TiledMapImage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tiledmapimage.moc"
