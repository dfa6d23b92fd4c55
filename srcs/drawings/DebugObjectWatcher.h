#pragma once

/// The map item that draws a drawing, told of its changes and its end straight by it: a document of thousands of
/// drawings would otherwise need two signal connections per item, made with it and undone when it goes.
class DebugObjectWatcher
{
public:
    virtual void drawingChanged() = 0;
    /// The drawing is being destroyed; it has forgotten its watcher already.
    virtual void drawingRemoved() = 0;

protected:
    ~DebugObjectWatcher() = default;
};
