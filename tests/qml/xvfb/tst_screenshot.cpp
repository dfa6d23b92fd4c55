// The console's real window on an X display, connected to the fleet-server test peer that publishes a map: the
// grabbed window is kept as a PNG in the build tree and checked for the main toolbar and the map's pixels; the
// fleet's drawings as the map shows them at two zooms; and the keyboard as it reaches a window that no window
// manager activated.
#include "AppSettings.h"
#include "ConsoleStartup.h"
#include "MyCom.h"

#include "tivtest_fleetserverpeer.h"
#include "tivtest_layoutdocuments.h"
#include "tivtest_privatehome.h"
#include "tivtest_qmlwarnings.h"

#include <tiv_korvella_api2_functions.h>

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QRgb wallColour = qRgb(0, 0, 0);
const QRgb freeColour = qRgb(255, 255, 255);

// Left half walls, right half free space: 80 x 60 cells of 5 cm.
QByteArray halfWallMap()
{
    QImage image(80, 60, QImage::Format_RGB32);
    image.fill(freeColour);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width() / 2; ++x)
            image.setPixel(x, y, wallColour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The share of the pixels of `area` for which `matches` holds.
double shareOf(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& matches)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += matches(image.pixel(x, y)) ? 1 : 0;
    return double(count) / (area.width() * area.height());
}

bool dark(QRgb pixel)
{
    return qRed(pixel) < 40 && qGreen(pixel) < 40 && qBlue(pixel) < 40;
}

// The item named `name` in the window's scene, or null.
QQuickItem* sceneItem(QQuickItem* root, const QString& name)
{
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem* found = sceneItem(child, name))
            return found;
    }
    return nullptr;
}

bool light(QRgb pixel)
{
    return qRed(pixel) > 215 && qGreen(pixel) > 215 && qBlue(pixel) > 215;
}

// The window as drawn in a frame after the last change, or a null image when no frame comes.
QImage grabbedFrame(QQuickWindow* window)
{
    QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
    // The map shows what reaches into the window once per turn after the view changed: one frame more.
    for (int frame = 0; frame < 2; ++frame) {
        window->update();
        if (!swapped.wait(10000))
            return QImage();
    }
    return window->grabWindow().scaled(window->size()).convertToFormat(QImage::Format_RGB32);
}

// The share of the pixels of `area` that differ between the two pictures.
double changedShare(const QImage& before, const QImage& after, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += before.pixel(x, y) != after.pixel(x, y) ? 1 : 0;
    return double(count) / (area.width() * area.height());
}

bool near(QRgb pixel, QRgb colour)
{
    return qAbs(qRed(pixel) - qRed(colour)) < 40 && qAbs(qGreen(pixel) - qGreen(colour)) < 40
        && qAbs(qBlue(pixel) - qBlue(colour)) < 40;
}

// The window as drawn after the last change, also kept as a PNG under that name.
QImage frameOf(QQuickWindow* window, const QString& name)
{
    const QImage shot = grabbedFrame(window);
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots/%1.png").arg(name);
    QDir().mkpath(QFileInfo(path).path());
    shot.save(path);
    return shot;
}

} // namespace

class tst_screenshot : public QObject
{
    Q_OBJECT

private:
    const tivtest::PrivateHome m_home;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    std::unique_ptr<tivtest::FleetServerPeer> m_peer;
    QQuickWindow* m_window = nullptr;

private slots:
    void initTestCase()
    {
        tivtest::failOnQmlWarningMessages();
        QStandardPaths::setTestModeEnabled(true);
        ConsoleStartup::nameApplication();
        QSettings().clear();
        ConsoleStartup::registerMetaTypes();
        ConsoleStartup::createEagerObjects();
        ConsoleStartup::registerQmlTypes();
        m_engine = ConsoleStartup::loadMainWindow();
        QCOMPARE(m_engine->rootObjects().size(), 1);
        m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().first());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_peer = std::make_unique<tivtest::FleetServerPeer>();
    }

    void cleanupTestCase()
    {
        tiv::korvella::api2::shutdown();
        m_engine.reset();
        m_peer.reset();
    }

    void windowShowsToolbarAndMap()
    {
        MyCom::_impl->setServerAddress(m_peer->address());
        MyCom::_impl->establishConnection();
        QTRY_COMPARE_WITH_TIMEOUT(MyCom::_impl->connectionStatus(), 2, 10000);

        // Placed at scene (100, 300), 400 x 300 pixels at 5 cm a cell: window pixels while the view is unmoved.
        tivtest::FleetServerPeer::Map map;
        map.data = halfWallMap();
        map.width = 80;
        map.height = 60;
        map.resolution = 0.05;
        map.offsetx = 1;
        map.offsety = -6;
        QVERIFY(m_peer->publishMap(tivtest::FleetServerPeer::MapLayer::Localisation, map));
        auto* mapImage = m_window->findChild<QQuickItem*>(QStringLiteral("mapImage"));
        QVERIFY(mapImage);
        QTRY_COMPARE_WITH_TIMEOUT(mapImage->property("status").toInt(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(mapImage->property("x").toDouble(), 100.0, 10000);

        // A frame drawn after the map arrived.
        QSignalSpy swapped(m_window, &QQuickWindow::frameSwapped);
        m_window->update();
        QVERIFY(swapped.wait(10000));
        const QImage shot = m_window->grabWindow();
        QCOMPARE(shot.size(), m_window->size() * m_window->effectiveDevicePixelRatio());
        const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots/main-window.png");
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QVERIFY(shot.save(path));
        const QImage image = shot.scaled(m_window->size()).convertToFormat(QImage::Format_RGB32);

        // The toolbar: a black strip along the bottom with its light icons on it.
        const QRect toolbar(0, m_window->height() - 75, m_window->width(), 75);
        QVERIFY(shareOf(image, toolbar, dark) > 0.3);
        QVERIFY(shareOf(image, toolbar, [](QRgb pixel) { return !dark(pixel); }) > 0.02);
        // The map: walls on the left half, free space on the right (grid lines may cross both).
        QVERIFY(shareOf(image, QRect(110, 310, 180, 280), dark) > 0.9);
        QVERIFY(shareOf(image, QRect(310, 310, 180, 280), light) > 0.9);
        // Beside the map the window's blue background shows.
        const QRgb beside = image.pixel(50, 450);
        QVERIFY(qBlue(beside) > qRed(beside) + 60);
    }

    // Goal poses of every kind and stations of every type drawn where they stand, near and far; both pictures are
    // kept for a look at what the operator sees.
    void layoutMarkersDrawn()
    {
        QVERIFY(m_peer->publishDocument(tivtest::FleetServerPeer::Document::GoalPoses,
            R"({"DATA": [{"id": 1, "x": 1, "y": -0.6, "phi": 0, "type": "pose"},
                         {"id": 22, "x": 2.5, "y": -0.6, "phi": 90, "type": "parking"},
                         {"id": 333, "x": 4, "y": -0.6, "phi": 30, "type": "charging"}]})"));
        QVERIFY(m_peer->publishDocument(tivtest::FleetServerPeer::Document::Stations,
            R"({"DATA": [{"id": 4, "x": 0.5, "y": -2.2, "phi": 0, "numBelts": 3, "stationType": "CS-BXS",
                          "dockingType": "LASER", "approachLocation": 1},
                         {"id": 55, "x": 2.5, "y": -2.2, "phi": 45, "numBelts": 1, "stationType": "SMALL-BXS",
                          "dockingType": "LASER", "approachLocation": 22},
                         {"id": 666, "x": 4.5, "y": -2.2, "phi": 0, "numBelts": 2, "stationType": "MANUAL-STATION",
                          "dockingType": "VISION", "approachLocation": -1}]})"));
        QQuickItem* goalPoses = sceneItem(m_window->contentItem(), QStringLiteral("goalPoses"));
        QQuickItem* stations = sceneItem(m_window->contentItem(), QStringLiteral("stations"));
        QVERIFY(goalPoses && stations);
        const auto markers = [&] {
            QList<QQuickItem*> found;
            for (QQuickItem* layer : {goalPoses, stations}) {
                for (QQuickItem* child : layer->childItems()) {
                    if (child->objectName() == QLatin1String("goalPose")
                        || child->objectName() == QLatin1String("station"))
                        found << child;
                }
            }
            return found;
        };
        QTRY_COMPARE_WITH_TIMEOUT(markers().size(), 6, 10000);

        auto* map = m_window->property("mapItem").value<QQuickItem*>();
        QVERIFY(map);
        for (const double zoom : {1.0, 0.4}) {
            map->setProperty("scaleFactor", zoom);
            map->setProperty("xtrans", 0);
            map->setProperty("ytrans", 0);
            goalPoses->setVisible(false);
            stations->setVisible(false);
            const QImage bare = grabbedFrame(m_window);
            goalPoses->setVisible(true);
            stations->setVisible(true);
            const QString name = QStringLiteral("layout-markers-%1").arg(zoom == 1.0 ? "near" : "far");
            const QImage shown = frameOf(m_window, name);
            QVERIFY(!bare.isNull() && !shown.isNull());
            for (QQuickItem* marker : markers()) {
                const QRect area = marker->mapRectToScene(QRectF(0, 0, marker->width(), marker->height()))
                                       .toAlignedRect()
                                       .intersected(QRect(QPoint(0, 0), m_window->size()));
                QVERIFY2(!area.isEmpty() && changedShare(bare, shown, area) > 0.1,
                         qPrintable(marker->objectName() + QLatin1Char(' ') + name));
            }
        }
        // The next pictures are taken of a map at its own scale, without these markers.
        map->setProperty("scaleFactor", 1);
        QVERIFY(m_peer->publishDocument(tivtest::FleetServerPeer::Document::Stations, R"({"DATA": []})"));
        QVERIFY(m_peer->publishDocument(tivtest::FleetServerPeer::Document::GoalPoses, R"({"DATA": []})"));
        QTRY_VERIFY_WITH_TIMEOUT(markers().isEmpty(), 10000);
    }

    // The fleet's drawings above the map, on the window's background: a red line, a white circle with a blue
    // outline, a red disc and two texts, at the map's own scale and zoomed in.
    void drawingsAtTwoZooms()
    {
        AppSettings::_impl->setShowDebugVis(true);
        QVERIFY(tivtest::layoutdocuments::publishDrawings(*m_peer,
            R"({"lines":[{"key":"l","x0":1,"y0":-0.5,"x1":4,"y1":-0.5,"width":0.1,"color":"red"}],)"
            R"("circles":[{"key":"c","x":2,"y":-1.5,"radius":0.5,"lineWidth":0.05,"color":"blue","fillColor":"white"},)"
            R"({"key":"d","x":3.5,"y":-1.5,"radius":0.3,"lineWidth":0,"color":"red","fillColor":"red"}],)"
            R"("texts":[{"key":"t","text":"Hall 7","x":1,"y":-2.3},)"
            R"({"key":"u","text":"Dock","x":3.5,"y":-2.3,"color":"red","font.pixelSize":20,"font.bold":true}]})"));
        QQuickItem* layer = sceneItem(m_window->contentItem(), QStringLiteral("debugVis"));
        QVERIFY(layer);
        QTRY_COMPARE_WITH_TIMEOUT(layer->childItems().size(), 5, 10000);
        const auto red = [](QRgb pixel) { return near(pixel, qRgb(255, 0, 0)); };
        const auto blue = [](QRgb pixel) { return near(pixel, qRgb(0, 0, 255)); };

        QImage image = frameOf(m_window, QStringLiteral("drawings-zoom-1"));
        QVERIFY(!image.isNull());
        QVERIFY(red(image.pixel(250, 50)));
        QVERIFY(near(image.pixel(200, 150), qRgb(255, 255, 255)));
        QVERIFY(blue(image.pixel(200, 103)));
        QVERIFY(red(image.pixel(350, 150)));
        QVERIFY(shareOf(image, QRect(100, 230, 50, 16), blue) > 0.03);
        QVERIFY(shareOf(image, QRect(350, 230, 50, 22), red) > 0.05);

        // Zoomed in 2.5 times, scene (100, 30) at window (50, 50).
        QObject* map = m_window->property("mapItem").value<QObject*>();
        QVERIFY(map);
        map->setProperty("scaleFactor", 2.5);
        map->setProperty("xtrans", -200);
        map->setProperty("ytrans", -25);
        image = frameOf(m_window, QStringLiteral("drawings-zoom-2.5"));
        QVERIFY(!image.isNull());
        QVERIFY(red(image.pixel(425, 100)));
        QVERIFY(near(image.pixel(300, 350), qRgb(255, 255, 255)));
        QVERIFY(blue(image.pixel(300, 233)));
        QVERIFY(shareOf(image, QRect(50, 550, 125, 40), blue) > 0.05);
        map->setProperty("scaleFactor", 1);
        map->setProperty("xtrans", 0);
        map->setProperty("ytrans", 0);
        QVERIFY(tivtest::layoutdocuments::publishDrawings(*m_peer, "{}"));
        QTRY_VERIFY_WITH_TIMEOUT(layer->childItems().isEmpty(), 10000);
        AppSettings::_impl->setShowDebugVis(false);
    }

    // On a display without a window manager a click does not activate a window, and keys reach no item of a window
    // that is not active: the new map's name box takes the keyboard when it opens, so the name can be typed at once
    // even while another window had it.
    void newMapNameTakesTypingAtOnce()
    {
        QWindow other;
        other.resize(50, 50);
        other.show();
        other.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(!m_window->isActive());

        const int mapManagementMode = 10;
        m_window->setProperty("userInteractionMode", mapManagementMode);
        QQuickItem* create = sceneItem(m_window->contentItem(), QStringLiteral("createButton"));
        QVERIFY(create);
        QTRY_VERIFY(create->isVisible());
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier,
                          create->mapToScene(QPointF(create->width() / 2, create->height() / 2)).toPoint());
        QQuickItem* field = sceneItem(m_window->contentItem(), QStringLiteral("inputField"));
        QVERIFY(field);
        QTRY_VERIFY_WITH_TIMEOUT(field->hasActiveFocus(), 10000);
        QTest::keyClick(m_window, Qt::Key_Backspace);
        QTest::keyClick(m_window, Qt::Key_2);
        QCOMPARE(field->property("text").toString(), QStringLiteral("NewMa2"));

        QQuickItem* cancel = sceneItem(m_window->contentItem(), QStringLiteral("cancelImage"));
        QVERIFY(cancel);
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier,
                          cancel->mapToScene(QPointF(cancel->width() / 2, cancel->height() / 2)).toPoint());
        m_window->setProperty("userInteractionMode", 0);
    }
};

QTEST_MAIN(tst_screenshot)

#include "tst_screenshot.moc"
