// Loading a channel configuration as a client does when it connects: items per second for 1 000 and 100 000
// items against a bare streaming XML read of the same bytes (every token, no items kept).

#include "bench_Comparison.h"
#include "bench_Table.h"

#include "tiv/rpc/tiv_rpc_configuration_Configuration.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QXmlStreamReader>

#include <functional>

namespace {

using tiv::rpc::configuration::Configuration;

constexpr int durationMs = 1000;

volatile qint64 sink = 0;

/// The text a server sends for `count` topics: every third one permanent, every fifth enqueued.
QByteArray serverConfiguration(int count)
{
    Configuration configuration;
    configuration.beginBatchJob();
    for (int i = 0; i < count; ++i)
        configuration.addItem(configuration.nextId(), QStringLiteral("robot%1/topic%2").arg(i / 100).arg(i % 100), false,
                              i % 3 == 0, i % 5 == 0, QString());
    configuration.endBatchJob();
    return configuration.save();
}

/// Runs of `operation` per second, repeated until `durationMs` passed (at least twice).
double runsPerSecond(const std::function<void()> &operation)
{
    operation();
    QElapsedTimer clock;
    clock.start();
    qint64 runs = 0;
    while (runs < 2 || clock.elapsed() < durationMs) {
        operation();
        ++runs;
    }
    return runs * 1e9 / clock.nsecsElapsed();
}

int bareRead(const QByteArray &text)
{
    QXmlStreamReader reader(text);
    int elements = 0;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement)
            ++elements;
    }
    return reader.hasError() ? -1 : elements;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    bench::Table table(QStringLiteral("Configuration load, items per second"),
                       bench::Comparison::header(QStringLiteral("bare XML read")));
    bool allLoaded = true;
    for (int count : {1000, 100000}) {
        const QByteArray text = serverConfiguration(count);
        Configuration loaded;
        allLoaded = allLoaded && loaded.load(text) && loaded.ids().size() == count && bareRead(text) == count + 1;

        const double loads = runsPerSecond([&] {
            Configuration configuration;
            sink = sink + configuration.load(text);
        });
        const double reads = runsPerSecond([&] { sink = sink + bareRead(text); });
        table.addRow(bench::Comparison{QStringLiteral("%1 items (%2)").arg(count).arg(bench::formatBytes(text.size())),
                                       loads * count, reads * count, QStringLiteral("items/s")}
                         .cells());
    }
    table.addNote(QStringLiteral("Baseline: QXmlStreamReader reads every token of the same text and keeps nothing; "
                                 "the load also checks the nesting and builds the id and name tables."));
    if (!allLoaded)
        table.addNote(QStringLiteral("A configuration did not load whole; the figures are off."));
    table.print();
    return allLoaded ? 0 : 1;
}
