#pragma once

class PathNode;

/// A map item that draws path nodes and hears of their changes straight from them: a network of thousands of nodes
/// would otherwise need several signal connections per node marker and per line, each made and undone with its
/// item.
class PathNodeWatcher
{
public:
    enum class Change { Position, Id, CorridorWidth, PathType };

    virtual void nodeChanged(PathNode& node, Change change) = 0;
    /// The node is being destroyed; it has forgotten its watchers already.
    virtual void nodeRemoved(PathNode& node) = 0;

protected:
    ~PathNodeWatcher() = default;
};
