// bench_console: the whole console (main.qml with the real singletons) connected to a simulated fleet of 100
// robots for 30 s on an X display, against the console connected to a fleet with no robots. Prints frames per
// second, the 99th-percentile frame time, the main thread's CPU share, the memory and the items in the window's
// scene of each, and their ratios.
// A third run keeps the 100 robots out of the map view's sight, which parts what drawing them costs from what
// taking in their streams costs.
// Without a display it starts itself again under xvfb-run -a. Each fleet runs in a child process
// (korvella-simfleet), each console in a child of its own, so that neither run's memory reaches the other.
#include "ConsoleStartup.h"
#include "MyCom.h"
#include "RobotContainer.h"
#include "bench_ProcessMemory.h"
#include "bench_SceneItems.h"
#include "bench_Table.h"
#include "bench_ThreadCpu.h"

#include <tiv_korvella_api2_functions.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

#ifndef KORVELLA_SIMFLEET_PATH
#define KORVELLA_SIMFLEET_PATH "korvella-simfleet"
#endif

namespace {

const int loadedRobots = 100;
const int measuredSeconds = 30;
const int earlySecond = 10;
const char phaseArgument[] = "--phase";
const char outOfViewArgument[] = "out-of-view";
// Where the map view's scene is moved for the out-of-view run: far beyond any robot of the hall.
const int outOfViewTranslation = -1000000;

// Runs the event loop for `ms` milliseconds, or until `done` holds (checked whenever events were processed).
template<typename Done>
bool runUntil(Done done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return done();
}

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// One console against one simulated fleet; prints "RESULT fps p99ms cpuPercent rss10KiB rss30KiB peakKiB items".
int runPhase(int argc, char **argv, int robots, bool outOfView)
{
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);

    QProcess fleet;
    fleet.start(QStringLiteral(KORVELLA_SIMFLEET_PATH),
                {QStringLiteral("--robots"), QString::number(robots), QStringLiteral("--port"), QStringLiteral("0")});
    if (!fleet.waitForStarted() || !runUntil([&] { return fleet.canReadLine(); }, 60000)) {
        out << "ERROR the simulated fleet did not start" << Qt::endl;
        return 1;
    }
    const QString address = QString::fromLatin1(fleet.readLine()).section(QLatin1Char(' '), 1, 1);

    ConsoleStartup::nameApplication();
    ConsoleStartup::registerMetaTypes();
    ConsoleStartup::createEagerObjects();
    ConsoleStartup::registerQmlTypes();
    auto engine = ConsoleStartup::loadMainWindow();
    auto *window = engine->rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine->rootObjects().first());
    if (!window) {
        out << "ERROR main.qml did not load" << Qt::endl;
        return 1;
    }
    MyCom::_impl->setServerAddress(address);
    MyCom::_impl->establishConnection();
    if (!runUntil([&] { return MyCom::_impl->connectionStatus() == 2 && RobotContainer::_impl->count() == robots; },
                  120000)) {
        out << "ERROR the console did not take in the fleet" << Qt::endl;
        return 1;
    }
    runFor(2000); // the robot links come up and the first images arrive
    if (outOfView) {
        QObject *mapView = window->property("mapItem").value<QObject *>();
        if (!mapView) {
            out << "ERROR the window has no map view" << Qt::endl;
            return 1;
        }
        mapView->setProperty("xtrans", outOfViewTranslation);
    }

    // Frames as fast as the console draws them: every swapped frame asks for the next one.
    std::vector<qint64> swaps;
    swaps.reserve(100000);
    QElapsedTimer clock;
    QObject::connect(window, &QQuickWindow::frameSwapped, window,
                     [&] {
                         swaps.push_back(clock.nsecsElapsed());
                         window->update();
                     },
                     Qt::DirectConnection);
    bench::ProcessMemory memory;
    clock.start();
    const double cpuStart = bench::threadCpuSeconds();
    window->update();
    runFor(earlySecond * 1000);
    const qint64 residentEarly = memory.residentKiB();
    runFor((measuredSeconds - earlySecond) * 1000);
    const double cpu = bench::threadCpuSeconds() - cpuStart;
    const double elapsed = clock.nsecsElapsed() / 1e9;
    const qint64 residentLate = memory.residentKiB();
    QObject::disconnect(window, &QQuickWindow::frameSwapped, window, nullptr);

    std::vector<double> frameMs;
    for (size_t i = 1; i < swaps.size(); ++i)
        frameMs.push_back((swaps[i] - swaps[i - 1]) / 1e6);
    std::sort(frameMs.begin(), frameMs.end());
    const double p99 = frameMs.empty() ? 0 : frameMs[std::min(frameMs.size() - 1, frameMs.size() * 99 / 100)];
    out << "RESULT " << (swaps.size() / elapsed) << ' ' << p99 << ' ' << (100 * cpu / elapsed) << ' '
        << residentEarly << ' ' << residentLate << ' ' << memory.peakKiB() << ' ' << bench::sceneItemCount(*window)
        << Qt::endl;

    tiv::korvella::api2::shutdown();
    engine.reset();
    fleet.terminate();
    fleet.waitForFinished();
    return 0;
}

struct Figures
{
    double fps = 0, p99Ms = 0, cpuPercent = 0, residentEarlyKiB = 0, residentLateKiB = 0, peakKiB = 0, items = 0;
};

bool measure(int robots, Figures &figures, bool outOfView = false)
{
    QProcess phase;
    phase.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{QString::fromLatin1(phaseArgument), QString::number(robots)};
    if (outOfView)
        arguments.append(QString::fromLatin1(outOfViewArgument));
    phase.start(QCoreApplication::applicationFilePath(), arguments);
    if (!phase.waitForFinished((measuredSeconds + 300) * 1000))
        return false;
    const QString output = QString::fromLocal8Bit(phase.readAllStandardOutput());
    const QRegularExpressionMatch result = QRegularExpression(QStringLiteral("RESULT (.*)")).match(output);
    if (!result.hasMatch()) {
        QTextStream(stderr) << output;
        return false;
    }
    const QStringList values = result.captured(1).split(QLatin1Char(' '));
    if (values.size() != 7)
        return false;
    figures = Figures{values[0].toDouble(), values[1].toDouble(), values[2].toDouble(), values[3].toDouble(),
                      values[4].toDouble(), values[5].toDouble(), values[6].toDouble()};
    return true;
}

QString mib(double kib)
{
    return bench::formatNumber(kib / 1024) + QStringLiteral(" MB");
}

} // namespace

int main(int argc, char **argv)
{
    if ((argc == 3 || argc == 4) && qstrcmp(argv[1], phaseArgument) == 0)
        return runPhase(argc, argv, QByteArray(argv[2]).toInt(), argc == 4 && qstrcmp(argv[3], outOfViewArgument) == 0);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        QStringList arguments{QStringLiteral("-a"), QString::fromLocal8Bit(argv[0])};
        return QProcess::execute(QStringLiteral("xvfb-run"), arguments);
    }
    QCoreApplication app(argc, argv);
    Figures idle;
    Figures loaded;
    Figures unseen;
    if (!measure(0, idle) || !measure(loadedRobots, loaded) || !measure(loadedRobots, unseen, true)) {
        QTextStream(stderr) << "bench_console: a run failed\n";
        return 1;
    }
    bench::Table table(QStringLiteral("Console against a simulated fleet, %1 s each (software renderer)").arg(measuredSeconds),
                       {QStringLiteral("fleet"), QStringLiteral("frames/s"), QStringLiteral("p99 frame"),
                        QStringLiteral("main-thread CPU"), QStringLiteral("RSS at 10 s"), QStringLiteral("RSS at 30 s"),
                        QStringLiteral("peak RSS"), QStringLiteral("scene items")});
    auto row = [&](const QString &name, const Figures &f) {
        table.addRow({name, bench::formatNumber(f.fps), bench::formatNumber(f.p99Ms) + QStringLiteral(" ms"),
                      bench::formatNumber(f.cpuPercent) + QStringLiteral(" %"), mib(f.residentEarlyKiB),
                      mib(f.residentLateKiB), mib(f.peakKiB), QString::number(f.items)});
    };
    row(QStringLiteral("no robots"), idle);
    row(QStringLiteral("%1 robots").arg(loadedRobots), loaded);
    row(QStringLiteral("%1 robots out of view").arg(loadedRobots), unseen);
    table.addNote(QStringLiteral("frame rate ratio %1 (goal at least 0.8)")
                      .arg(bench::formatNumber(idle.fps > 0 ? loaded.fps / idle.fps : 0)));
    table.addNote(QStringLiteral("with the robots out of view %1: what remains is taking in their streams")
                      .arg(bench::formatNumber(idle.fps > 0 ? unseen.fps / idle.fps : 0)));
    table.addNote(QStringLiteral("scene items per robot: %1")
                      .arg(bench::formatNumber((loaded.items - idle.items) / loadedRobots)));
    table.addNote(QStringLiteral("peak memory growth %1 (goal under 200 MB)").arg(mib(loaded.peakKiB - idle.peakKiB)));
    table.addNote(QStringLiteral("growth from the 10th to the 30th second with %1 robots: %2 (goal none)")
                      .arg(loadedRobots)
                      .arg(mib(loaded.residentLateKiB - loaded.residentEarlyKiB)));
    table.print();
    return 0;
}
