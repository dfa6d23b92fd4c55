#pragma once

class DebugObject;

/// Told of a drawing's changes and its end straight by the drawing: the map item that draws it, or the map layer
/// while the drawing has no item. A document of thousands of drawings would otherwise need two signal connections
/// per drawing, made with it and undone when it goes.
class DebugObjectWatcher
{
public:
    virtual void drawingChanged(DebugObject& drawing) = 0;
    /// The drawing is being destroyed; it has forgotten its watcher already.
    virtual void drawingRemoved(DebugObject& drawing) = 0;

protected:
    ~DebugObjectWatcher() = default;
};
