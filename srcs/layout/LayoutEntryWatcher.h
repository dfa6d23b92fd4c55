#pragma once

/// The marker that draws a goal pose or a station, told of its changes and its end straight by its entry: a
/// document of thousands of entries would otherwise need several signal connections per marker, made with it and
/// undone when it goes.
class LayoutEntryWatcher
{
public:
    /// Pose: the entry's pose; Look: what its marker draws besides; DockingPose: the goal pose a station docks at.
    enum class Change { Pose, Look, DockingPose };

    virtual void entryChanged(Change change) = 0;
    /// The entry is being destroyed; it has forgotten its watcher already.
    virtual void entryGone() = 0;

protected:
    ~LayoutEntryWatcher() = default;
};
