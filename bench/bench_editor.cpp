// The path-network editor on a large hall: the whole window with a network of 2 000 node positions and 2 500
// paths from the fleet-server test peer. A pointer drags a node for five seconds in the editor and pans the map
// for five seconds in the normal mode; the table gives the frames per second of both and their ratio, and the
// time from the editor's accept to the document's arrival at the peer. Run it under a real display server
// (xvfb-run) so that the scene is drawn as on a desk.

#include "PathNetwork.h"
#include "bench_ConsoleWindow.h"
#include "bench_Table.h"
#include "tivtest_fleetserverpeer.h"

#include <tiv_korvella_api2_functions.h>

#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <atomic>
#include <cmath>
#include <memory>

namespace {

constexpr int columns = 40;
constexpr int rows = 50; // 2 000 node positions
constexpr int pathCount = 2500;
constexpr double spacing = 1.0;
constexpr int dragMs = 5000;
constexpr double viewScale = 0.3;
constexpr int viewOffset = 40;
constexpr int normalMode = 0;
constexpr int editorMode = 5;

QByteArray node(int row, int column)
{
    return "<node><x>" + QByteArray::number(column * spacing) + "</x><y>" + QByteArray::number(-row * spacing)
        + "</y></node>";
}

/// Two-node paths between neighbouring grid positions: first every horizontal pair, then vertical pairs.
QByteArray makeDocument()
{
    QByteArray xml = "<root><paths>";
    int id = 0;
    const auto path = [&](const QByteArray& nodes) {
        ++id;
        xml += "<path id=\"" + QByteArray::number(id) + "\" direction=\"" + QByteArray::number(id % 3 + 1)
            + "\" width=\"1\"><nodes>" + nodes + "</nodes></path>";
    };
    for (int row = 0; row < rows && id < pathCount; ++row)
        for (int column = 0; column + 1 < columns && id < pathCount; ++column)
            path(node(row, column) + node(row, column + 1));
    for (int row = 0; row + 1 < rows && id < pathCount; ++row)
        for (int column = 0; column < columns && id < pathCount; ++column)
            path(node(row, column) + node(row + 1, column));
    return xml + "</paths><areas/></root>";
}

/// Where the window shows a grid position.
QPoint viewPoint(int row, int column)
{
    return QPoint(viewOffset + int(std::lround(100 * column * spacing * viewScale)),
                  viewOffset + int(std::lround(100 * row * spacing * viewScale)));
}

/// Holds the left button at `start` and moves the pointer on a figure of eight around it for `ms`; returns the
/// frames per second the window drew meanwhile.
double dragFramesPerSecond(QQuickWindow* window, QPoint start, int ms)
{
    std::atomic<int> frames{0};
    const QMetaObject::Connection counting =
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [&frames] { ++frames; }, Qt::DirectConnection);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, start);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        const double t = clock.elapsed() / 1000.0;
        const QPoint offset(int(80 * std::sin(t * 2.0)), int(40 * std::sin(t * 4.0)));
        QTest::mouseMove(window, start + offset);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const double seconds = clock.elapsed() / 1000.0;
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, start);
    QObject::disconnect(counting);
    return frames / seconds;
}

bool waitFor(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, 60000);
}

} // namespace

int main(int argc, char* argv[])
{
    auto app = bench::startConsoleApplication(argc, argv);
    tivtest::FleetServerPeer peer;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow* window = bench::showConsoleWindow(peer, engine, QSize(1280, 800));
    if (!window)
        return 1;
    QObject* mapItem = window->property("mapItem").value<QObject*>();
    mapItem->setProperty("scaleFactor", viewScale);
    mapItem->setProperty("xtrans", viewOffset);
    mapItem->setProperty("ytrans", viewOffset);

    const QByteArray document = makeDocument();
    QElapsedTimer building;
    building.start();
    peer.publishDocument(tivtest::FleetServerPeer::Document::PathNetwork, document);
    if (!waitFor([] { return PathNetwork::_impl->network().size() == pathCount; })) {
        fprintf(stderr, "the network did not arrive\n");
        return 1;
    }
    const double buildMs = building.nsecsElapsed() / 1e6;

    // A free spot of the map for the pan, a node in the middle of the view for the drag.
    window->setProperty("userInteractionMode", normalMode);
    const double normalFps = dragFramesPerSecond(window, viewPoint(10, 10), dragMs);
    mapItem->setProperty("xtrans", viewOffset);
    mapItem->setProperty("ytrans", viewOffset);

    window->setProperty("userInteractionMode", editorMode);
    QCoreApplication::processEvents();
    const double editorFps = dragFramesPerSecond(window, viewPoint(10, 10), dragMs);

    std::atomic<qint64> arrivedNs{-1};
    QElapsedTimer accepting;
    QObject::connect(&peer, &tivtest::FleetServerPeer::pathNetworkEdited, &peer,
                     [&](const QByteArray&) { arrivedNs = accepting.nsecsElapsed(); }, Qt::DirectConnection);
    accepting.start();
    QMetaObject::invokeMethod(window, "acceptClicked");
    const qint64 acceptReturnedNs = accepting.nsecsElapsed();
    waitFor([&] { return arrivedNs >= 0; });

    bench::Table table(QStringLiteral("Path-network editor, %1 node positions, %2 paths, %3 s drag, window 1280 x 800")
                           .arg(rows * columns)
                           .arg(pathCount)
                           .arg(dragMs / 1000),
                       {QStringLiteral("figure"), QStringLiteral("value")});
    table.addRow({QStringLiteral("normal mode, map pan: frames/s"), bench::formatNumber(normalFps)});
    table.addRow({QStringLiteral("editor, node drag: frames/s"), bench::formatNumber(editorFps)});
    table.addRow({QStringLiteral("ratio editor / normal (goal >= 0.8)"), bench::formatNumber(editorFps / normalFps)});
    table.addRow({QStringLiteral("accept call returns: ms"), bench::formatNumber(acceptReturnedNs / 1e6)});
    table.addRow({QStringLiteral("accept to document at the peer: ms"), bench::formatNumber(arrivedNs / 1e6)});
    table.addRow({QStringLiteral("broadcast to model built: ms"), bench::formatNumber(buildMs)});
    table.addNote(QStringLiteral("Frames are counted from the window's frameSwapped; the peer's receipt bounds the "
                                 "time the document left the console's socket from above."));
    table.print();

    tiv::korvella::api2::shutdown();
    engine.reset();
    app.reset();
    return 0;
}
