// The map view's frame rate with large maps: the console's real window, connected to the fleet-server test peer,
// panned and zoomed by a script for 10 s first with no map and then with a 4000 x 4000 localisation map and
// navigation map. Prints frames per second and the 99th-percentile frame time of both, and their ratio.
// Needs an X display: bench/run.sh starts it under xvfb-run.
#include "ConsoleStartup.h"
#include "MyCom.h"

#include "tivtest_fleetserverpeer.h"

#include <tiv_korvella_api2_functions.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int mapSide = 4000;
constexpr int runMs = 10000;

struct Figures
{
    double framesPerSecond = 0;
    double p99FrameMs = 0;
    int frames = 0;
};

// A hall plan: free space with walls every 200 cells and shelves between them.
QByteArray hallMap(QRgb wall, QRgb free)
{
    QImage image(mapSide, mapSide, QImage::Format_RGB32);
    image.fill(free);
    QPainter painter(&image);
    for (int i = 0; i < mapSide; i += 200) {
        painter.fillRect(i, 0, 4, mapSide, QColor(wall));
        painter.fillRect(0, i, mapSide, 4, QColor(wall));
        painter.fillRect(i + 60, 40, 20, mapSide - 80, QColor(wall));
    }
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Pans and zooms the map for runMs, one step per frame, and measures the time between frames.
Figures run(QQuickWindow& window, QQuickItem& map)
{
    std::vector<double> frameMs;
    QElapsedTimer clock;
    QElapsedTimer sinceLastFrame;
    const auto step = [&] {
        const double t = clock.elapsed() / 1000.0;
        // Between the whole hall in view and a close-up, wandering across it.
        map.setProperty("scaleFactor", 0.06 + 0.25 * (1 + std::sin(t * 0.9)) / 2);
        map.setProperty("xtrans", int(300 - 600 * (1 + std::sin(t * 0.7))));
        map.setProperty("ytrans", int(400 - 600 * (1 + std::cos(t * 0.5))));
    };
    // The render thread may signal frames after the run; they go with this receiver.
    QObject receiver;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &receiver, [&] {
        if (sinceLastFrame.isValid())
            frameMs.push_back(sinceLastFrame.nsecsElapsed() / 1e6);
        sinceLastFrame.restart();
        step();
        window.update();
    });
    clock.start();
    step();
    window.update();
    // Runs the event loop for the measured time; the frames counted are the result, not the wait's outcome.
    (void)QTest::qWaitFor([&] { return clock.elapsed() >= runMs; }, runMs + 1000);
    QObject::disconnect(&window, nullptr, &receiver, nullptr);

    Figures figures;
    figures.frames = int(frameMs.size());
    if (frameMs.empty())
        return figures;
    figures.framesPerSecond = figures.frames * 1000.0 / clock.elapsed();
    std::sort(frameMs.begin(), frameMs.end());
    figures.p99FrameMs = frameMs[std::min(frameMs.size() - 1, size_t(frameMs.size() * 0.99))];
    return figures;
}

void print(const char* name, const Figures& figures)
{
    std::printf("  %-26s %8d %10.1f %14.2f\n", name, figures.frames, figures.framesPerSecond, figures.p99FrameMs);
}

} // namespace

int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    auto app = std::make_unique<QGuiApplication>(argc, argv);
    ConsoleStartup::nameApplication();
    QSettings().clear();
    ConsoleStartup::registerMetaTypes();
    ConsoleStartup::createEagerObjects();
    ConsoleStartup::registerQmlTypes();
    auto engine = ConsoleStartup::loadMainWindow();
    auto* window = engine->rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine->rootObjects().first());
    if (!window || !QTest::qWaitForWindowExposed(window)) {
        std::fprintf(stderr, "bench_map_view: the window did not show (is there an X display?)\n");
        return 1;
    }
    auto* map = qvariant_cast<QQuickItem*>(window->property("mapItem"));
    auto* mapImage = window->findChild<QQuickItem*>(QStringLiteral("mapImage"));
    auto* navMapImage = window->findChild<QQuickItem*>(QStringLiteral("navMapImage"));
    if (!map || !mapImage || !navMapImage) {
        std::fprintf(stderr, "bench_map_view: the map view was not found\n");
        return 1;
    }

    auto peerOwner = std::make_unique<tivtest::FleetServerPeer>();
    tivtest::FleetServerPeer& peer = *peerOwner;
    MyCom::_impl->setServerAddress(peer.address());
    MyCom::_impl->establishConnection();
    if (!QTest::qWaitFor([] { return MyCom::_impl->connectionStatus() == 2; }, 10000)) {
        std::fprintf(stderr, "bench_map_view: no connection to the fleet-server peer\n");
        return 1;
    }

    const Figures empty = run(*window, *map);

    tivtest::FleetServerPeer::Map localisation;
    localisation.data = hallMap(qRgb(0, 0, 0), qRgb(255, 255, 255));
    localisation.width = mapSide;
    localisation.height = mapSide;
    localisation.resolution = 0.05;
    localisation.offsetx = -100;
    localisation.offsety = -100;
    tivtest::FleetServerPeer::Map navigation = localisation;
    navigation.data = hallMap(qRgb(200, 0, 0), qRgb(0, 0, 0));
    peer.publishMap(tivtest::FleetServerPeer::MapLayer::Navigation, navigation);
    peer.publishMap(tivtest::FleetServerPeer::MapLayer::Localisation, localisation);
    const auto ready = [](QQuickItem* image) {
        return image->property("status").toInt() == 1 && image->property("sourceSize").toSize() == QSize(mapSide, mapSide);
    };
    if (!QTest::qWaitFor([&] { return ready(mapImage) && ready(navMapImage); }, 60000)) {
        std::fprintf(stderr, "bench_map_view: the maps did not arrive\n");
        return 1;
    }
    const Figures withMaps = run(*window, *map);

    std::printf("Map view, %d ms of scripted pan and zoom per case (%s scene graph)\n", runMs,
                qPrintable(QQuickWindow::sceneGraphBackend().isEmpty() ? QStringLiteral("default")
                                                                        : QQuickWindow::sceneGraphBackend()));
    std::printf("  %-26s %8s %10s %14s\n", "case", "frames", "fps", "p99 frame ms");
    print("empty map", empty);
    print("4000 x 4000 maps, 2 layers", withMaps);
    const double ratio = empty.framesPerSecond > 0 ? withMaps.framesPerSecond / empty.framesPerSecond : 0;
    std::printf("  frame rate ratio (maps / empty): %.2fx (goal at least 0.80x)\n", ratio);
    std::fflush(stdout);

    peerOwner.reset();
    ConsoleStartup::shutDown(std::move(engine), std::move(app));
    return 0;
}
