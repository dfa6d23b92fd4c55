// The map with a moving fleet against the same window without robots: 100 robot peers report poses at 10 Hz,
// one of them also its laser scan and navigation plan, shown on the map. The window redraws continuously under
// an X server (Xvfb when none is given) for 10 s per run; prints frames per second, the 99th-percentile frame
// time, the main thread's CPU time per second and the items in the window's scene for both runs, and their ratio
// (goal: at least 0.8).

#include "bench_ConsoleWindow.h"
#include "bench_SceneItems.h"
#include "bench_Table.h"
#include "bench_ThreadCpu.h"

#include "MyPlant4.h"
#include "Robot.h"
#include "RobotContainer.h"

#include "tivtest_fleetserverpeer.h"
#include "tivtest_robotpeer.h"

#include <tiv_korvella_api2_functions.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int robotCount = 100;
constexpr int runMs = 10000;
constexpr int reportPeriodMs = 100;

struct Run
{
    double framesPerSecond = 0;
    double p99FrameMs = 0;
    double cpuPerSecond = 0;
};

// Redraws the window without pause for the given time and records every frame's interval.
Run measureFrames(QQuickWindow &window, int durationMs)
{
    std::vector<double> intervals;
    QElapsedTimer clock;
    qint64 last = -1;
    const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last >= 0)
            intervals.push_back(double(now - last) / 1e6);
        last = now;
        window.update();
    });
    const double cpuAtStart = bench::threadCpuSeconds();
    clock.start();
    window.update();
    while (clock.elapsed() < durationMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const double cpu = bench::threadCpuSeconds() - cpuAtStart;
    QObject::disconnect(connection);

    Run run;
    run.framesPerSecond = double(intervals.size()) / seconds;
    run.cpuPerSecond = cpu / seconds;
    if (!intervals.empty()) {
        std::sort(intervals.begin(), intervals.end());
        run.p99FrameMs = intervals[std::min(intervals.size() - 1, size_t(std::ceil(0.99 * intervals.size())) - 1)];
    }
    return run;
}

QByteArray robotTable(const std::vector<std::unique_ptr<tivtest::RobotPeer>> &robots)
{
    QStringList entries;
    for (size_t i = 0; i < robots.size(); ++i)
        entries << QStringLiteral("{\"id\": %1, \"ipaddress\": \"%2\", \"state\": \"idle\"}")
                       .arg(i + 1)
                       .arg(robots[i]->address());
    return "{\"DATA\": [" + entries.join(QLatin1Char(',')).toLatin1() + "]}";
}

QByteArray navigationPlan(double phase)
{
    QStringList points;
    for (int i = 0; i < 100; ++i)
        points << QStringLiteral("{\"x\": %1, \"y\": %2, \"c\": %3}")
                      .arg(i * 0.05)
                      .arg(std::sin(phase + i * 0.1))
                      .arg((i % 10) / 10.0);
    return "{\"DATA\": [" + points.join(QLatin1Char(',')).toLatin1() + "]}";
}

// Reports every robot's pose at 10 Hz from its own thread, the first robot's scan and plan too, until stopped.
class FleetMotion
{
public:
    explicit FleetMotion(std::vector<std::unique_ptr<tivtest::RobotPeer>> &robots)
        : m_thread([this, &robots] { run(robots); })
    {
    }
    ~FleetMotion()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    void run(std::vector<std::unique_ptr<tivtest::RobotPeer>> &robots)
    {
        const QVariantMap scanParameters{{QStringLiteral("angle_min"), -M_PI},
                                         {QStringLiteral("angle_increment"), 2 * M_PI / 540},
                                         {QStringLiteral("range_max"), 20.0}};
        QVector<float> ranges(540);
        auto next = std::chrono::steady_clock::now();
        for (int tick = 0; !m_stop; ++tick) {
            const double phase = tick * 0.05;
            for (size_t i = 0; i < robots.size(); ++i) {
                const double angle = phase + double(i) * 2 * M_PI / double(robots.size());
                robots[i]->publishPose(10 * std::cos(angle), 10 * std::sin(angle), angle + M_PI / 2);
            }
            for (int i = 0; i < ranges.size(); ++i)
                ranges[i] = float(3 + std::sin(phase + i * 0.05));
            robots[0]->publishScan(0, ranges, {}, scanParameters);
            robots[0]->publishJsonWithData(32, navigationPlan(phase));
            next += std::chrono::milliseconds(reportPeriodMs);
            std::this_thread::sleep_until(next);
        }
    }

    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace

int main(int argc, char **argv)
{
    // Frames need a display: without one, run again under a virtual X server.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("BENCH_FLEET_VIEW_UNDER_XVFB")) {
        qputenv("BENCH_FLEET_VIEW_UNDER_XVFB", "1");
        QStringList arguments{QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x1024x24"),
                              QString::fromLocal8Bit(argv[0])};
        return QProcess::execute(QStringLiteral("xvfb-run"), arguments);
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QStandardPaths::setTestModeEnabled(true);
    auto app = bench::startConsoleApplication(argc, argv);

    auto fleet = std::make_unique<tivtest::FleetServerPeer>();
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = bench::showConsoleWindow(*fleet, engine, QSize(1280, 1000));
    if (!window)
        return 1;
    QCoreApplication::processEvents();

    const Run empty = measureFrames(*window, runMs);
    const int emptyItems = bench::sceneItemCount(*window);

    std::vector<std::unique_ptr<tivtest::RobotPeer>> robots;
    for (int i = 0; i < robotCount; ++i)
        robots.push_back(std::make_unique<tivtest::RobotPeer>());
    // The table is sent until the fleet link has subscribed and the console knows every robot.
    const QByteArray table = robotTable(robots);
    const bool allKnown = QTest::qWaitFor([&] {
        fleet->publishDocument(tivtest::FleetServerPeer::Document::RobotTable, table);
        return QTest::qWaitFor([] { return RobotContainer::_impl->count() == robotCount; }, 500);
    }, 15000);
    if (!allKnown) {
        qWarning("bench_fleet_view: the console knows %d robots", RobotContainer::_impl->count());
        return 1;
    }
    // Robot items come a slice per frame: robot 1 shows its scan and plan once its item is there.
    const auto itemOfRobot = [window](int id) {
        QVariant item;
        QMetaObject::invokeMethod(window, "robotFromId", Q_RETURN_ARG(QVariant, item), Q_ARG(QVariant, id));
        return item.value<QQuickItem *>();
    };
    QQuickItem *robotItem = nullptr;
    if (!QTest::qWaitFor([&] { return (robotItem = itemOfRobot(1)) != nullptr; }, 15000)) {
        qWarning("bench_fleet_view: robot 1 has no item on the map");
        return 1;
    }
    RobotContainer::_impl->findRobot(1)->setScanEnabled(true);
    robotItem->setProperty("showNavigationPlan", true);
    QCoreApplication::processEvents();

    Run fleetRun;
    {
        FleetMotion motion(robots);
        // Let the robot links connect and the first poses arrive before measuring.
        QTest::qWait(2000);
        fleetRun = measureFrames(*window, runMs);
    }
    const int fleetItems = bench::sceneItemCount(*window);
    // The shown robot's scan view (a pool of 600 points) and plan view, apart from what every robot costs.
    int viewItems = 0;
    for (const char *view : {"laserScanVis", "navigationPlanVis"}) {
        if (const auto *item = robotItem->property(view).value<QQuickItem *>())
            viewItems += bench::sceneItemCount(item);
    }
    // A robot that only moves: its own item, which holds all its parts but those in the map layer.
    const QQuickItem *movingRobotItem = itemOfRobot(2);
    const int movingRobotItems = movingRobotItem ? bench::sceneItemCount(movingRobotItem) : 0;

    bench::Table table_(QStringLiteral("Map view with %1 robots moving at 10 Hz (one with scan and plan), %2 s per run")
                            .arg(robotCount)
                            .arg(runMs / 1000),
                        {QStringLiteral("window"), QStringLiteral("frames/s"), QStringLiteral("p99 frame ms"),
                         QStringLiteral("main-thread CPU s/s"), QStringLiteral("scene items")});
    table_.addRow({QStringLiteral("no robots"), bench::formatNumber(empty.framesPerSecond),
                   bench::formatNumber(empty.p99FrameMs), bench::formatNumber(empty.cpuPerSecond),
                   QString::number(emptyItems)});
    table_.addRow({QStringLiteral("%1 robots").arg(robotCount), bench::formatNumber(fleetRun.framesPerSecond),
                   bench::formatNumber(fleetRun.p99FrameMs), bench::formatNumber(fleetRun.cpuPerSecond),
                   QString::number(fleetItems)});
    const double ratio = empty.framesPerSecond > 0 ? fleetRun.framesPerSecond / empty.framesPerSecond : 0;
    table_.addNote(QStringLiteral("frame-rate ratio (fleet / empty): %1 (goal >= 0.8)").arg(bench::formatNumber(ratio)));
    table_.addNote(QStringLiteral("scene items per robot: %1 in the window, %2 in the item of robot 2, besides %3 in "
                                  "the scan and plan views of robot 1")
                       .arg(bench::formatNumber(double(fleetItems - emptyItems - viewItems) / robotCount))
                       .arg(movingRobotItems)
                       .arg(viewItems));
    table_.addNote(QStringLiteral("scene graph backend: %1")
                       .arg(QQuickWindow::sceneGraphBackend().isEmpty() ? QStringLiteral("default (OpenGL)")
                                                                        : QQuickWindow::sceneGraphBackend()));
    table_.print();

    tiv::korvella::api2::shutdown();
    engine.reset();
    robots.clear();
    fleet.reset();
    app.reset();
    return 0;
}
