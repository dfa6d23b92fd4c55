/*
 * Feeds small XML documents held in memory to PathNetworkReader::read and checks the records that
 * come back. The table-driven tests pair a _data function, which adds the rows, with a slot of the
 * same base name that runs once per row and fetches its columns by name. Records are flattened to
 * text by the describe overloads, so one string comparison covers a whole path or area and a
 * mismatch prints readably. A null result means the document was refused, while a readable
 * document without usable paths still gives a non-null result with an empty list.
 */
#include "PathNetwork.h"
#include "PathNetworkReader.h"

#include <QtTest>

namespace {

QString describe(const PathRecord& path)
{
    QStringList nodes;
    // Nodes are numbered from 1 by their position in the list, not by the id attribute in the XML:
    // the node with id="9" in the first row prints as 1:.
    for (int i = 0; i < path.nodes.size(); ++i)
        nodes << QStringLiteral("%1:(%2,%3)").arg(i + 1).arg(path.nodes.at(i).x()).arg(path.nodes.at(i).y());
    // With no nodes the join is empty but the space after the colon stays, so expected strings
    // such as "0 0 1: " need their trailing space.
    return QStringLiteral("%1 %2 %3: %4")
        .arg(path.id)
        .arg(int(path.pathType))
        .arg(path.corridorWidth)
        .arg(nodes.join(QLatin1Char(' ')));
}

QString describe(const NavAreaRecord& area)
{
    QStringList points;
    for (const QPointF& point : area.points)
        points << QStringLiteral("(%1,%2)").arg(point.x()).arg(point.y());
    return points.join(QLatin1Char(' '));
}

/// A document of `levels` wrapper elements around a path, whose `x` then stands at depth 4 + levels.
QByteArray wrappedPath(int levels)
{
    return QByteArray("<w>").repeated(levels) + R"(<path id="1"><nodes><node><x>1</x><y>2</y></node></nodes></path>)"
        + QByteArray("</w>").repeated(levels);
}

} // namespace

// The one streaming pass over a path-network document: what it takes from paths and areas as a DOM reader would
// find them, and which documents it refuses.
class TestPathNetworkReader : public QObject
{
    Q_OBJECT

private slots:
    void path_data();
    void path();
    void areas();
    void refused_data();
    void refused();
    void nestedPathsStayWithinTheLimit();
};

void TestPathNetworkReader::path_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("expected"); // "none", or "id type width: nodes"
    // The second node gives y before x and writes x as 1e1, yet must come out as (10,7): child
    // order doesn't matter and exponents are accepted. Direction 2 becomes path type 1.
    QTest::newRow("two-way path") << R"(<path id="4" direction="2" width="1.5"><nodes>
        <node id="9" navArea="3" posid="2"><x>1.5</x><y>-2</y></node><node><y>7</y><x>1e1</x></node>
        </nodes></path>)" << QStringLiteral("4 1 1.5: 1:(1.5,-2) 2:(10,7)");
    // A missing id drops the path, as a negative one does below, whereas an id that is present but
    // not a number keeps the path with id 0.
    QTest::newRow("defaults") << R"(<path><nodes/></path>)" << QStringLiteral("none");
    QTest::newRow("defaults with id") << R"(<path id="0"/>)" << QStringLiteral("0 0 1: ");
    QTest::newRow("negative id") << R"(<path id="-2"/>)" << QStringLiteral("none");
    QTest::newRow("id not a number") << R"(<path id="x" direction="3"/>)" << QStringLiteral("0 2 1: ");
    QTest::newRow("invalid direction") << R"(<path id="1" direction="7"/>)" << QStringLiteral("1 0 1: ");
    QTest::newRow("narrow width") << R"(<path id="1" width="0.8"/>)" << QStringLiteral("1 0 1: ");
    QTest::newRow("width not a number") << R"(<path id="1" width="wide"/>)" << QStringLiteral("1 0 1: ");
    QTest::newRow("infinite width") << R"(<path id="1" width="inf"/>)" << QStringLiteral("1 0 1: ");
    // In this row and the next two the path survives without nodes: a comment or text ahead of the
    // nodes element hides it, and a node outside a nodes element doesn't count.
    QTest::newRow("comment first") << R"(<path id="1"><!-- c --><nodes><node><x>1</x><y>1</y></node></nodes></path>)"
                                   << QStringLiteral("1 0 1: ");
    QTest::newRow("text first") << R"(<path id="1">t<nodes><node><x>1</x><y>1</y></node></nodes></path>)"
                                << QStringLiteral("1 0 1: ");
    QTest::newRow("node right under path") << R"(<path id="1"><node><x>1</x><y>1</y></node></path>)"
                                           << QStringLiteral("1 0 1: ");
    QTest::newRow("bad coordinates") << R"(<path id="1"><nodes><node><x>a</x></node><other/></nodes></path>)"
                                     << QStringLiteral("1 0 1: 1:(0,0)");
    // Each coordinate falls back to 0 on its own, so the third node keeps x = 2 while its infinite
    // y becomes 0. 1e400 is too large for a double and is treated like the other non-finite
    // values.
    QTest::newRow("infinite and not-a-number coordinates")
        << R"(<path id="1"><nodes><node><x>inf</x><y>-inf</y></node><node><x>nan</x><y>1e400</y></node>
        <node><x>2</x><y>+INF</y></node></nodes></path>)" << QStringLiteral("1 0 1: 1:(0,0) 2:(0,0) 3:(2,0)");
    // Text inside child elements is joined in, so 1 and 2 read as 12. The second x is ignored, and
    // blanks around the 3 are harmless.
    QTest::newRow("first x only, its whole text") << R"(<path id="1"><nodes><node><x>1<b>2</b></x><x>5</x>
        <y> 3 </y></node></nodes></path>)" << QStringLiteral("1 0 1: 1:(12,3)");
    QTest::newRow("not a path") << R"(<area id="1"/>)" << QStringLiteral("none");
}

void TestPathNetworkReader::path()
{
    QFETCH(QString, element);
    QFETCH(QString, expected);
    const std::shared_ptr<const PathNetworkDocument> document = PathNetworkReader::read(element.toUtf8());
    QVERIFY(document);
    // The document must be non-null even here, since a dropped path is not a refusal.
    if (expected == QLatin1String("none")) {
        QVERIFY(document->paths.isEmpty());
        return;
    }
    QCOMPARE(document->paths.size(), 1);
    QCOMPARE(describe(document->paths.first()), expected);
}

void TestPathNetworkReader::areas()
{
    // Four areas go in and three come out: the second has just two points and is left out. The
    // third is found although it sits under another element; its pose and the nested (9,9) are
    // skipped, and its unreadable or missing coordinates become 0. The last keeps its three points
    // with every non-finite value turned into 0.
    const std::shared_ptr<const PathNetworkDocument> document = PathNetworkReader::read(R"(<root><areas>
        <area><point x="0" y="0"/><point x="2" y="0"/><point x="2" y="2"/></area>
        <area><point x="1" y="1"/><point/></area>
        <other><area id="7"><pose id="1"/><point x="a" y="1e1"/><point x="5" y="5"/><point x="6"/>
        <nested><point x="9" y="9"/></nested></area></other>
        <area><point x="inf" y="0"/><point x="1" y="nan"/><point x="2" y="-inf"/></area></areas></root>)");
    QVERIFY(document);
    QStringList areas;
    for (const NavAreaRecord& area : document->areas)
        areas << describe(area);
    QCOMPARE(areas, (QStringList{QStringLiteral("(0,0) (2,0) (2,2)"), QStringLiteral("(0,10) (5,5) (6,0)"),
                                 QStringLiteral("(0,0) (1,0) (2,0)")}));
}

void TestPathNetworkReader::refused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("read");
    QTest::newRow("not XML") << QByteArray("<root><paths><path id=\"1\">") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("DOCTYPE") << QByteArray(R"(<?xml version="1.0"?><!DOCTYPE root [<!ENTITY a "aaaaaaaaaa">
        <!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">]><root><paths><path id="1" width="&b;"/></paths></root>)")
                             << false;
    // The explicit length of 10 is needed because the data begins with a zero byte; without it
    // QByteArray would stop there and this row would repeat the empty one.
    QTest::newRow("binary") << QByteArray("\x00\x01\xff<root/>", 10) << false;
    QTest::newRow("two roots") << QByteArray("<root/><root/>") << false;
    QTest::newRow("undeclared prefix") << QByteArray("<root><p:path id=\"1\"/></root>") << false;
    // The path, nodes, node and x elements take four levels, so subtracting 4 puts x exactly at
    // the limit. The next row adds one wrapper and must be refused.
    QTest::newRow("at the depth limit") << wrappedPath(PathNetwork::maxDocumentDepth - 4) << true;
    QTest::newRow("one level too deep") << wrappedPath(PathNetwork::maxDocumentDepth - 3) << false;
    // The innermost wrapper stands at depth 21, counting the root, so this row relies on a limit
    // below that. A complete path read earlier must not save the document.
    QTest::newRow("too deep after the paths")
        << QByteArray("<root>") + wrappedPath(0) + QByteArray("<w>").repeated(20) + QByteArray("</w>").repeated(20)
            + "</root>"
        << false;
    QTest::newRow("nested 50 000 deep")
        << QByteArray("<pathnetwork>").repeated(50000) + QByteArray("</pathnetwork>").repeated(50000) << false;
}

void TestPathNetworkReader::refused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, read);
    const std::shared_ptr<const PathNetworkDocument> document = PathNetworkReader::read(bytes);
    // A mismatch returns from the test here, so the dereference below is reached only with a
    // non-null document.
    QCOMPARE(bool(document), read);
    if (read)
        QCOMPARE(describe(document->paths.value(0)), QStringLiteral("1 0 1: 1:(1,2)"));
}

void TestPathNetworkReader::nestedPathsStayWithinTheLimit()
{
    // A path inside the nodes of a path as long as the limit: whichever the reader keeps, never more nodes than
    // the limit.
    QByteArray bytes = R"(<root><path id="1"><nodes>)";
    // The outer path alone uses up the limit; keeping the inner path's two nodes as well would
    // give a total of the limit plus 2.
    for (int i = 0; i < PathNetwork::maxDocumentNodes; ++i)
        bytes += "<node><x>1</x><y>1</y></node>";
    bytes += R"(<path id="2"><nodes><node/><node/></nodes></path></nodes></path></root>)";
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    const std::shared_ptr<const PathNetworkDocument> document = PathNetworkReader::read(bytes);
    // Clears the filter before the first check, because a failing QVERIFY returns at once and
    // would leave debug output muted for later tests.
    QLoggingCategory::setFilterRules(QString());
    QVERIFY(document);
    int nodes = 0;
    for (const PathRecord& path : document->paths)
        nodes += path.nodes.size();
    QVERIFY(nodes <= PathNetwork::maxDocumentNodes);
    // Exactly one path must remain, so an empty result can't pass merely by staying under the
    // limit.
    QCOMPARE(document->paths.size(), 1);
}

// Supplies main() with a QCoreApplication and no GUI. The moc include after it is needed because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestPathNetworkReader)
#include "tst_pathnetworkreader.moc"
