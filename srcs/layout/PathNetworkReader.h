#pragma once

#include "PathNetworkDocument.h"

#include <QByteArray>

#include <memory>

/// Reads a path-network document in one streaming pass, without recursion, into the records of its paths and
/// navigation areas; the depth limit, the DOCTYPE refusal and the document limits of PathNetwork hold inside the
/// pass. Safe on any thread.
class PathNetworkReader
{
public:
    /// The records of `bytes`, or null for bytes that are no well-formed XML, that nest elements deeper than
    /// PathNetwork::maxDocumentDepth or that carry a DOCTYPE, whose entities a peer could use to blow the document up.
    static std::shared_ptr<const PathNetworkDocument> read(const QByteArray& bytes);
};
