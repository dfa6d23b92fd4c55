// The path-network document of a large hall: how long the layout model takes to parse it, build the network
// from it, write it back and take in an identical rebroadcast, next to a bare DOM parse of the same bytes.

#include "GoalPoseContainer.h"
#include "NavAreaContainer.h"
#include "PathNetwork.h"
#include "bench_Comparison.h"
#include "bench_Table.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QLoggingCategory>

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

/// Median milliseconds of `operation`, with `prepare` run untimed before each call.
double medianMs(const std::function<void()>& operation, const std::function<void()>& prepare = {})
{
    QVector<double> times;
    for (int i = 0; i < repetitions; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer clock;
        clock.start();
        operation();
        times << clock.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // The model's debug lines would measure the terminal, not the model.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));

    GoalPoseContainer goalPoses;
    goalPoses.load(makeGoalPoses());
    PathNetwork network;
    NavAreaContainer::init();
    NavAreaContainer& areas = *NavAreaContainer::singleton();

    const QByteArray document = makeDocument();
    QByteArray reformatted = document;
    reformatted.replace(" width=\"1\"", " width=\"1.0\"");

    const double bareParse = medianMs([&] {
        QDomDocument dom;
        dom.setContent(document);
    });
    const double parse = medianMs([&] {
        QDomDocument dom;
        PathNetwork::parseDocument(document, dom);
    });
    const double build = medianMs(
        [&] {
            network.setNetwork(document);
            areas.setAreas(document);
        },
        [&] {
            network.clear();
            areas.clear();
        });
    if (network.paths().size() != pathCount) {
        std::fprintf(stderr, "built %d paths, expected %d\n", network.paths().size(), pathCount);
        return 1;
    }
    QByteArray written;
    const double serialise = medianMs([&] { written = network.save(); });
    const double identical = medianMs([&] {
        network.setNetwork(document);
        areas.setAreas(document);
    });
    const double sameModel = medianMs(
        [&] {
            network.setNetwork(reformatted);
            areas.setAreas(reformatted);
        },
        [&] {
            // Back to the first bytes without a rebuild, so that each timed call compares anew.
            network.setNetwork(document);
            areas.setAreas(document);
        });

    using bench::Comparison;
    const QString ms = QStringLiteral("ms");
    bench::Table table(QStringLiteral("Path-network document: %1 node positions, %2 paths, %3 KB; median of %4 runs")
                           .arg(gridSide * gridSide)
                           .arg(pathCount)
                           .arg(document.size() / 1024)
                           .arg(repetitions),
                       {QStringLiteral("figure"), QStringLiteral("layout model"),
                        QStringLiteral("bare QDomDocument parse"), QStringLiteral("ratio"), QStringLiteral("goal")});
    table.addRow(Comparison{QStringLiteral("parse (refusing DOCTYPE)"), parse, bareParse, ms}.cells());
    table.addRow(Comparison{QStringLiteral("build network and areas"), build, bareParse, ms, Comparison::AtMost, 3}.cells());
    table.addRow(Comparison{QStringLiteral("serialise (%1 KB)").arg(written.size() / 1024), serialise, bareParse, ms}.cells());
    table.addRow(
        Comparison{QStringLiteral("identical rebroadcast"), identical, bareParse, ms, Comparison::AtMost, 1}.cells());
    table.addRow(Comparison{QStringLiteral("same network, other bytes"), sameModel, bareParse, ms}.cells());
    table.print();
    delete NavAreaContainer::singleton();
    return 0;
}
