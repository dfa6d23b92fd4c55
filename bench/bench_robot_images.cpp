// The console's main thread and memory under heavy images and large robot tables: the real window with the
// fleet-server and robot test peers, on an X display (bench/run.sh starts it under xvfb-run). Five loads, one after the other:
// one 8192 x 8192 localisation map; 4096 x 4096 maps every 50 ms for 10 s; cost maps from 20 robots at 10 Hz
// for 10 s; a 1000-robot table at closed ports; then a one-robot table. For each it prints the longest main-thread
// stall (the longest time away from the event loop, and the longest gap between frames of a window that redraws
// without pause), the main thread's busy share and the resident memory at the peak and after; as baselines, the
// bare decode time of the same PNG and the idle console's memory and busy share.
// Goals: stall at most 0.25 s for the 4096 maps, the cost maps and the robot table, at most 1 s for the 8192 map;
// memory held after the 8192 map at most 1.5x the decoded image; after the one-robot table within 100 MB of before.

#include "bench_ConsoleWindow.h"
#include "bench_ProcessMemory.h"
#include "bench_Table.h"
#include "bench_ThreadCpu.h"

#include "Robot.h"
#include "RobotContainer.h"

#include "tivtest_fleetserverpeer.h"
#include "tivtest_robotpeer.h"

#include <tiv_korvella_api2_functions.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int bigMapSide = 8192;
constexpr int mapSide = 4096;
constexpr int mapPeriodMs = 50;
constexpr int streamMs = 10000;
constexpr int costMapRobots = 20;
constexpr int costMapPeriodMs = 100;
constexpr int costMapSide = 400;
constexpr int largeTable = 1000;
constexpr int settleMs = 3000;
constexpr double MiB = 1024.0 * 1024.0;

struct Figures
{
    double loopStallMs = 0;
    double frameGapMs = 0;
    double busyShare = 0;
    double peakMiB = 0;
    double afterMiB = 0;
    int threads = 0;
};

int threadCount()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("Threads:"))
            return line.mid(8).trimmed().toInt();
    }
    return 0;
}

// While it lives the window redraws without pause; it records the longest gap between frames, the longest time
// between turns of a 5 ms timer (time away from the event loop) and the main thread's CPU time.
class MainThreadMeter
{
public:
    explicit MainThreadMeter(QQuickWindow &window)
        : m_window(window)
    {
        m_memory.openPeakWindow();
        m_frames = QObject::connect(&window, &QQuickWindow::frameSwapped, &m_receiver, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (m_lastFrame >= 0)
                m_figures.frameGapMs = std::max(m_figures.frameGapMs, double(now - m_lastFrame) / 1e6);
            m_lastFrame = now;
            m_window.update();
        });
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, &m_receiver, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_figures.loopStallMs = std::max(m_figures.loopStallMs, double(now - m_lastTurn) / 1e6);
            m_lastTurn = now;
        });
        m_cpuAtStart = bench::threadCpuSeconds();
        m_clock.start();
        m_timer.start();
        window.update();
    }

    // Keeps the event loop running until the condition holds or the time is up; false on time-out.
    bool runUntil(const std::function<bool()> &done, int timeoutMs)
    {
        QElapsedTimer waited;
        waited.start();
        while (!done()) {
            if (waited.elapsed() > timeoutMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    void runFor(int ms)
    {
        QElapsedTimer waited;
        waited.start();
        runUntil([&] { return waited.elapsed() >= ms; }, ms + 1000);
    }

    Figures stop()
    {
        m_timer.stop();
        QObject::disconnect(m_frames);
        m_figures.busyShare = (bench::threadCpuSeconds() - m_cpuAtStart) / (double(m_clock.nsecsElapsed()) / 1e9);
        m_figures.peakMiB = double(m_memory.peakKiB()) / 1024.0;
        m_figures.afterMiB = double(m_memory.residentKiB()) / 1024.0;
        m_figures.threads = threadCount();
        return m_figures;
    }

private:
    QQuickWindow &m_window;
    QObject m_receiver;
    QTimer m_timer;
    QMetaObject::Connection m_frames;
    QElapsedTimer m_clock;
    qint64 m_lastFrame = -1;
    qint64 m_lastTurn = 0;
    double m_cpuAtStart = 0;
    bench::ProcessMemory m_memory;
    Figures m_figures;
};

QByteArray encode(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A hall plan as the fleet server sends it: grey free space, black walls and shelves, unknown grey outside.
QByteArray hallMap(int side, int shift)
{
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(205);
    QPainter painter(&image);
    painter.fillRect(side / 16, side / 16, side - side / 8, side - side / 8, QColor(254, 254, 254));
    for (int i = side / 16 + shift; i < side - side / 16; i += 200) {
        painter.fillRect(i, side / 16, 4, side - side / 8, Qt::black);
        painter.fillRect(side / 16, i, side - side / 8, 4, Qt::black);
        painter.fillRect(i + 60, side / 16 + 40, 20, side - side / 8 - 80, QColor(40, 40, 40));
    }
    painter.end();
    return encode(image);
}

double decodeMs(const QByteArray &png)
{
    QElapsedTimer clock;
    clock.start();
    QBuffer buffer;
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    const QImage image = reader.read();
    return image.isNull() ? 0 : double(clock.nsecsElapsed()) / 1e6;
}

tivtest::FleetServerPeer::Map mapOf(const QByteArray &png, int side)
{
    tivtest::FleetServerPeer::Map map;
    map.data = png;
    map.width = side;
    map.height = side;
    map.resolution = 0.05;
    map.offsetx = -side * 0.025;
    map.offsety = -side * 0.025;
    return map;
}

// A cost-map message as a robot sends it: a cost image and its one-bit mask, the mask carrying EOF.
struct CostMapMessage
{
    QByteArray header;
    QByteArray payload;
};

CostMapMessage costMapMessage(int phase)
{
    QImage cost(costMapSide, costMapSide, QImage::Format_ARGB32);
    for (int y = 0; y < costMapSide; ++y) {
        auto *line = reinterpret_cast<QRgb *>(cost.scanLine(y));
        for (int x = 0; x < costMapSide; ++x)
            line[x] = qRgba((x + phase) % 256, (y * 3) % 256, (x ^ y) % 256, 255);
    }
    QImage mask(costMapSide, costMapSide, QImage::Format_Mono);
    mask.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    mask.fill(0);
    for (int y = 0; y < costMapSide; y += 3)
        mask.setPixel((y + phase) % costMapSide, y, 1);
    const QByteArray costBytes = encode(cost);
    const QByteArray maskBytes = encode(mask);
    const QJsonArray info{QJsonObject{{"type", "costMap"}, {"dataOffset", 0}, {"dataSize", costBytes.size()}},
                          QJsonObject{{"type", "alphaMask"},
                                      {"dataOffset", costBytes.size()},
                                      {"dataSize", maskBytes.size()},
                                      {"EOF", true}}};
    const QJsonObject header{{"resolution", 0.05}, {"offsetx", -10.0}, {"offsety", -10.0}, {"INFO", info}};
    return {QJsonDocument(header).toJson(QJsonDocument::Compact), costBytes + maskBytes};
}

QByteArray robotTable(const QStringList &addresses)
{
    QJsonArray entries;
    for (int i = 0; i < addresses.size(); ++i)
        entries.append(QJsonObject{{"id", i + 1}, {"ipaddress", addresses.at(i)}, {"state", "idle"}});
    return QJsonDocument(QJsonObject{{"DATA", entries}}).toJson(QJsonDocument::Compact);
}

// Calls `tick` every period from a thread of its own until destroyed.
class Ticker
{
public:
    Ticker(int periodMs, std::function<void(int)> tick)
        : m_thread([this, periodMs, tick] {
            auto next = std::chrono::steady_clock::now();
            for (int n = 0; !m_stop; ++n) {
                tick(n);
                next += std::chrono::milliseconds(periodMs);
                std::this_thread::sleep_until(next);
            }
        })
    {
    }
    ~Ticker()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

bool applyTable(tivtest::FleetServerPeer &fleet, const QByteArray &table, int count, MainThreadMeter &meter)
{
    // Sent until the console has subscribed; the table is the latest value of its topic.
    return meter.runUntil([&] {
        fleet.publishDocument(tivtest::FleetServerPeer::Document::RobotTable, table);
        return meter.runUntil([&] { return RobotContainer::_impl->count() == count; }, 1000);
    }, 30000);
}

QString ms(double value)
{
    return bench::formatNumber(value);
}

QString mib(double value)
{
    return bench::formatNumber(value);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QStandardPaths::setTestModeEnabled(true);
    auto app = bench::startConsoleApplication(argc, argv);

    auto fleet = std::make_unique<tivtest::FleetServerPeer>();
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = bench::showConsoleWindow(*fleet, engine, QSize(1280, 1000));
    auto *mapImage = window ? window->findChild<QQuickItem *>(QStringLiteral("mapImage")) : nullptr;
    if (!window || !mapImage) {
        qWarning("bench_robot_images: no window or no map image");
        return 1;
    }

    // The pictures, made before anything is measured.
    const QByteArray bigMap = hallMap(bigMapSide, 0);
    const QByteArray maps[2] = {hallMap(mapSide, 0), hallMap(mapSide, 100)};
    std::vector<CostMapMessage> costMaps;
    for (int phase = 0; phase < 4; ++phase)
        costMaps.push_back(costMapMessage(phase * 37));
    const double bigDecodeMs = decodeMs(bigMap);
    const double mapDecodeMs = decodeMs(maps[0]);
    const double costDecodeMs = decodeMs(costMaps[0].payload);
    const double decodedBigMiB = double(bigMapSide) * bigMapSide * 4 / MiB;

    bench::Table table(QStringLiteral("Console main thread and memory under images and robot tables"),
                       {QStringLiteral("load"), QStringLiteral("loop stall ms"), QStringLiteral("frame gap ms"),
                        QStringLiteral("busy share"), QStringLiteral("peak MiB"), QStringLiteral("after MiB"),
                        QStringLiteral("threads"), QStringLiteral("baseline")});
    const auto addRow = [&](const QString &name, const Figures &f, const QString &baseline) {
        table.addRow({name, ms(f.loopStallMs), ms(f.frameGapMs), bench::formatNumber(f.busyShare), mib(f.peakMiB),
                      mib(f.afterMiB), QString::number(f.threads), baseline});
    };

    Figures idle;
    {
        MainThreadMeter meter(*window);
        meter.runFor(settleMs);
        idle = meter.stop();
    }
    addRow(QStringLiteral("idle window"), idle, QString());

    // One 8192 x 8192 map, until the map view shows it; memory once it has settled.
    Figures big;
    bool bigShown = false;
    {
        MainThreadMeter meter(*window);
        fleet->publishMap(tivtest::FleetServerPeer::MapLayer::Localisation, mapOf(bigMap, bigMapSide));
        bigShown = meter.runUntil([&] {
            return mapImage->property("status").toInt() == 1
                   && mapImage->property("sourceSize").toSize() == QSize(bigMapSide, bigMapSide);
        }, 120000);
        meter.runFor(settleMs);
        big = meter.stop();
    }
    addRow(QStringLiteral("one 8192 map"), big, QStringLiteral("decode %1 ms").arg(ms(bigDecodeMs)));
    const double heldBig = big.afterMiB - idle.afterMiB;

    // 4096 x 4096 maps every 50 ms.
    Figures stream;
    {
        MainThreadMeter meter(*window);
        {
            Ticker ticker(mapPeriodMs, [&](int n) {
                fleet->publishMap(tivtest::FleetServerPeer::MapLayer::Localisation, mapOf(maps[n % 2], mapSide));
            });
            meter.runFor(streamMs);
        }
        meter.runFor(settleMs);
        stream = meter.stop();
    }
    addRow(QStringLiteral("4096 maps / 50 ms, 10 s"), stream, QStringLiteral("decode %1 ms").arg(ms(mapDecodeMs)));

    // Cost maps from 20 robots at 10 Hz.
    std::vector<std::unique_ptr<tivtest::RobotPeer>> robots;
    QStringList addresses;
    for (int i = 0; i < costMapRobots; ++i) {
        robots.push_back(std::make_unique<tivtest::RobotPeer>());
        addresses << robots.back()->address();
    }
    Figures cost;
    {
        MainThreadMeter meter(*window);
        if (!applyTable(*fleet, robotTable(addresses), costMapRobots, meter)) {
            qWarning("bench_robot_images: the console knows %d robots", RobotContainer::_impl->count());
            return 1;
        }
        for (Robot *robot : RobotContainer::_impl->findChildren<Robot *>())
            RobotContainer::_impl->setCostMapEnabled(robot->id(), true);
        {
            Ticker ticker(costMapPeriodMs, [&](int n) {
                for (size_t i = 0; i < robots.size(); ++i) {
                    const CostMapMessage &message = costMaps[(size_t(n) + i) % costMaps.size()];
                    robots[i]->publishJsonWithData(36, message.header, message.payload);
                }
            });
            meter.runFor(streamMs);
        }
        meter.runFor(settleMs);
        cost = meter.stop();
    }
    addRow(QStringLiteral("cost maps, 20 robots 10 Hz"), cost,
           QStringLiteral("decode %1 ms").arg(ms(costDecodeMs)));

    // A 1000-robot table at a closed port, then a one-robot table.
    const QString closed = QStringLiteral("127.0.0.1:%1").arg(closedPort());
    QStringList one{closed};
    Figures before;
    {
        MainThreadMeter meter(*window);
        applyTable(*fleet, robotTable(one), 1, meter);
        robots.clear();
        meter.runFor(settleMs);
        before = meter.stop();
    }
    Figures large;
    {
        MainThreadMeter meter(*window);
        QStringList many;
        for (int i = 0; i < largeTable; ++i)
            many << closed;
        if (!applyTable(*fleet, robotTable(many), largeTable, meter))
            qWarning("bench_robot_images: the console knows %d robots", RobotContainer::_impl->count());
        meter.runFor(settleMs);
        large = meter.stop();
    }
    addRow(QStringLiteral("1000-robot table"), large, QString());
    Figures shrunk;
    {
        MainThreadMeter meter(*window);
        applyTable(*fleet, robotTable(one), 1, meter);
        // Until the removed robots' links and their threads are gone.
        meter.runUntil([&] { return threadCount() <= before.threads + 2; }, 60000);
        meter.runFor(settleMs);
        shrunk = meter.stop();
    }
    addRow(QStringLiteral("then one-robot table"), shrunk,
           QStringLiteral("before: %1 MiB").arg(mib(before.afterMiB)));

    table.addNote(QStringLiteral("8192 map shown: %1; decoded image %2 MiB; held after it %3 MiB = %4x the decoded "
                                 "image (goal <= 1.5x)")
                      .arg(bigShown ? QStringLiteral("yes") : QStringLiteral("no"), mib(decodedBigMiB), mib(heldBig),
                           bench::formatNumber(heldBig / decodedBigMiB)));
    table.addNote(QStringLiteral("stall / bare decode: 8192 map %1x (goal stall <= 1000 ms), 4096 maps %2x, "
                                 "cost maps %3x (goal stall <= 250 ms each, and for the robot table)")
                      .arg(bench::formatNumber(big.loopStallMs / bigDecodeMs),
                           bench::formatNumber(stream.loopStallMs / mapDecodeMs),
                           bench::formatNumber(cost.loopStallMs / costDecodeMs)));
    table.addNote(QStringLiteral("memory after the one-robot table minus before the 1000-robot table: %1 MiB "
                                 "(goal <= 100)")
                      .arg(mib(shrunk.afterMiB - before.afterMiB)));
    table.addNote(QStringLiteral("idle console: %1 MiB resident, main thread busy %2 of the time while redrawing")
                      .arg(mib(idle.afterMiB), bench::formatNumber(idle.busyShare)));
    table.print();
    std::fflush(stdout);

    tiv::korvella::api2::shutdown();
    engine.reset();
    robots.clear();
    fleet.reset();
    app.reset();
    return 0;
}
