#pragma once

#include <QByteArray>
#include <QPointF>

namespace tivtest {

class FleetServerPeer;

/// Layout documents of a large hall as the fleet server sends them. Entry i of every document lies at grid place
/// i (rows of 100, two metres apart), shifted by `shift` metres in x, so that a document sent again with another
/// shift moves every entry.
namespace layoutdocuments {

/// Where entry `i` lies, metres.
QPointF gridPosition(int i, double shift);
/// Two-node paths between neighbouring places of the grid of 10 000; `moved` moves the first path's first node by
/// half a metre in x.
QByteArray network(int paths, double shift, bool moved = false);
/// Goal poses 1 to `count`, turns of all three kinds.
QByteArray goalPoses(int count, double shift);
/// Belt stations 1 to `count`, half a metre above their places, one to four belts, each docking at the goal pose
/// of its id.
QByteArray stations(int count, double shift);
/// Status points 1 to `count`, a quarter metre above their places.
QByteArray pathStatus(int count, double shift);
/// Lines, circles and texts, `count` drawings together, three quarters of a metre above their places; the last
/// one is a line one metre long.
QByteArray drawings(int count, double shift);

/// Publishes a drawings document as the fleet's own drawings.
bool publishDrawings(FleetServerPeer &peer, const QByteArray &json);

} // namespace layoutdocuments
} // namespace tivtest
