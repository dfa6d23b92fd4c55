// Twenty robots stream into the console: each robot peer publishes its pose at 50 Hz and a 1081-point laser
// scan at 20 Hz. Measured once into 20 Robot models with their links pumped every 50 ms (scan shown), and
// once into 20 bare protocol clients subscribed to the same topics: the main thread's CPU time per second
// and the age of the newest pose when it reaches the model (or the bare client). The ratio of the two is
// the cost of the application layer. Goals: main-thread CPU under 25% of a core, median pose age under two
// pump periods (100 ms).

#include "DebugObjects.h"
#include "Robot.h"
#include "RobotContainer.h"

#include "tiv_korvella_rpc_Client.h"
#include "tivtest_robotpeer.h"

#include "tiv_korvella_api2_functions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int robotCount = 20;
constexpr int poseIntervalMs = 20;
constexpr int scanIntervalMs = 50;
constexpr int scanPoints = 1081;
constexpr int warmUpMs = 1500;
constexpr int measureMs = 4000;
constexpr double pumpPeriodMs = 50;

QElapsedTimer sharedClock;

double nowMs()
{
    return sharedClock.nsecsElapsed() / 1e6;
}

double threadCpuMs()
{
    timespec spent{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
    return spent.tv_sec * 1e3 + spent.tv_nsec / 1e6;
}

/// Publishes every peer's pose and scan from a thread of its own; the pose's x carries its send time.
class Publisher : public QObject
{
public:
    explicit Publisher(std::vector<std::unique_ptr<tivtest::RobotPeer>>& peers)
        : m_peers(peers)
    {
        m_ranges.resize(scanPoints);
        for (int i = 0; i < scanPoints; ++i)
            m_ranges[i] = 2.0f + float(i % 100) / 100.0f;
        m_intensities = m_ranges;
        m_scanParameters = {{"angle_min", -2.35}, {"angle_increment", 4.7 / scanPoints}, {"range_max", 30.0}};
    }
    void start()
    {
        auto* pose = new QTimer(this);
        pose->setTimerType(Qt::PreciseTimer);
        connect(pose, &QTimer::timeout, this, [this] {
            for (auto& peer : m_peers)
                peer->publishPose(nowMs(), 1.0, 0.5, 0, 0, 0, ++m_sequence);
        });
        pose->start(poseIntervalMs);
        auto* scan = new QTimer(this);
        scan->setTimerType(Qt::PreciseTimer);
        connect(scan, &QTimer::timeout, this, [this] {
            for (auto& peer : m_peers)
                peer->publishScan(0, m_ranges, m_intensities, m_scanParameters);
        });
        scan->start(scanIntervalMs);
    }

private:
    std::vector<std::unique_ptr<tivtest::RobotPeer>>& m_peers;
    QVector<float> m_ranges;
    QVector<float> m_intensities;
    QVariantMap m_scanParameters;
    unsigned int m_sequence = 0;
};

struct Figures
{
    double cpuPercent = 0;
    double medianAgeMs = 0;
    double p95AgeMs = 0;
    int poses = 0;
};

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

/// Warms up, then measures the main thread while poses arrive; `record` is fed the ages.
template<typename Setup>
Figures measure(Setup setUp)
{
    std::vector<double> ages;
    bool measuring = false;
    auto holder = setUp([&](double sentMs) {
        if (measuring)
            ages.push_back(nowMs() - sentMs);
    });
    runFor(warmUpMs);
    measuring = true;
    const double cpuBefore = threadCpuMs();
    const double wallBefore = nowMs();
    runFor(measureMs);
    const double cpu = threadCpuMs() - cpuBefore;
    const double wall = nowMs() - wallBefore;
    measuring = false;
    holder.reset();

    Figures figures;
    figures.cpuPercent = 100.0 * cpu / wall;
    figures.poses = int(ages.size());
    if (!ages.empty()) {
        std::sort(ages.begin(), ages.end());
        figures.medianAgeMs = ages[ages.size() / 2];
        figures.p95AgeMs = ages[std::min(ages.size() - 1, ages.size() * 95 / 100)];
    }
    return figures;
}

/// The application: a robot list with 20 robots, each linked to its peer and showing its scan.
struct Application
{
    DebugObjects drawings;
    RobotContainer robots;
    Application() { RobotContainer::_impl = &robots; DebugObjects::_impl = &drawings; }
    ~Application()
    {
        const QVariantList all = robots.robots();
        for (const QVariant& robot : all)
            robots.removeRobot(robot.value<Robot*>()->id());
    }
};

/// The baseline: one bare protocol client per peer, subscribed to pose and scan, in the main thread.
struct BareClients
{
    std::vector<std::unique_ptr<tiv::korvella::rpc::Client>> clients;
};

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Only figures on the terminal.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type >= QtWarningMsg)
            fprintf(stderr, "%s\n", qPrintable(message));
    });
    qRegisterMetaType<NavigationPlan>("NavigationPlan");
    sharedClock.start();

    std::vector<std::unique_ptr<tivtest::RobotPeer>> peers;
    for (int i = 0; i < robotCount; ++i)
        peers.emplace_back(new tivtest::RobotPeer);
    QThread publisherThread;
    Publisher publisher(peers);
    publisher.moveToThread(&publisherThread);
    publisherThread.start();
    QMetaObject::invokeMethod(&publisher, [&publisher] { publisher.start(); });

    const Figures bare = measure([&](auto record) {
        auto clients = std::make_unique<BareClients>();
        for (auto& peer : peers) {
            auto* client = new tiv::korvella::rpc::Client;
            // Set up as the robot links set up their connections.
            client->setLocalIPCEnabled(false);
            client->setMultiThreadedSerializationEnabled(true);
            client->setAddress(peer->address());
            // Topics are enabled once the server's channel configuration is known.
            QObject::connect(client, &tiv::korvella::rpc::Client::is_connected, client, [client] {
                client->set_tiv_korvella_rpc_pose_enabled(true);
                client->set_tiv_korvella_rpc_scan0_enabled(true);
            });
            QObject::connect(client, &tiv::korvella::rpc::Client::pose_changed,
                             [record](double x, double, double, double, double, double, unsigned int) { record(x); });
            client->connectToServer();
            clients->clients.emplace_back(client);
        }
        return clients;
    });

    const Figures application = measure([&](auto record) {
        auto application = std::make_unique<Application>();
        for (int i = 0; i < robotCount; ++i) {
            auto* robot = new Robot(i + 1);
            application->robots.addRobot(robot);
            robot->setScanEnabled(true);
            robot->setAddress(peers[size_t(i)]->address());
            QObject::connect(robot, &Robot::poseChanged, [robot, record] { record(robot->pose()->x()); });
        }
        return application;
    });

    QMetaObject::invokeMethod(&publisher, [&publisher] {
        qDeleteAll(publisher.children());
        QThread::currentThread()->quit();
    });
    publisherThread.wait();

    printf("Robot stream: %d robots, pose %d Hz, %d-point scan %d Hz, %d s measured\n", robotCount,
           1000 / poseIntervalMs, scanPoints, 1000 / scanIntervalMs, measureMs / 1000);
    printf("%-28s %14s %14s %10s %10s\n", "receiver", "main CPU %", "pose age med", "p95 ms", "poses");
    printf("%-28s %14.1f %11.1f ms %10.1f %10d\n", "bare protocol clients", bare.cpuPercent, bare.medianAgeMs,
           bare.p95AgeMs, bare.poses);
    printf("%-28s %14.1f %11.1f ms %10.1f %10d\n", "Robot models (50 ms pump)", application.cpuPercent,
           application.medianAgeMs, application.p95AgeMs, application.poses);
    printf("ratio application/bare: CPU %.2f, pose age %.2f\n",
           bare.cpuPercent > 0 ? application.cpuPercent / bare.cpuPercent : 0.0,
           bare.medianAgeMs > 0 ? application.medianAgeMs / bare.medianAgeMs : 0.0);
    printf("goals: main-thread CPU < 25%% of a core: %s; pose age median < %.0f ms (2 pump periods): %s\n",
           application.cpuPercent < 25 ? "met" : "MISSED", 2 * pumpPeriodMs,
           application.medianAgeMs < 2 * pumpPeriodMs ? "met" : "MISSED");
    peers.clear();
    tiv::korvella::api2::shutdown();
    return 0;
}
