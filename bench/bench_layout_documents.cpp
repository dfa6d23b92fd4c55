// The whole window taking in the fleet server's layout documents at full size: a path network of 10 000 node
// positions in 12 000 paths, 10 000 goal poses, 10 000 stations, a drawings document of 10 000 entries and a path
// status of 10 000 points, then the network rebroadcast with one node moved, then every document again with every
// position changed, then small documents. For each document the table gives the time until the map shows all of
// it, the longest gap between two frames meanwhile (the window is asked for a frame after every frame), and the
// resident memory before, at the peak and after; beside it, as the baseline, the time a model of its own takes
// for the same document in the same run. The map leaves items outside the window out of the picture: such an item
// counts as shown once it stands at its place; one in the window must be visible. Run it under a display server:
// xvfb-run -a bench_layout_documents.

#include "DebugDrawingsLayer.h"
#include "DebugLineItem.h"
#include "DebugObjects.h"
#include "GoalPoseContainer.h"
#include "PathNetwork.h"
#include "PathNetworkLoader.h"
#include "PathStatus.h"
#include "PathStatusLayer.h"
#include "StationsContainer.h"
#include "bench_ConsoleWindow.h"
#include "bench_ProcessMemory.h"
#include "bench_Table.h"
#include "tivtest_fleetserverpeer.h"
#include "tivtest_layoutdocuments.h"

#include <tiv_korvella_api2_functions.h>

#include <malloc.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPolygonF>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

namespace documents = tivtest::layoutdocuments;
using documents::gridPosition;

constexpr int entries = 10000;
constexpr int smallEntries = 10;
constexpr int pathCount = 12000;
constexpr int smallPathCount = 10;
constexpr int shownTimeoutMs = 180000;
// After a document shows, frames are watched a while longer: work it leaves for later counts as its stall.
constexpr int settleMs = 500;
// A console that grows beyond this is stopped before it takes the machine with it.
constexpr qint64 ceilingKiB = 6 * 1024 * 1024;

enum class Kind { Network, GoalPoses, Stations, Drawings, PathStatus };

/// Where the map shows the reference point of the document's probe entry, in scene pixels.
QPointF scenePoint(QPointF metres)
{
    return QPointF(100 * metres.x(), -100 * metres.y());
}

struct Step
{
    QString name;
    Kind kind;
    QByteArray document;
    /// Items the document gives; 0 for the path network, whose caps the model applies.
    int items = 0;
    /// The scene point at which the item of one entry stands once the document shows.
    QPointF probe;
};

Step networkStep(const QString& name, int paths, double shift, bool moved = false)
{
    return {name, Kind::Network, documents::network(paths, shift, moved), 0,
            scenePoint(QPointF(shift + (moved ? 0.5 : 0), 0))};
}

Step goalPosesStep(const QString& name, int count, double shift)
{
    return {name, Kind::GoalPoses, documents::goalPoses(count, shift), count, scenePoint(gridPosition(count - 1, shift))};
}

Step stationsStep(const QString& name, int count, double shift)
{
    return {name, Kind::Stations, documents::stations(count, shift), count,
            scenePoint(gridPosition(count - 1, shift) + QPointF(0, 0.5))};
}

Step drawingsStep(const QString& name, int count, double shift)
{
    return {name, Kind::Drawings, documents::drawings(count, shift), count,
            scenePoint(gridPosition(count - 1, shift) + QPointF(0.5, 0.75))};
}

Step pathStatusStep(const QString& name, int count, double shift)
{
    return {name, Kind::PathStatus, documents::pathStatus(count, shift), count,
            scenePoint(gridPosition(count - 1, shift) + QPointF(0, 0.25))};
}

/// Every document shifts its positions from the one before, so that each step's probe stands where no earlier
/// step put anything.
std::vector<Step> steps()
{
    return {networkStep(QStringLiteral("network"), pathCount, 0),
            goalPosesStep(QStringLiteral("goal poses"), entries, 0),
            stationsStep(QStringLiteral("stations"), entries, 0),
            drawingsStep(QStringLiteral("drawings"), entries, 0),
            pathStatusStep(QStringLiteral("path status"), entries, 0),
            networkStep(QStringLiteral("network, one node moved"), pathCount, 0, true),
            networkStep(QStringLiteral("network, all moved"), pathCount, 0.25),
            goalPosesStep(QStringLiteral("goal poses, all moved"), entries, 0.25),
            stationsStep(QStringLiteral("stations, all moved"), entries, 0.25),
            drawingsStep(QStringLiteral("drawings, all moved"), entries, 0.25),
            pathStatusStep(QStringLiteral("path status, all moved"), entries, 0.25),
            networkStep(QStringLiteral("network, small"), smallPathCount, 1),
            goalPosesStep(QStringLiteral("goal poses, small"), smallEntries, 1),
            stationsStep(QStringLiteral("stations, small"), smallEntries, 1),
            drawingsStep(QStringLiteral("drawings, small"), smallEntries, 1),
            pathStatusStep(QStringLiteral("path status, small"), smallEntries, 1)};
}

/// Models of their own, fed the same documents in the same order as the console's: the baseline.
class BaselineModels
{
public:
    double loadMs(const Step& step)
    {
        QElapsedTimer clock;
        clock.start();
        switch (step.kind) {
        case Kind::Network: setNetworkAndAwaitIt(step.document); break;
        case Kind::GoalPoses: m_goalPoses.load(step.document); break;
        case Kind::Stations: m_stations.load(step.document); break;
        case Kind::Drawings: m_drawings.loadData(-1, step.document, {}); break;
        case Kind::PathStatus: m_pathStatus.setLayout(step.document.constData(), uint(step.document.size())); break;
        }
        return clock.nsecsElapsed() / 1e6;
    }

private:
    // A large network is read on a worker thread: the model's time runs until it has taken the document in.
    void setNetworkAndAwaitIt(const QByteArray& document)
    {
        QEventLoop loop;
        bool read = false;
        const QMetaObject::Connection connection = QObject::connect(
            PathNetworkLoader::shared().get(), &PathNetworkLoader::documentRead, &loop,
            [&](const QByteArray& bytes) {
                read = read || bytes == document;
                if (read)
                    loop.quit();
            });
        m_network.setNetwork(document);
        if (!read) {
            QTimer::singleShot(shownTimeoutMs, &loop, &QEventLoop::quit);
            loop.exec();
        }
        QObject::disconnect(connection);
    }

    PathNetwork m_network;
    GoalPoseContainer m_goalPoses;
    StationsContainer m_stations;
    DebugObjects m_drawings;
    PathStatus m_pathStatus;
};

/// The longest gap between two frames while it watches; it asks for the next frame after every frame.
class StallMeter
{
public:
    explicit StallMeter(QQuickWindow* window) : m_window(window)
    {
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (m_last >= 0)
                m_longestNs = std::max(m_longestNs, now - m_last);
            m_last = now;
            m_window->update();
        });
        m_clock.start();
    }

    void restart()
    {
        m_last = m_clock.nsecsElapsed();
        m_longestNs = 0;
        m_window->update();
    }

    /// Counts the time since the last frame too: a window stalled to the end has had no frame to close its gap.
    double longestMs() const { return std::max(m_longestNs, m_clock.nsecsElapsed() - m_last) / 1e6; }

private:
    QQuickWindow* m_window;
    QElapsedTimer m_clock;
    qint64 m_last = -1;
    qint64 m_longestNs = 0;
};

/// Tells when the first frame that shows a document is on the screen. The window is looked at once a frame, after
/// the frame's polish (where the map makes its items) and before the frame is synchronised: a look walks every
/// item of a layer, and looking after every event would take from the main thread that is measured. The first
/// frame swapped after a synchronisation that followed a look finding everything shown is the frame that shows it.
/// A frame whose synchronisation changed nothing to draw (the last items made lie outside the window) is not
/// rendered and never swapped: the screen already shows all there is, from the end of that synchronisation.
class ShownFrame
{
public:
    using Clock = std::chrono::steady_clock;

    explicit ShownFrame(QQuickWindow* window)
    {
        QObject::connect(
            window, &QQuickWindow::afterAnimating, window,
            [this] {
                if (m_look && !m_lookFound && m_look())
                    m_lookFound = true;
            },
            Qt::DirectConnection);
        // All on the render thread, which synchronises, renders and swaps one frame after the other.
        QObject::connect(
            window, &QQuickWindow::afterSynchronizing, window,
            [this] {
                if (m_lookFound && !m_synchronised) {
                    m_synchronisedAt = Clock::now();
                    m_renderedSince = false;
                    m_synchronised = true;
                }
            },
            Qt::DirectConnection);
        QObject::connect(
            window, &QQuickWindow::afterRendering, window, [this] { m_renderedSince = true; },
            Qt::DirectConnection);
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window, [this] { showAt(Clock::now()); }, Qt::DirectConnection);
        QObject::connect(
            window, &QQuickWindow::beforeSynchronizing, window,
            [this] {
                if (m_synchronised && !m_renderedSince)
                    showAt(m_synchronisedAt);
            },
            Qt::DirectConnection);
    }

    /// Watches for the first frame in which `look` holds.
    void watch(std::function<bool()> look)
    {
        m_look = std::move(look);
        m_shown = false;
        m_synchronised = false;
        m_lookFound = false;
    }

    bool shown() const { return m_shown; }
    Clock::time_point shownAt() const { return m_shownAt; }

private:
    void showAt(Clock::time_point time)
    {
        if (m_synchronised && !m_shown) {
            m_shownAt = time;
            m_shown = true;
        }
    }

    std::function<bool()> m_look;
    std::atomic<bool> m_lookFound{false};
    std::atomic<bool> m_synchronised{false};
    // Render thread only.
    Clock::time_point m_synchronisedAt;
    bool m_renderedSince = false;
    std::atomic<bool> m_shown{false};
    Clock::time_point m_shownAt;
};

QQuickItem* findItem(QQuickItem* root, const QString& name)
{
    if (root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findItem(child, name))
            return found;
    return nullptr;
}

/// How the map shows one kind of document: its items, children of one layer, and each item's reference point.
struct Layer
{
    QQuickItem* layer = nullptr;
    QStringList itemNames;
    std::function<QPointF(QQuickItem*)> reference;

    /// The window's rectangle in the layer's coordinates, bounding it when the map is turned.
    QRectF window() const
    {
        const QSizeF size = layer->window()->size();
        QPolygonF corners;
        for (const QPointF& corner : {QPointF(0, 0), QPointF(size.width(), 0), QPointF(0, size.height()),
                                      QPointF(size.width(), size.height())})
            corners << layer->mapFromScene(corner);
        return corners.boundingRect();
    }

    /// An item of the layer that the map shows, or would show if the whole layer were shown. The map leaves out
    /// items outside the window; one whose own rectangle lies in the window must be shown.
    bool isShown(QQuickItem* item, const QRectF& window) const
    {
        if (!itemNames.contains(item->objectName()))
            return false;
        if (item->isVisible() || !layer->isVisible())
            return true;
        return !QRectF(item->position(), item->size()).intersects(window);
    }

    int count() const
    {
        const QRectF view = window();
        int count = 0;
        for (QQuickItem* item : layer->childItems())
            count += isShown(item, view) ? 1 : 0;
        return count;
    }

    bool hasItemAt(QPointF probe) const
    {
        const QRectF view = window();
        for (QQuickItem* item : layer->childItems()) {
            if (!isShown(item, view))
                continue;
            const QPointF point = reference(item);
            if (std::abs(point.x() - probe.x()) < 0.5 && std::abs(point.y() - probe.y()) < 0.5)
                return true;
        }
        return false;
    }

    bool shows(int expected, QPointF probe) const { return count() == expected && hasItemAt(probe); }
};

QPointF centre(QQuickItem* item)
{
    return QPointF(item->x() + item->width() / 2, item->y() + item->height() / 2);
}

int modelNodeCount()
{
    int nodes = 0;
    for (const Path* path : PathNetwork::_impl->paths())
        nodes += path->count();
    return nodes;
}

struct Result
{
    double shownMs = -1;
    double stallMs = 0;
    qint64 beforeKiB = 0;
    qint64 peakKiB = 0;
    qint64 afterKiB = 0;
};

QString megabytes(qint64 kib)
{
    return bench::formatNumber(kib / 1024.0);
}

/// Ends the process when its resident memory passes the ceiling, also while the main thread is blocked; the
/// figures of the documents before are on standard error by then.
class MemoryCeiling
{
public:
    explicit MemoryCeiling(const std::atomic<const char*>& step)
        : m_thread([this, &step] {
              const bench::ProcessMemory memory;
              while (!m_stop) {
                  if (memory.residentKiB() > ceilingKiB) {
                      fprintf(stderr, "%s: resident memory above %lld MB, stopped\n", step.load(),
                              ceilingKiB / 1024);
                      std::_Exit(2);
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(200));
              }
          })
    {
    }
    ~MemoryCeiling()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        fprintf(stderr, "bench_layout_documents draws the window: run it under xvfb-run -a\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    auto app = bench::startConsoleApplication(argc, argv);

    const std::vector<Step> plan = steps();
    std::vector<double> modelMs;
    {
        BaselineModels baseline;
        for (const Step& step : plan)
            modelMs.push_back(baseline.loadMs(step));
    }

    tivtest::FleetServerPeer peer;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow* window = bench::showConsoleWindow(peer, engine, QSize(1280, 1000));
    if (!window)
        return 1;
    // The path editor's mode, in which the network's node handles show too.
    window->setProperty("userInteractionMode", 5);
    QTest::qWait(500);

    QQuickItem* scene = window->contentItem();
    const Layer nodes{findItem(scene, QStringLiteral("pathNodes")), {QStringLiteral("node")}, centre};
    const Layer lines{findItem(scene, QStringLiteral("pathLines")), {QStringLiteral("line")}, centre};
    const Layer goalPoses{findItem(scene, QStringLiteral("goalPoses")), {QStringLiteral("goalPose")}, centre};
    const Layer stations{findItem(scene, QStringLiteral("stations")), {QStringLiteral("station")},
                         [](QQuickItem* item) { return QPointF(item->x(), item->y() + item->height() / 2); }};
    const Layer drawings{findItem(scene, QStringLiteral("debugVis")),
                         {QStringLiteral("debugVisLine"), QStringLiteral("debugVisCircle"),
                          QStringLiteral("debugVisText")},
                         centre};
    // Lines and circles outside the window have no item: the layer tells which of the drawings wait there.
    auto* drawingsLayer = qobject_cast<DebugDrawingsLayer*>(drawings.layer);
    // The probe is the document's last drawing, a line.
    const auto drawingsShow = [&](int expected, QPointF probe) {
        if (drawings.count() + drawingsLayer->outsideCount() != expected)
            return false;
        if (drawings.hasItemAt(probe))
            return true;
        auto* line = qobject_cast<LineDebugObject*>(
            DebugObjects::_impl->object(-1, QStringLiteral("d%1").arg(expected - 1)));
        if (!line || !drawingsLayer->waitsOutside(line))
            return false;
        const QPointF place = DebugLineItem::rectOf(*line).center();
        return std::abs(place.x() - probe.x()) < 0.5 && std::abs(place.y() - probe.y()) < 0.5;
    };
    // The path status draws its points itself: it tells what its next frame shows.
    const auto* pathStatus = qobject_cast<PathStatusLayer*>(findItem(scene, QStringLiteral("pathStatusVis")));
    bool allLayers = pathStatus != nullptr && drawingsLayer != nullptr;
    for (const Layer* layer : {&nodes, &lines, &goalPoses, &stations, &drawings})
        allLayers = allLayers && layer->layer;
    if (!allLayers) {
        fprintf(stderr, "a layer of the map is missing\n");
        return 1;
    }
    // The probe is the document's last point, whose id is the number of points.
    const auto pathStatusShows = [pathStatus](int expected, QPointF probe) {
        const QPointF place = pathStatus->shownPlaceOf(expected).toPointF();
        return pathStatus->shownPointCount() == expected && std::abs(place.x() - probe.x()) < 0.5
            && std::abs(place.y() - probe.y()) < 0.5;
    };
    const auto shown = [&](const Step& step) {
        switch (step.kind) {
        case Kind::Network: {
            const int modelNodes = modelNodeCount();
            return modelNodes > 0 && nodes.shows(modelNodes, step.probe)
                && lines.count() == modelNodes - PathNetwork::_impl->paths().size();
        }
        case Kind::GoalPoses: return goalPoses.shows(step.items, step.probe);
        case Kind::Stations: return stations.shows(step.items, step.probe);
        case Kind::Drawings: return drawingsShow(step.items, step.probe);
        case Kind::PathStatus: return pathStatusShows(step.items, step.probe);
        }
        return false;
    };

    bench::ProcessMemory memory;
    StallMeter stalls(window);
    ShownFrame shownFrame(window);
    const qint64 startKiB = memory.residentKiB();
    std::vector<Result> results;
    std::vector<QByteArray> stepNames;
    for (const Step& step : plan)
        stepNames.push_back(step.name.toUtf8());
    std::atomic<const char*> current{stepNames.front().constData()};
    const MemoryCeiling ceiling(current);
    for (size_t i = 0; i < plan.size(); ++i) {
        const Step& step = plan[i];
        current = stepNames[i].constData();
        Result result;
        memory.openPeakWindow();
        result.beforeKiB = memory.residentKiB();
        stalls.restart();
        QElapsedTimer clock;
        clock.start();
        const ShownFrame::Clock::time_point publishedAt = ShownFrame::Clock::now();
        const bool published = step.kind == Kind::Drawings
            ? documents::publishDrawings(peer, step.document)
            : peer.publishDocument(step.kind == Kind::Network ? tivtest::FleetServerPeer::Document::PathNetwork
                                   : step.kind == Kind::GoalPoses ? tivtest::FleetServerPeer::Document::GoalPoses
                                   : step.kind == Kind::Stations  ? tivtest::FleetServerPeer::Document::Stations
                                                                  : tivtest::FleetServerPeer::Document::PathLayout,
                                   step.document);
        if (!published) {
            fprintf(stderr, "the peer refused the document \"%s\"\n", qPrintable(step.name));
            return 1;
        }
        shownFrame.watch([&] { return shown(step); });
        while (!shownFrame.shown() && clock.elapsed() < shownTimeoutMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const bool isShown = shownFrame.shown();
        if (isShown)
            result.shownMs = std::chrono::duration<double, std::milli>(shownFrame.shownAt() - publishedAt).count();
        shownFrame.watch(nullptr);
        QTest::qWait(settleMs);
        result.stallMs = stalls.longestMs();
        result.peakKiB = memory.peakKiB();
        result.afterKiB = memory.residentKiB();
        results.push_back(result);
        fprintf(stderr, "%s: model %.1f ms, shown %s ms, longest stall %.1f ms, MB before %lld, peak %lld, after %lld\n",
                qPrintable(step.name), modelMs[i], isShown ? qPrintable(QString::number(result.shownMs, 'f', 1)) : "never",
                result.stallMs, result.beforeKiB / 1024, result.peakKiB / 1024, result.afterKiB / 1024);
    }

    bench::Table table(QStringLiteral("Layout documents on the map, window 1280 x 1000, path editor mode"),
                       {QStringLiteral("document"), QStringLiteral("model ms"), QStringLiteral("shown ms"),
                        QStringLiteral("ratio (goal <= 5)"), QStringLiteral("longest stall ms"),
                        QStringLiteral("MB before"), QStringLiteral("MB peak"), QStringLiteral("MB after")});
    bool goalsMet = true;
    for (size_t i = 0; i < plan.size(); ++i) {
        const Result& r = results[i];
        const bool oneNodeMoved = plan[i].name == QStringLiteral("network, one node moved");
        const double ratio = r.shownMs >= 0 && modelMs[i] > 0 ? r.shownMs / modelMs[i] : -1;
        goalsMet = goalsMet && r.shownMs >= 0 && ratio <= 5 && r.stallMs <= (oneNodeMoved ? 50 : 250)
            && (!oneNodeMoved || r.afterKiB - r.beforeKiB < 5 * 1024);
        table.addRow({plan[i].name, bench::formatNumber(modelMs[i]),
                      r.shownMs >= 0 ? bench::formatNumber(r.shownMs) : QStringLiteral("> %1").arg(shownTimeoutMs),
                      ratio >= 0 ? bench::formatNumber(ratio) : QStringLiteral("-"), bench::formatNumber(r.stallMs),
                      megabytes(r.beforeKiB), megabytes(r.peakKiB), megabytes(r.afterKiB)});
    }
    const qint64 endKiB = results.back().afterKiB;
    goalsMet = goalsMet && endKiB - startKiB <= 100 * 1024;
    table.addNote(QStringLiteral("model: the same document taken in by models of their own in the same run; "
                                 "shown: from publishing until a frame shows every item at its new place "
                                 "(items outside the window: standing there, left out of the picture)"));
    table.addNote(QStringLiteral("goals: every stall <= 250 ms; one node moved: stall <= 50 ms, growth < 5 MB; "
                                 "after the small documents within 100 MB of before the large ones"));
    table.addNote(QStringLiteral("network as the model holds it after the last step: %1 paths, %2 nodes")
                      .arg(PathNetwork::_impl->paths().size())
                      .arg(modelNodeCount()));
    table.addNote(QStringLiteral("resident memory before the large documents %1 MB, after the small ones %2 MB "
                                 "(growth %3 MB)")
                      .arg(megabytes(startKiB), megabytes(endKiB), megabytes(endKiB - startKiB)));
    // Tells memory the process still holds from memory its allocator keeps after freeing it.
    malloc_trim(0);
    table.addNote(QStringLiteral("after the small documents, once the allocator has returned its free pages: %1 MB")
                      .arg(megabytes(memory.residentKiB())));
    table.addNote(goalsMet ? QStringLiteral("all goals met") : QStringLiteral("goals SHORT"));
    table.print();

    tiv::korvella::api2::shutdown();
    engine.reset();
    app.reset();
    return 0;
}
