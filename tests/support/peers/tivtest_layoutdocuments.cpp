/*
 * Generates layout documents of any requested size for tests: a path network as XML, and goal
 * poses, stations, path status and drawings as JSON. Everything is placed on one regular grid, and
 * the same arguments give the same bytes. The shift moves a whole document along x, which yields a
 * changed document with the same ids.
 */
#include "tivtest_layoutdocuments.h"

#include "tivtest_fleetserverpeer.h"

#include <functional>

namespace tivtest {
namespace layoutdocuments {

namespace {

constexpr int gridSide = 100;
constexpr double spacing = 2.0;

// Up to ten significant digits without trailing zeros, and a point as decimal separator whatever
// the locale: 2.0 becomes "2".
QByteArray number(double value)
{
    return QByteArray::number(value, 'g', 10);
}

// Wraps the records in a DATA array. The comma goes before each record but the first, so a count
// of 0 still gives valid JSON with an empty array.
QByteArray records(int count, double shift, const std::function<QByteArray(int, QPointF)> &record)
{
    QByteArray json = "{\"DATA\":[";
    for (int i = 0; i < count; ++i)
        json += (i > 0 ? "," : "") + record(i, gridPosition(i, shift));
    return json + "]}";
}

} // namespace

// Fills the grid row by row. For i = 205 and a shift of 0.5 the column is 5 and the row 2, which
// gives (10.5, 4).
QPointF gridPosition(int i, double shift)
{
    return QPointF((i % gridSide) * spacing + shift, (i / gridSide) * spacing);
}

// Each grid point yields a path to its right neighbour and then one to the next row, until the
// requested number is reached. The grid has room for 2 * 99 * 100 = 19800 paths; a larger request
// gets no more than that.
QByteArray network(int paths, double shift, bool moved)
{
    QByteArray xml = "<root><paths>";
    const auto node = [&](int row, int column, double extra) {
        return "<node><x>" + number(column * spacing + shift + extra) + "</x><y>" + number(row * spacing)
            + "</y></node>";
    };
    int id = 0;
    for (int row = 0; row < gridSide && id < paths; ++row) {
        for (int column = 0; column < gridSide && id < paths; ++column) {
            if (column + 1 < gridSide && id < paths) {
                // Tested before id is incremented, so only the first path changes: its start moves
                // by 0.5 and its length drops from 2 to 1.5.
                const double extra = moved && id == 0 ? 0.5 : 0;
                ++id;
                xml += "<path id=\"" + QByteArray::number(id) + "\" direction=\"" + QByteArray::number(id % 3 + 1)
                    + "\" width=\"1\"><nodes>" + node(row, column, extra) + node(row, column + 1, 0)
                    + "</nodes></path>";
            }
            // The count is checked again because the path above may have been the last one asked
            // for.
            if (row + 1 < gridSide && id < paths) {
                ++id;
                xml += "<path id=\"" + QByteArray::number(id) + "\" direction=\"1\" width=\"1\"><nodes>"
                    + node(row, column, 0) + node(row + 1, column, 0) + "</nodes></path>";
            }
        }
    }
    return xml + "</paths><areas/></root>";
}

QByteArray goalPoses(int count, double shift)
{
    return records(count, shift, [](int i, QPointF p) {
        return "{\"id\":" + QByteArray::number(i + 1) + ",\"x\":" + number(p.x()) + ",\"y\":" + number(p.y())
            + ",\"phi\":0,\"type\":\"" + (i % 3 == 0 ? "parking" : i % 3 == 1 ? "charging" : "pose") + "\"}";
    });
}

QByteArray stations(int count, double shift)
{
    return records(count, shift, [](int i, QPointF p) {
        // Stations sit 0.5 above the grid points, clear of the goal poses. The approach location
        // equals the station's own id, which is also the id of the goal pose at the same grid
        // point.
        return "{\"id\":" + QByteArray::number(i + 1) + ",\"x\":" + number(p.x()) + ",\"y\":" + number(p.y() + 0.5)
            + ",\"phi\":0,\"numBelts\":" + QByteArray::number(i % 4 + 1)
            + ",\"stationType\":\"CS-BXS\",\"dockingType\":\"LASER\",\"approachLocation\":" + QByteArray::number(i + 1)
            + "}";
    });
}

QByteArray pathStatus(int count, double shift)
{
    return records(count, shift, [](int i, QPointF p) {
        // Two consecutive records share a path: i = 0 and 1 give path 1, i = 2 and 3 give path 2.
        return "{\"id\":" + QByteArray::number(i + 1) + ",\"x\":" + number(p.x()) + ",\"y\":" + number(p.y() + 0.25)
            + ",\"path\":" + QByteArray::number(i / 2 + 1) + ",\"pose\":0}";
    });
}

QByteArray drawings(int count, double shift)
{
    QByteArray lines, circles, texts;
    for (int i = 0; i < count; ++i) {
        const QPointF p = gridPosition(i, shift) + QPointF(0, 0.75);
        const QByteArray key = "\"key\":\"d" + QByteArray::number(i) + "\"";
        // The last drawing is a line whatever its index: with a count of 4, i = 3 would otherwise
        // be a text.
        if (i % 3 == 2 || i == count - 1)
            lines += ",{" + key + ",\"x0\":" + number(p.x()) + ",\"y0\":" + number(p.y()) + ",\"x1\":"
                + number(p.x() + 1) + ",\"y1\":" + number(p.y()) + ",\"width\":0.05,\"color\":\"red\"}";
        else if (i % 3 == 1)
            circles += ",{" + key + ",\"x\":" + number(p.x()) + ",\"y\":" + number(p.y())
                + ",\"radius\":0.2,\"lineWidth\":0.02,\"color\":\"blue\",\"fillColor\":\"white\"}";
        else
            texts += ",{" + key + ",\"text\":\"T" + QByteArray::number(i) + "\",\"x\":" + number(p.x()) + ",\"y\":"
                + number(p.y()) + "}";
    }
    // Each entry was added with a leading comma, which mid(1) removes; a list without entries
    // stays empty and gives [].
    return "{\"lines\":[" + lines.mid(1) + "],\"circles\":[" + circles.mid(1) + "],\"texts\":[" + texts.mid(1) + "]}";
}

// Goes through the underlying server because FleetServerPeer has no method for this topic. Only
// the JSON part is filled in.
bool publishDrawings(FleetServerPeer &peer, const QByteArray &json)
{
    const auto payload = QSharedPointer<tiv_korvella_rpc_json_message_with_data_t>::create();
    payload->jsonData->value = json;
    return peer.peerServer().publish(QStringLiteral("tiv_korvella_rpc_json_message_with_data_topic_34"), payload);
}

} // namespace layoutdocuments
} // namespace tivtest
