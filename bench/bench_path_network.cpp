// The path-network document of a large hall, 20 000 nodes: how long the layout model holds the main thread and
// how much memory it keeps when the document first comes, when it comes again with one node moved (what every
// operator's edit causes on every console) and in other bytes, and how long it takes to write it back; next to
// the way the model read such a document before, a depth pre-scan and a DOM parse of the same bytes.

#include "GoalPoseContainer.h"
#include "NavAreaContainer.h"
#include "PathNetwork.h"
#include "PathNetworkLoader.h"
#include "bench_Comparison.h"
#include "bench_ProcessMemory.h"
#include "bench_Table.h"
#include "bench_ThreadCpu.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTimer>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int gridSide = 100; // 10 000 node positions
// Two node elements a path: 10 000 paths are as many nodes as one document may hold.
constexpr int pathCount = 10000;
constexpr double spacing = 2.0;
constexpr int goalPoseCount = 200;
constexpr int areaCount = 20;
constexpr int repetitions = 7;
constexpr int arrivalRepetitions = 5;
constexpr double stallGoalMs = 50;
constexpr double memoryGoalKiB = 5 * 1024;

/// Paths between neighbouring grid positions, each path of two nodes; areas and goal poses spread over the hall.
QByteArray makeDocument()
{
    QByteArray xml = "<root>\n <paths>\n";
    int id = 0;
    for (int row = 0; row < gridSide && id < pathCount; ++row) {
        for (int column = 0; column < gridSide && id < pathCount; ++column) {
            const auto point = [](int r, int c) {
                return "<node><x>" + QByteArray::number(c * spacing + 0.125) + "</x><y>"
                    + QByteArray::number(r * spacing - 0.25) + "</y></node>";
            };
            if (column + 1 < gridSide && id < pathCount) {
                ++id;
                xml += "  <path id=\"" + QByteArray::number(id) + "\" direction=\"" + QByteArray::number(id % 3 + 1)
                    + "\" width=\"1.25\"><nodes>" + point(row, column) + point(row, column + 1) + "</nodes></path>\n";
            }
            if (row + 1 < gridSide && id < pathCount) {
                ++id;
                xml += "  <path id=\"" + QByteArray::number(id) + "\" direction=\"1\" width=\"1\"><nodes>"
                    + point(row, column) + point(row + 1, column) + "</nodes></path>\n";
            }
        }
    }
    xml += " </paths>\n <areas>\n";
    for (int a = 0; a < areaCount; ++a) {
        const double x = a * 10.0;
        xml += "  <area id=\"" + QByteArray::number(a) + "\"><point x=\"" + QByteArray::number(x) + "\" y=\"0\"/>"
            + "<point x=\"" + QByteArray::number(x + 8) + "\" y=\"0\"/><point x=\"" + QByteArray::number(x + 8)
            + "\" y=\"50\"/><point x=\"" + QByteArray::number(x) + "\" y=\"50\"/></area>\n";
    }
    return xml + " </areas>\n</root>\n";
}

QByteArray makeGoalPoses()
{
    QByteArray json = "{\"DATA\":[";
    for (int i = 1; i <= goalPoseCount; ++i)
        json += "{\"id\":" + QByteArray::number(i) + ",\"x\":" + QByteArray::number((i % 100) * spacing + 0.125)
            + ",\"y\":" + QByteArray::number((i / 100) * 20 * spacing - 0.25) + "},";
    json.chop(1);
    return json + "]}";
}

/// Median milliseconds of `operation`.
double medianMs(const std::function<void()>& operation)
{
    QVector<double> times;
    for (int i = 0; i < repetitions; ++i) {
        QElapsedTimer clock;
        clock.start();
        operation();
        times << clock.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

/// The model's reading before: a depth pre-scan, then a DOM parse.
void parseTheOldWay(const QByteArray& bytes)
{
    QXmlStreamReader scan(bytes);
    while (!scan.atEnd())
        scan.readNext();
    QDomDocument dom;
    dom.setContent(bytes);
}

/// What one document costs the main thread and the memory, from its arrival until the network and the areas
/// show it.
struct Arrival
{
    /// The longest time the main thread stayed away from its event loop.
    double longestStallMs = 0;
    double mainThreadCpuMs = 0;
    double untilAppliedMs = 0;
    qint64 residentGrowthKiB = 0;
    qint64 peakGrowthKiB = 0;
};

class Console
{
public:
    Console()
    {
        m_goalPoses.load(makeGoalPoses());
        NavAreaContainer::init();
        m_loader = PathNetworkLoader::shared();
    }
    ~Console() { delete NavAreaContainer::singleton(); }

    PathNetwork& network() { return m_network; }
    /// After the network and the areas were cleared.
    void forgetLastDelivered() { m_lastDelivered.clear(); }
    NavAreaContainer& areas() { return *NavAreaContainer::singleton(); }

    /// Hands `bytes` to the network and the areas as the fleet link does, and lets the event loop turn until both
    /// took them; bytes identical to the last document are not read at all.
    Arrival deliver(const QByteArray& bytes)
    {
        Arrival arrival;
        bench::ProcessMemory memory;
        memory.openPeakWindow();
        const qint64 residentBefore = memory.residentKiB();
        QEventLoop loop;
        bool applied = bytes == m_lastDelivered;
        m_lastDelivered = bytes;
        const QMetaObject::Connection read = QObject::connect(
            m_loader.get(), &PathNetworkLoader::documentRead, &loop,
            [&](const QByteArray& readBytes) {
                if (readBytes == bytes) {
                    applied = true;
                    loop.quit();
                }
            });
        QElapsedTimer clock;
        qint64 lastTurnNs = 0;
        qint64 longestNs = 0;
        QTimer turns;
        turns.setInterval(0);
        QObject::connect(&turns, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longestNs = std::max(longestNs, now - lastTurnNs);
            lastTurnNs = now;
        });
        turns.start();
        const double cpuBefore = bench::threadCpuSeconds();
        clock.start();
        m_network.setNetwork(bytes);
        areas().setAreas(bytes);
        if (!applied)
            loop.exec();
        const qint64 end = clock.nsecsElapsed();
        arrival.longestStallMs = std::max(longestNs, end - lastTurnNs) / 1e6;
        arrival.untilAppliedMs = end / 1e6;
        arrival.mainThreadCpuMs = (bench::threadCpuSeconds() - cpuBefore) * 1e3;
        QObject::disconnect(read);
        arrival.residentGrowthKiB = memory.residentKiB() - residentBefore;
        arrival.peakGrowthKiB = memory.peakGrowthKiB();
        return arrival;
    }

private:
    GoalPoseContainer m_goalPoses;
    PathNetwork m_network;
    std::shared_ptr<PathNetworkLoader> m_loader;
    QByteArray m_lastDelivered;
};

/// The median of each figure of `deliver`, with `prepare` run before each.
Arrival medianArrival(const std::function<Arrival()>& deliver, const std::function<void()>& prepare)
{
    QVector<Arrival> arrivals;
    for (int i = 0; i < arrivalRepetitions; ++i) {
        prepare();
        arrivals << deliver();
    }
    const auto median = [&](auto field) {
        QVector<double> values;
        for (const Arrival& arrival : qAsConst(arrivals))
            values << double(arrival.*field);
        std::sort(values.begin(), values.end());
        return values.at(values.size() / 2);
    };
    Arrival result;
    result.longestStallMs = median(&Arrival::longestStallMs);
    result.mainThreadCpuMs = median(&Arrival::mainThreadCpuMs);
    result.untilAppliedMs = median(&Arrival::untilAppliedMs);
    result.residentGrowthKiB = qint64(median(&Arrival::residentGrowthKiB));
    result.peakGrowthKiB = qint64(median(&Arrival::peakGrowthKiB));
    return result;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // The model's debug lines would measure the terminal, not the model.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));

    Console console;
    PathNetwork& network = console.network();
    NavAreaContainer& areas = console.areas();

    const QByteArray document = makeDocument();
    QByteArray reformatted = document;
    reformatted.replace(" width=\"1\"", " width=\"1.0\"");
    QByteArray oneNodeMoved = document;
    const QByteArray movedNode = "<x>100.125</x><y>19.75</y>";
    const int movedAt = oneNodeMoved.indexOf(movedNode);
    if (movedAt < 0) {
        std::fprintf(stderr, "no node at the place to move\n");
        return 1;
    }
    oneNodeMoved.replace(movedAt, movedNode.size(), "<x>100.5</x><y>19.75</y>");
    const QByteArray small = "<root><paths/></root>";

    const double oldParse = medianMs([&] { parseTheOldWay(document); });
    // A small document first, so that each first arrival is read anew.
    const Arrival first = medianArrival([&] { return console.deliver(document); },
                                        [&] {
                                            console.deliver(small);
                                            network.clear();
                                            areas.clear();
                                            console.forgetLastDelivered();
                                        });
    if (network.paths().size() != pathCount) {
        std::fprintf(stderr, "built %d paths, expected %d\n", network.paths().size(), pathCount);
        return 1;
    }
    QByteArray written;
    const double serialise = medianMs([&] { written = network.save(); });
    const Arrival identical = medianArrival([&] { return console.deliver(document); }, [] {});
    const Arrival moved = medianArrival([&] { return console.deliver(oneNodeMoved); },
                                        [&] { console.deliver(document); });
    const Arrival sameModel = medianArrival([&] { return console.deliver(reformatted); },
                                            [&] { console.deliver(document); });

    using bench::Comparison;
    const QString ms = QStringLiteral("ms");
    bench::Table table(QStringLiteral("Path-network document: %1 nodes in %2 paths, %3 areas, %4 KB; median of %5 runs")
                           .arg(2 * pathCount)
                           .arg(pathCount)
                           .arg(areaCount)
                           .arg(document.size() / 1024)
                           .arg(arrivalRepetitions),
                       Comparison::header(QStringLiteral("old way: pre-scan + DOM parse")));
    const auto addArrival = [&](const QString& name, const Arrival& arrival) {
        table.addRow(Comparison{name + QStringLiteral(": longest main-thread stall"), arrival.longestStallMs, oldParse, ms}
                         .cells());
        table.addRow(
            Comparison{name + QStringLiteral(": main-thread CPU"), arrival.mainThreadCpuMs, oldParse, ms}.cells());
        table.addRow(Comparison{name + QStringLiteral(": until applied"), arrival.untilAppliedMs, oldParse, ms}.cells());
        table.addNote(QStringLiteral("%1: resident memory %2 KiB, peak %3 KiB above the start")
                          .arg(name)
                          .arg(arrival.residentGrowthKiB)
                          .arg(arrival.peakGrowthKiB));
    };
    addArrival(QStringLiteral("first arrival"), first);
    addArrival(QStringLiteral("one node moved"), moved);
    addArrival(QStringLiteral("identical bytes"), identical);
    addArrival(QStringLiteral("same network, other bytes"), sameModel);
    table.addRow(Comparison{QStringLiteral("serialise (%1 KB)").arg(written.size() / 1024), serialise, oldParse, ms}.cells());
    const bool stallMet = moved.longestStallMs <= stallGoalMs;
    const bool memoryMet = moved.peakGrowthKiB < memoryGoalKiB && moved.residentGrowthKiB < memoryGoalKiB;
    table.addNote(QStringLiteral("goal, one node moved: longest stall <= %1 ms: %2; memory growth < %3 MB: %4")
                      .arg(stallGoalMs)
                      .arg(stallMet ? QStringLiteral("met") : QStringLiteral("SHORT"))
                      .arg(memoryGoalKiB / 1024)
                      .arg(memoryMet ? QStringLiteral("met") : QStringLiteral("SHORT")));
    table.print();
    return 0;
}
